/*
 * Turns menus into JSON text and JSON text back into menus, then stores them in a library. Writing
 * walks a submenu tree recursively through one JsonWriter. Reading passes bytes through JsonInput
 * to the nlohmann SAX parser, whose events drive Reader: its stack of Frames fills a JsonBox tree,
 * and as a menu's object closes, that tree becomes a heap menu through FullBox or ShortBox. Those
 * builders work on the global BuildMenu and report through MenuErrorCode, so their calls depend on
 * order. LoadInto joins parsing and writing under a LibraryHold and takes the writes back when one
 * fails.
 */
#include "engine/menu_json.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <streambuf>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/library_hold.h"
#include "engine/library_io.h"
#include "engine/menu_layout.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "screen/screen_state.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

// ---- writing ----

std::string JsonText(const std::string& cp437) {
  // Characters are turned into UTF-8 first and the escaping then works on the bytes of the result.
  // Byte 0 skips the glyph lookup and goes out as an escape; Reader::Text maps U+0000 back to byte
  // 0, so it survives the round trip.
  std::string out = "\"";
  for (char c : cp437) {
    if (c == 0) {
      out += "\\u0000";
      continue;
    }
    std::string glyph;
    AppendCp437Utf8(Byte(c), glyph);
    for (char g : glyph) {
      // The bytes of a multi-byte UTF-8 sequence are 80h or above, so neither this test nor the
      // control test below can hit the middle of a character.
      if (g == '"' || g == '\\') {
        out += '\\';
        out += g;
      } else if (Byte(g) < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(Byte(g)));
        out += buf;
      } else {
        out += g;
      }
    }
  }
  return out + "\"";
}

namespace {

// A null heap string and an empty one both come out as an empty string.
std::string HeapText(const Byte* s) { return s == nullptr ? std::string() : StringFromHeap(s); }

// Members one after another: on one line, or one a line indented by two
// blanks a level.
class JsonWriter {
 public:
  // Text is appended to the caller's string, which must outlive the writer. A level above 0
  // indents output that goes inside text already nested that deep.
  JsonWriter(std::string& out, bool indented, int level) : out_(out), indented_(indented), level_(level) {}

  void Open(char bracket) {
    out_ += bracket;
    // first_ holds one flag for each open bracket, true until a member is written there, so a
    // nested object does not disturb the comma state of the one around it.
    first_.push_back(true);
    ++level_;
  }
  void Close(char bracket) {
    // An empty container closes on its own line, as in []. Otherwise the level drops before the
    // line break, which puts the closing bracket under the line that opened it: members at level 1
    // stand two blanks in, their bracket at none.
    const bool empty = first_.back();
    first_.pop_back();
    --level_;
    if (indented_ && !empty) NewLine();
    out_ += bracket;
  }
  // Before a member of an object (key) or an element of an array (none).
  void Next(const char* key = nullptr) {
    // The comma goes before a member, not after it, so the last one needs no special care. A
    // bracket must be open, since first_ is read without a check.
    if (!first_.back()) out_ += ',';
    first_.back() = false;
    if (indented_) NewLine();
    if (key != nullptr) {
      out_ += '"';
      out_ += key;
      out_ += indented_ ? "\": " : "\":";
    }
  }
  // Before a member whose name is already a JSON string.
  void NextKey(const std::string& json) {
    // Next without a key writes just the comma and line break; the quotes and escapes are already
    // in json.
    Next();
    out_ += json;
    out_ += indented_ ? ": " : ":";
  }
  void Value(const std::string& v) { out_ += v; }
  void Number(long long v) { out_ += std::to_string(v); }
  void Flag(bool b) { out_ += b ? "true" : "false"; }
  void Bytes(const Byte* b, int n) {
    out_ += '[';
    for (int i = 0; i < n; ++i) {
      if (i) out_ += indented_ ? ", " : ",";
      out_ += std::to_string(b[i]);
    }
    out_ += ']';
  }

 private:
  void NewLine() {
    out_ += '\n';
    out_.append(std::size_t(level_) * 2, ' ');
  }
  std::string& out_;
  bool indented_;
  int level_;
  std::vector<bool> first_;
};

// Recursion through Child passes the same writer on, so commas and indentation carry over from a
// box to its submenus. The caller must rule out a null s, as the child test below does.
void SubMenuJson(const SubMenuDesc* s, JsonWriter& w) {
  w.Open('{');
  w.Next("left"), w.Number(s->Left);
  w.Next("top"), w.Number(s->Top);
  w.Next("right"), w.Number(s->Right);
  w.Next("bottom"), w.Number(s->Bottom);
  w.Next("helpRow"), w.Number(s->HelpRow);
  w.Next("orientation"), w.Value(s->Orientation == Horizontal ? "\"horizontal\"" : "\"vertical\"");
  w.Next("frame"), w.Bytes(s->Frame.data(), 6);
  // Reads eight bytes in a row starting at FrameColor, so MenuColors must stay eight adjacent
  // bytes in this order. OpenMember fills them the same way when reading.
  w.Next("colors"), w.Bytes(&s->Colors.FrameColor, 8);
  // A box without a header gives null, which stays distinct from an empty header in the text.
  w.Next("header"), w.Value(s->Header == nullptr ? "null" : JsonText(StringFromHeap(s->Header)));
  w.Next("exploding"), w.Flag(s->Draw.Exploding);
  w.Next("shadowed"), w.Flag(s->Draw.Shadowed);
  w.Next("noisy"), w.Flag(s->Draw.Noisy);
  w.Next("explodeDelay"), w.Number(s->Draw.ExplodeDelay);
  w.Next("items");
  w.Open('[');
  for (const ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
    w.Next();
    w.Open('{');
    w.Next("name"), w.Value(JsonText(HeapText(it->Name)));
    w.Next("pos"), w.Number(it->Pos);
    w.Next("selectPos"), w.Number(it->SelectPos);
    w.Next("key"), w.Number(it->Key);
    w.Next("help"), w.Value(JsonText(HeapText(it->Help)));
    w.Next("child");
    if (it->Child == nullptr)
      w.Value("null");
    else
      SubMenuJson(it->Child, w);
    w.Close('}');
  }
  w.Close(']');
  w.Close('}');
}

void MenuBodyJson(Menu m, JsonWriter& w) {
  w.Open('{');
  w.Next("exitKeys");
  std::vector<Byte> keys;
  // Going through the codes in order makes the list ascending and free of duplicates, whatever
  // order the keys were added in.
  for (int c = 0; c < 256; ++c)
    if (m->ExitKeys.Has(Byte(c))) keys.push_back(Byte(c));
  w.Bytes(keys.data(), int(keys.size()));
  w.Next("root");
  if (m->Root == nullptr)
    w.Value("null");
  else
    SubMenuJson(m->Root, w);
  w.Close('}');
}

}  // namespace

// Lets one box be written inside a larger text: out keeps what it holds, and level sets how deep
// the new lines are indented.
void AppendSubMenuJson(const SubMenuDesc* s, std::string& out, bool indented, int level) {
  JsonWriter w(out, indented, level);
  SubMenuJson(s, w);
}

std::string MenuJson(Menu m, bool indented) {
  std::string out;
  JsonWriter w(out, indented, 0);
  MenuBodyJson(m, w);
  return out;
}

std::string LibraryDumpJson(int version, const std::vector<JsonEntry>& entries,
                            const std::vector<std::pair<std::string, Menu>>& menus, bool indented) {
  std::string out;
  JsonWriter w(out, indented, 0);
  w.Open('{');
  w.Next("version"), w.Number(version);
  w.Next("entries");
  w.Open('[');
  for (const JsonEntry& e : entries) {
    w.Next();
    w.Open('{');
    w.Next("index"), w.Number(e.index);
    w.Next("name"), w.Value(JsonText(e.name));
    w.Next("state"), w.Value("\"" + e.state + "\"");
    w.Next("offset"), w.Number(e.offset);
    w.Close('}');
  }
  w.Close(']');
  w.Next("menus");
  w.Open('{');
  for (const auto& [name, m] : menus) {
    // Menu names are free text, so they pass through JsonText for quotes and escapes, unlike the
    // fixed member names that Next puts in quotes itself.
    w.NextKey(JsonText(name));
    MenuBodyJson(m, w);
  }
  w.Close('}');
  w.Close('}');
  return out + "\n";
}

// The tests run in order and the first that fails sets why; when the name is accepted, why is left
// as it was. The length counts code page 437 bytes, so an accented letter is one character.
bool AddressableMenuName(const std::string& name, std::string& why) {
  if (name.empty()) {
    why = "a menu name cannot be empty";
  } else if (name.size() > std::size_t(LibNameLength)) {
    why = "a menu name has at most " + std::to_string(LibNameLength) + " characters, not " +
          std::to_string(name.size());
  } else if (name == ObsoleteName) {
    why = "the name FFh alone marks an obsolete entry";
  } else if (name.find('\0') != std::string::npos) {
    why = "a menu name cannot hold a NUL byte (no command line can name it)";
  } else {
    return true;
  }
  return false;
}

// ---- the maker's layout ----

namespace {

// The maker's start values for a new submenu.
constexpr Byte kStartHelpRow = 1;
constexpr Byte kStartRootRow = 2;
constexpr FrameArray kStartFrame = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
constexpr MenuColors kStartColors = {0x0E, 0x2E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78};
constexpr MenuOrientation kStartOrientation = Vertical;
constexpr Word kStartDelay = 10;
constexpr Byte kStartShadowMode = 1;

// Gives the 1-based position of the first character above code 32, used as the selection position
// of an item: "  Open" gives 3. Text that is empty or all blanks gives 1.
Byte FirstNonBlankOf(const std::string& text) {
  for (std::size_t i = 0; i < text.size() && i < kMaxStringLength; ++i)
    if (Byte(text[i]) > 32) return Byte(i + 1);
  return 1;
}

// Keys from 1 to 1000 taken so far (by their low 16 bits, as the maker
// counts them), with the first one that may still be free.
struct KeyTable {
  // Index 0 stays unused so that a key is its own index, up to 1000.
  std::vector<bool> used = std::vector<bool>(1001, false);
  LongInt next = 1;
  void Take(LongInt key) {
    // Keys wrap to 16 bits before the range test: 65537 marks 1 as taken, while -1 becomes 65535
    // and marks nothing.
    const Word low = Word(static_cast<std::uint32_t>(key) & 0xFFFF);
    if (low >= 1 && low <= 1000) used[low] = true;
  }
  // Returns the lowest free key without taking it; the caller must call Take. Keys are not given
  // back, so next can move forward only and the search does not start over. With 1 and 3 given,
  // unkeyed items get 2, then 4. Once 1 to 1000 are used up it returns 0.
  LongInt Free() {
    while (next <= 1000 && used[std::size_t(next)]) ++next;
    return next <= 1000 ? next : 0;
  }
};

// Runs over the whole tree before any key is handed out. Otherwise an item near the top could be
// given a number that an item in a deeper submenu asks for.
void TakeGivenKeys(const JsonBox& box, KeyTable& keys) {
  for (const JsonItem& it : box.items) {
    if (it.key) keys.Take(*it.key);
    if (it.child) TakeGivenKeys(*it.child, keys);
  }
}

// consume: the box is freed as the menu takes it over, so that the two are
// never whole at once.
bool ShortBox(Menu m, JsonBox& plan, SubMenuDesc* parent, ItemDesc* under, KeyTable& keys, bool consume) {
  const FrameArray frame = plan.frame.value_or(kStartFrame);
  // Place when the document gives none. A frameless child takes its parent's corner; under a bar
  // it starts at the item's column on the bar's bottom row; under a vertical box it starts in the
  // middle column, one row below the item. With a parent from column 10 to 30, top 5 and item
  // position 2, that is column 20, row 8.
  Byte x = 1, y = kStartRootRow;
  if (parent != nullptr) {
    if (IsNoFrame(frame)) {
      x = parent->Left;
      y = parent->Top;
    } else if (parent->Orientation == Horizontal) {
      x = Byte(parent->Left + under->Pos);
      y = parent->Bottom;
    } else {
      x = Byte((parent->Left + parent->Right) / 2);
      y = Byte(parent->Top + under->Pos + 1);
    }
    // SubMenu is not passed the item it belongs to. By now the parent has all its items and its
    // last one is current, so the right one must be made current before the call.
    parent->CurrentItem = under;
  }
  // Keeps a computed corner far enough from the right and bottom edges to leave room for a small
  // box; at 80 columns x ends at 75 or less. A left or top from the document is applied afterwards
  // and is not moved.
  if (x > ScreenWidth - 5) x = Byte(ScreenWidth - 5);
  if (y > ScreenHeight - 6) y = Byte(ScreenHeight - 6);
  if (plan.left) x = *plan.left;
  if (plan.top) y = *plan.top;
  // SubMenu and MenuItem take no menu argument and work on this global, so it must be set before
  // the first of them.
  BuildMenu = m;
  SubMenu(x, y, plan.helpRow.value_or(kStartHelpRow), plan.orientation.value_or(kStartOrientation), frame,
          plan.colors.value_or(kStartColors), plan.title.value_or(std::string()));
  // A new box becomes m->Current. If Current still equals the parent, none was made, even when no
  // error code is set; for the root both are null.
  if (MenuErrorCode != 0 || m->Current == parent) return false;
  SubMenuDesc& S = *m->Current;
  // A box keeps at least one column and one row before items are added. Draw.Right and Draw.Bottom
  // repeat the edges and must be set again whenever these change.
  if (S.Right < S.Left) S.Right = S.Left;
  if (S.Bottom < S.Top) S.Bottom = S.Top;
  S.Draw.Right = S.Right;
  S.Draw.Bottom = S.Bottom;
  S.Draw.Exploding = plan.explode.value_or(false);
  S.Draw.Shadowed = plan.shadow.value_or(false);
  S.Draw.ShadowMode = kStartShadowMode;
  S.Draw.ExplodeDelay = plan.delay.value_or(kStartDelay);

  for (const JsonItem& it : plan.items) {
    // A bar's first item stands one column in from the frame, where the
    // maker's orientation change places it.
    Byte pos = S.Orientation == Horizontal ? Byte(FrameWidth[S.NoFrame ? 1 : 0] + 1) : 1;
    // Later items follow the one before. On a bar two columns are left after the name: "File" at
    // position 2 puts the next item at 2 + 4 + 2 = 8. In a vertical box it goes one row down.
    if (const ItemDesc* c = S.CurrentItem)
      pos = S.Orientation == Horizontal ? Byte(c->Pos + HeapStringLength(c->Name) + 2) : Byte(c->Pos + 1);
    LongInt key = it.key ? *it.key : keys.Free();
    // Taking the number just handed out is what makes Free move on for the next item. The 0 of a
    // full table marks nothing.
    keys.Take(key);
    MenuItem(it.name, pos, FirstNonBlankOf(it.name), key, it.help);
    if (MenuErrorCode != 0) return false;
  }
  // Once for the whole box: growing never shrinks, so this ends where a
  // growth after every item would. Then cut at the screen's edges as
  // drawing the box in the maker cuts it.
  RecalcLayout(S, false);
  // Room for the shadow is kept inside the screen, twice sw in columns and once in rows: with sw 1
  // on an 80 by 25 screen, Right ends at 78 and Bottom at 24 at the latest.
  const int sw = ShadowWidth[S.Draw.Shadowed ? 1 : 0];
  if (S.Right > int(ScreenWidth) - 2 * sw) S.Right = Byte(int(ScreenWidth) - 2 * sw);
  if (S.Bottom > int(ScreenHeight) - sw) S.Bottom = Byte(int(ScreenHeight) - sw);
  S.Draw.Right = S.Right;
  S.Draw.Bottom = S.Bottom;
  // Submenus come in a second pass because their place is worked out from this box's final edges.
  // The heap list and plan.items have the same order and length, so the two are walked side by
  // side.
  ItemDesc* item = S.FirstItem;
  for (JsonItem& it : plan.items) {
    if (it.child && !ShortBox(m, *it.child, &S, item, keys, consume)) return false;
    if (consume) it.child.reset();
    item = item->Next;
  }
  // Swapping with an empty vector gives the storage back, which clear() need not do.
  if (consume) std::vector<JsonItem>().swap(plan.items);
  // Closes the level that SubMenu opened, so the parent is current again for its next child. The
  // failure returns above leave their levels open, and Abandon closes them.
  PopSublevel();
  return true;
}

// Builds a box with the numbers exactly as stored, with no layout worked out. The optionals read
// with * are set because Reader::Close has checked the members of each full box and item; title
// may still be unset, when the header was null.
bool FullBox(JsonBox& plan) {
  SubMenuDesc* parent = BuildMenu->Current;
  MenuColors colors = plan.colors.value_or(kStartColors);
  SubMenu(*plan.left, *plan.top, *plan.helpRow, *plan.orientation, *plan.frame, colors,
          plan.title.value_or(std::string()));
  if (MenuErrorCode != 0 || BuildMenu->Current == parent) return false;
  SubMenuDesc* s = BuildMenu->Current;
  // The edges come from the document instead of the items' widths, and the copies in Draw must
  // agree with them.
  s->Right = s->Draw.Right = *plan.right;
  s->Bottom = s->Draw.Bottom = *plan.bottom;
  s->Draw.Exploding = *plan.explode;
  s->Draw.Shadowed = *plan.shadow;
  s->Draw.Noisy = *plan.noisy;
  s->Draw.ExplodeDelay = *plan.delay;
  for (JsonItem& it : plan.items) {
    MenuItem(it.name, *it.pos, *it.selectPos, *it.key, it.help);
    if (MenuErrorCode != 0) return false;
    // The submenu is built straight after its item, while that item is still the current one, so
    // CurrentItem needs no setting as it does in ShortBox. This box's edges are already known, so
    // nothing has to wait for the later items.
    if (it.child && !FullBox(*it.child)) return false;
    it.child.reset();
  }
  std::vector<JsonItem>().swap(plan.items);
  PopSublevel();
  return true;
}

// Closes what is open and frees a menu whose building failed.
void Abandon(Menu m) {
  MenuStatus();
  while (m->Levels != nullptr) PopSublevel();
  // PopSublevel works on BuildMenu, so the open levels are popped while the menu still exists, and
  // it is freed last.
  DisposeMenu(m);
}

// The box and its items are used up.
Menu BuildFullMenu(const CharSet& exitKeys, JsonBox& root) {
  Menu m = NewMenu(exitKeys, nullptr);
  if (m == nullptr) {
    MenuStatus();
    return nullptr;
  }
  // A failure part way leaves a tree with open levels, which Abandon clears. The caller sees null,
  // the same as when NewMenu fails.
  if (!FullBox(root)) {
    Abandon(m);
    return nullptr;
  }
  // Building moves the current item along in each box, so the selection is reset once the tree is
  // whole.
  ResetMenu(m);
  return m;
}

}  // namespace

namespace {

// With consume true the plan is emptied while the menu grows; with false it is left unchanged.
Menu ShortMenu(JsonBox& root, bool consume) {
  // Everything that may throw comes before the menu, which nothing else
  // would free.
  KeyTable keys;
  TakeGivenKeys(root, keys);
  // The short form has no member for exit keys, so the set starts empty.
  Menu m = NewMenu(CharSet{}, nullptr);
  if (m == nullptr) {
    MenuStatus();
    return nullptr;
  }
  if (!ShortBox(m, root, nullptr, nullptr, keys, consume)) {
    Abandon(m);
    return nullptr;
  }
  ResetMenu(m);
  return m;
}

}  // namespace

// The const_cast holds because ShortBox changes the plan only where consume is true.
Menu BuildShortMenu(const JsonBox& root) {
  // Not consumed: the caller's box stays as it was.
  return ShortMenu(const_cast<JsonBox&>(root), false);
}

// ---- the JSON events ----

namespace {

using nlohmann::json;

// Bytes handed to the JSON parser: at most kMaxJsonInput of them, and none
// past a string or number token longer than any menu field can hold, so
// that the parser never buffers more than that.
class JsonInput : public std::streambuf {
 public:
  static constexpr std::size_t kMaxToken = 4096;  // 255 characters as \uXXXX fit easily
  static constexpr std::size_t kMaxBlanks = 65536;  // the parser keeps them until the next token

  // Reads from fd when text_ is null, otherwise from the string, which is kept by pointer and must
  // outlive this object. The descriptor is not closed here.
  JsonInput(int fd) : fd_(fd) {}
  JsonInput(const std::string& text) : text_(&text) {}

  bool overLimit = false;  // more than kMaxJsonInput bytes
  bool tooLong = false;    // a string or number token longer than kMaxToken
  bool tooBlank = false;   // a run of more than kMaxBlanks blanks
  bool nulByte = false;    // a NUL byte, which the parser takes for the end
  int readError = 0;       // errno of a failed read

 protected:
  // Called when the parser has used up the buffer. A new block is read, cut to the size limit,
  // scanned, and then handed over. After a stop, the bytes already accepted can still be read and
  // the next call reports the end; the flags tell Reader::parse_error why the text broke off.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (stopped_) return traits_type::eof();
    std::size_t n = 0;
    if (text_ != nullptr) {
      n = std::min(sizeof buf_, text_->size() - at_);
      std::memcpy(buf_, text_->data() + at_, n);
      at_ += n;
    } else {
      ssize_t got;
      // A signal can interrupt read before it has delivered anything, which is no failure, so the
      // call is repeated. A real failure looks like the end of the input to the parser, and
      // readError keeps the cause.
      do got = ::read(fd_, buf_, sizeof buf_);
      while (got < 0 && errno == EINTR);
      if (got < 0) readError = errno;
      n = got > 0 ? std::size_t(got) : 0;
    }
    if (n == 0) {
      stopped_ = true;
      return traits_type::eof();
    }
    // Passes on just the bytes up to the limit. An input of exactly kMaxJsonInput bytes does not
    // set overLimit, because the next read finds nothing and ends above.
    if (total_ + n > kMaxJsonInput) {
      overLimit = stopped_ = true;
      n = kMaxJsonInput - total_;
    }
    total_ += n;
    n = Scan(n);
    if (n == 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  // How many of the n new bytes may go on; stops at an overlong token.
  std::size_t Scan(std::size_t n) {
    // String, escape, run and blank states are members, not locals, because a token may begin in
    // one block and go on in the next.
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buf_[i];
      if (c == '\0') {
        nulByte = stopped_ = true;
        return i;
      }
      // Blanks inside a string belong to the token and count towards run_ instead.
      if (!inString_ && (c == ' ' || c == '\n' || c == '\t' || c == '\r')) {
        if (++blanks_ > kMaxBlanks) {
          tooBlank = stopped_ = true;
          return i;
        }
      } else {
        blanks_ = 0;
      }
      if (inString_) {
        // The character after a backslash is passed over, so an escaped quote does not end the
        // string and a doubled backslash does not escape the quote after it.
        if (escape_)
          escape_ = false;
        else if (c == '\\')
          escape_ = true;
        else if (c == '"')
          inString_ = false;
      } else if (c == '"') {
        inString_ = true;
        run_ = 0;
      }
      const bool numberChar = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
      // The opening quote counts as 1, so a string may hold 4095 bytes as written in the text,
      // escapes included. The closing quote, or a character that fits no number, sets the run back
      // to 0.
      run_ = inString_ || numberChar ? run_ + 1 : 0;
      if (run_ > kMaxToken) {
        tooLong = stopped_ = true;
        return i;
      }
    }
    return n;
  }

  int fd_ = -1;
  const std::string* text_ = nullptr;
  std::size_t at_ = 0, total_ = 0, run_ = 0, blanks_ = 0;
  bool stopped_ = false, inString_ = false, escape_ = false;
  char buf_[65536];
};

// Members of the objects of both forms.
enum Member : Byte {
  // The order must match kMemberNames, and the values serve as bit numbers in Frame::seen. The
  // last one, mDelay, is 29, so the 32 bits leave room for two more members.
  mNone, mVersion, mEntries, mMenus, mExitKeys, mRoot, mLeft, mTop, mRight, mBottom, mHelpRow,
  mOrientation, mFrame, mColors, mHeader, mExploding, mShadowed, mNoisy, mExplodeDelay, mItems,
  mName, mPos, mSelectPos, mKey, mHelp, mChild, mTitle, mExplode, mShadow, mDelay, mCount
};
constexpr const char* kMemberNames[mCount] = {
    "", "version", "entries", "menus", "exitKeys", "root", "left", "top", "right", "bottom", "helpRow",
    "orientation", "frame", "colors", "header", "exploding", "shadowed", "noisy", "explodeDelay", "items",
    "name", "pos", "selectPos", "key", "help", "child", "title", "explode", "shadow", "delay"};

using MemberList = std::initializer_list<Member>;
// Reader::Missing names the first absent member in list order; for the other uses of these lists
// the order does not matter. The library and full menu lists share no member with the short box
// list, which lets a single member decide the form.
constexpr MemberList kLibraryMembers = {mVersion, mEntries, mMenus};
constexpr MemberList kFullMenuMembers = {mExitKeys, mRoot};
constexpr MemberList kFullBoxMembers = {mLeft, mTop, mRight, mBottom, mHelpRow, mOrientation, mFrame,
                                        mColors, mHeader, mExploding, mShadowed, mNoisy, mExplodeDelay,
                                        mItems};
constexpr MemberList kShortBoxMembers = {mItems, mTitle, mOrientation, mLeft, mTop, mHelpRow,
                                         mFrame, mColors, mExplode, mShadow, mDelay};
constexpr MemberList kFullItemMembers = {mName, mPos, mSelectPos, mKey, mHelp, mChild};
constexpr MemberList kShortItemMembers = {mName, mKey, mHelp, mItems};

bool In(MemberList list, Member m) {
  for (Member k : list)
    if (k == m) return true;
  return false;
}

// Looked up on every member of the document, so by length first.
Member MemberNamed(const std::string& key) {
  // The table is worked out on the first call. Comparing whole lengths also keeps a key with a NUL
  // inside from matching the part before it.
  static const auto lengths = [] {
    std::array<std::size_t, mCount> out{};
    for (int i = 0; i < mCount; ++i) out[std::size_t(i)] = std::strlen(kMemberNames[i]);
    return out;
  }();
  const std::size_t n = key.size();
  for (int i = 1; i < mCount; ++i)
    if (lengths[std::size_t(i)] == n && std::memcmp(key.data(), kMemberNames[i], n) == 0) return Member(i);
  return mNone;
}

// A member name as it goes into a path: .name when it is a plain word,
// otherwise ["..."].
std::string PathKey(const std::string& key) {
  // The word root gives .root, while My Menu and 2nd give ["My Menu"] and ["2nd"], because of the
  // blank and the leading digit.
  bool plain = !key.empty() && !(key[0] >= '0' && key[0] <= '9');
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      plain = false;
  if (plain) return "." + key;
  std::string out = "[\"";
  for (char c : key) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == 0) {
      out += "\\u0000";
      continue;
    }
    out += c;
  }
  return out + "\"]";
}

// What the innermost open bracket stands for; it decides which members may appear and what a value
// means. A full menu nests as Doc, Menus, Menu, FullBox, Items, FullItem, and FullBox again for a
// submenu. In the short form a Doc or Menu frame acts as the root box itself.
enum class Ctx : Byte {
  Doc,        // the document: a library, or one short menu
  Menus,      // "menus": name -> menu
  Menu,       // one menu: full ({exitKeys, root}) or a short root box
  FullBox,
  ShortBox,
  FullItem,
  ShortItem,
  Items,      // the items of a box
  ExitKeys,
  Bytes,      // frame or colours
  Skip,       // "entries": only read past
};

// One frame for an open object or array. The pointers own nothing: they lead into the JsonBox tree
// held by the pending menu, so these frames must be gone before that tree is freed.
struct Frame {
  explicit Frame(Ctx c) : ctx(c) {}
  Ctx ctx;
  Member member = mNone;   // the member being read (objects)
  std::string key;         // the menu name being read (Menus)
  std::size_t count = 0;   // values begun (arrays)
  // One bit for each Member met, used to refuse duplicates and to find missing members when the
  // object closes.
  std::uint32_t seen = 0;  // members met (objects)
  // A ShortBox frame also uses 3 here, for a box written as a bare array of items.
  int form = 0;            // Doc and Menu: 0 undecided, 1 library / full, 2 short
  JsonBox* box = nullptr;
  JsonItem* item = nullptr;
  bool shortForm = false;  // Items: of a short box
  // In a Skip frame this counts the brackets open inside it instead.
  int depth = 0;           // submenu depth of a box (and its items)
  Byte* bytes = nullptr;   // Bytes: where they go
  std::size_t want = 0;    // Bytes: how many
};

// What a short menu or a full one being read holds until it is built.
struct PendingMenu {
  // One menu is held at a time. It is made when the menu's name is read, or at the first member of
  // a document that is itself a short menu, and dropped as soon as the heap menu is built.
  std::string name;  // code page 437
  std::string path;
  CharSet exitKeys;
  int exitKeyCount = 0;
  JsonBox root;
};

const char* KindOf(int kind) {
  static constexpr const char* kNames[] = {"null", "a boolean", "a number", "a string", "an array", "an object"};
  return kNames[kind];
}
// The order must match kNames in KindOf, which these values index.
enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };

// A number event: whole and in range of an int64, or the text of another.
struct Number {
  bool whole = true;
  bool fits = true;  // within the range of a long long
  long long value = 0;
};

// The SAX handler. An event that returns false ends the parse, and error then holds the first
// fault with its path. Brackets go through Open and Close, other values through Scalar, and names
// through key, which must set the frame's member before the value arrives.
class Reader {
 public:
  Reader(JsonLibrary& out, int storeVersion, const std::string& singleName)
      : out_(out), storeVersion_(storeVersion), singleName_(singleName) {
    budget_ = MemAvail();
    // Room for every menu up front: a built menu is never lost to a throw.
    out_.menus.reserve(std::size_t(LibEntryCount) + 1);
  }

  std::string error;
  JsonInput* input = nullptr;

  // ---- the events ----
  bool null() { return Scalar(kNull, false, Number{}, nullptr); }
  bool boolean(bool b) { return Scalar(kBool, b, Number{}, nullptr); }
  bool number_integer(json::number_integer_t v) { return Scalar(kNumber, false, Number{true, true, v}, nullptr); }
  bool number_unsigned(json::number_unsigned_t v) {
    Number n;
    // The parser reports whole numbers without a minus sign here, up to 2^64 - 1. Those above the
    // long long range are marked as not fitting, so they get a range message instead of wrapping
    // to a negative number.
    n.fits = v <= json::number_unsigned_t(std::numeric_limits<long long>::max());
    n.value = n.fits ? static_cast<long long>(v) : 0;
    return Scalar(kNumber, false, n, nullptr);
  }
  bool number_float(json::number_float_t, const std::string& text) {
    Number n;
    // 99999999999999999999 comes here because it exceeds 64 bits; having no point or exponent, it
    // is reported as out of range. 1.5 and 1e3 are refused as not whole.
    n.whole = text.find_first_of(".eE") == std::string::npos;
    n.fits = false;  // a whole number here is beyond 64 bits
    return Scalar(kNumber, false, n, nullptr);
  }
  bool string(std::string& s) { return Scalar(kString, false, Number{}, &s); }
  bool binary(json::binary_t&) { return FailHere("binary values are not JSON"); }

  bool start_object(std::size_t) { return Open(kObject); }
  bool start_array(std::size_t) { return Open(kArray); }
  bool end_array() { return Close(); }
  bool end_object() { return Close(); }

  bool key(std::string& k) {
    Frame& f = stack_.back();
    if (f.ctx == Ctx::Skip) return true;
    if (f.ctx == Ctx::Menus) return MenuName(f, k);
    const Member m = MemberNamed(k);
    // Allowed may settle the form of the document or menu as a side effect, so it runs before the
    // membership test.
    MemberList allowed = Allowed(f, m);
    if (m == mNone || !In(allowed, m)) return Fail(Path() + PathKey(k), "unknown member");
    if (f.seen & (1u << m)) return Fail(Path() + PathKey(k), "the member appears twice");
    f.seen |= 1u << m;
    f.member = m;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // A fault already found by an event comes first. After that the input's own flags are tested
    // before the parser's message, because a text cut short by JsonInput would otherwise show up
    // as a puzzling syntax error.
    if (!error.empty()) return false;
    if (input != nullptr && input->overLimit) {
      error = "the JSON is larger than " + std::to_string(kMaxJsonInput >> 20) + " MiB, the most load reads";
      return false;
    }
    const std::string where = Here(true);
    if (input != nullptr && input->tooLong)
      return Fail(where, "a string or number longer than " + std::to_string(JsonInput::kMaxToken) + " bytes");
    if (input != nullptr && input->tooBlank)
      return Fail(where, "more than " + std::to_string(JsonInput::kMaxBlanks) + " blanks in a row");
    if (input != nullptr && input->nulByte) return Fail(where, "a NUL byte, which JSON text never holds");
    if (input != nullptr && input->readError != 0) {
      error = std::string("cannot be read: ") + std::strerror(input->readError);
      return false;
    }
    // The parser raises out_of_range for a number that even a double cannot hold, such as 1e999.
    if (dynamic_cast<const nlohmann::detail::out_of_range*>(&ex) != nullptr)
      return Fail(where, "a number too large for any member");
    std::string what = ex.what();
    // Drops the library's exception tag up to this phrase, so the message starts with the line and
    // column.
    const std::string lead = "parse error at ";
    std::size_t at = what.find(lead);
    what = at == std::string::npos ? what : what.substr(at + lead.size());
    return Fail(where, what);
  }

  // After the parse: the checks that need the whole document.
  bool Finish() {
    // Checked again here, since a complete value followed by blanks that run past the limit parses
    // without an error.
    if (input != nullptr && input->overLimit) {
      error = "the JSON is larger than " + std::to_string(kMaxJsonInput >> 20) + " MiB, the most load reads";
      return false;
    }
    if (!sawDoc_) return Fail("$", "no JSON value");
    // The version of an existing library counts before the one in the document. The check waits
    // until now because "version" may come after "menus" in the text.
    const int version = storeVersion_ != 0 ? storeVersion_ : out_.version;
    if (version == 1 && !v1Fault_.empty())
      return Fail(v1Fault_, "a version 1 library keeps no colours 6 and 7: colour 6 must equal colour 2 and colour 7 be 0");
    return true;
  }

 private:
  bool Fail(const std::string& path, const std::string& what) {
    // Later faults are often results of the first, so the first message is kept.
    if (error.empty()) error = path + ": " + what;
    return false;
  }

  // The path of the innermost frame, and of the value being read in it.
  std::string Path(std::size_t levels) const {
    // The innermost frame adds no segment, so Path names the container itself and Here adds the
    // value in it. While the key of a second root item is read, Path gives
    // $.menus.Main.root.items[1] and Here adds .key.
    std::string p = "$";
    for (std::size_t i = 0; i + 1 < levels && i + 1 < stack_.size(); ++i) p += Segment(stack_[i]);
    return p;
  }
  std::string Path() const { return Path(stack_.size()); }
  // reading: the value has not been reported yet (a fault of the text).
  std::string Here(bool reading = false) const {
    if (stack_.empty()) return "$";
    return Path() + Segment(stack_.back(), reading);
  }
  static std::string Segment(const Frame& f, bool reading = false) {
    if (f.ctx == Ctx::Menus) return f.count == 0 ? "" : PathKey(f.key);
    // A box written as a bare array has no object of its own in the text. The item above it
    // already adds .items, which would otherwise appear twice.
    if (f.ctx == Ctx::ShortBox && f.form == 3) return "";
    if (f.ctx == Ctx::Items || f.ctx == Ctx::ExitKeys || f.ctx == Ctx::Bytes || f.ctx == Ctx::Skip) {
      if (f.ctx == Ctx::Skip) return "";
      // count includes the value being checked, so its index is count - 1. In a syntax error the
      // next element has not been counted yet: with two elements read, the fault is at [2].
      if (reading) return "[" + std::to_string(f.count) + "]";
      return f.count == 0 ? "" : "[" + std::to_string(f.count - 1) + "]";
    }
    return f.member == mNone ? "" : "." + std::string(kMemberNames[f.member]);
  }

  MemberList Allowed(Frame& f, Member m) {
    switch (f.ctx) {
      case Ctx::Doc:
        // The first known member fixes the form for the rest of the object. An unknown one leaves
        // it at 0, and key then refuses it.
        if (f.form == 0) f.form = In(kLibraryMembers, m) ? 1 : In(kShortBoxMembers, m) ? 2 : 0;
        // A short document has no menu name to start a pending menu, so its first member does
        // this, with the name given by the caller.
        if (f.form == 2 && f.box == nullptr) {
          pending_ = std::make_unique<PendingMenu>();
          pending_->name = singleName_;
          pending_->path = "$";
          f.box = &pending_->root;
        }
        return f.form == 1 ? kLibraryMembers : kShortBoxMembers;
      case Ctx::Menu:
        if (f.form == 0) f.form = In(kFullMenuMembers, m) ? 1 : In(kShortBoxMembers, m) ? 2 : 0;
        return f.form == 1 ? kFullMenuMembers : kShortBoxMembers;
      case Ctx::FullBox: return kFullBoxMembers;
      case Ctx::ShortBox: return kShortBoxMembers;
      case Ctx::FullItem: return kFullItemMembers;
      case Ctx::ShortItem: return kShortItemMembers;
      default: return {};
    }
  }

  bool MenuName(Frame& f, const std::string& k) {
    // The key and count are set before the checks so that Here can point at this menu in their
    // messages.
    f.key = k;
    f.count++;
    if (out_.menus.size() >= std::size_t(LibEntryCount))
      return FailHere("a library holds at most " + std::to_string(LibEntryCount) + " menus");
    std::string name;
    // Not counted here, so that a name that is too long gets its message from AddressableMenuName.
    if (!Text(k, name, false)) return false;
    std::string why;
    if (!AddressableMenuName(name, why)) return FailHere(why);
    // Names are compared in upper case: Main and MAIN would be the same entry.
    for (const JsonMenu& other : out_.menus)
      if (UpcaseString(other.name) == UpcaseString(name)) return FailHere("the same library entry as " + other.path);
    pending_ = std::make_unique<PendingMenu>();
    pending_->name = name;
    pending_->path = Here();
    return true;
  }

  // UTF-8 to code page 437 (a 0 byte stays 0), at most 255 characters.
  bool Text(const std::string& utf8, std::string& out, bool counted = true) {
    out.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
      const Byte c = Byte(utf8[i]);
      // The lead byte gives the length of the sequence and the following bytes add six bits each:
      // C3h A9h gives 3 shifted left by 6, plus 29h, which is U+00E9. The parser has already
      // checked that the string is valid UTF-8.
      int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      if (i + std::size_t(len) > utf8.size()) len = int(utf8.size() - i);
      char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < len; ++k) u = (u << 6) | (Byte(utf8[i + std::size_t(k)]) & 0x3F);
      i += std::size_t(len);
      const int code = u == 0 ? 0 : UnicodeToCp437(u);
      if (code < 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", unsigned(u));
        return FailHere(std::string("the character ") + buf + " has no code page 437 form");
      }
      out += char(code);
      // One character beyond the limit is enough to know that the text is too long, so a huge
      // string is not converted to its end.
      if (out.size() > kMaxStringLength) break;
    }
    if (counted && out.size() > kMaxStringLength) {
      std::size_t chars = 0;  // the whole length, for the message
      // Continuation bytes have the form 10xxxxxx, so counting the others gives the number of
      // characters.
      for (char ch : utf8) chars += (Byte(ch) & 0xC0) != 0x80;
      return FailHere("longer than " + std::to_string(kMaxStringLength) + " characters (" +
                            std::to_string(chars) + ")");
    }
    return true;
  }

  bool FailHere(const std::string& what) { return error.empty() ? Fail(Here(), what) : false; }

  bool WrongKind(const char* want, int got) {
    return FailHere(std::string("must be ") + want + ", not " + KindOf(got));
  }

  // The kind is tested first, then wholeness, then the range, so the message names the most basic
  // fault. out is set on success only.
  bool Whole(int kind, const Number& n, long long lo, long long hi, long long& out) {
    if (kind != kNumber) return WrongKind("a number", kind);
    if (!n.whole) return FailHere("must be a whole number");
    if (!n.fits || n.value < lo || n.value > hi)
      return FailHere("must be from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = n.value;
    return true;
  }

  // Heap the menus being read will take, counted down from what is free,
  // so that a document of endless small items stops at the heap's size.
  bool Spend(std::size_t bytes) {
    constexpr long long kBlockCost = 16;
    // Each charge adds 16 bytes for the block itself: a name of 10 characters is passed as 11 and
    // costs 27. This is an estimate made while reading; BuildPending replaces it with the real
    // figure after each menu.
    budget_ -= static_cast<long long>(bytes) + kBlockCost;
    if (budget_ < 0) return FailHere("not enough memory");
    return true;
  }

  // A scalar value in the innermost frame.
  bool Scalar(int kind, bool b, const Number& n, std::string* s) {
    if (stack_.empty()) {
      sawDoc_ = true;
      return WrongKind("an object", kind);
    }
    Frame& f = stack_.back();
    if (f.ctx == Ctx::Skip) return true;
    // Counted before the checks so that a message gives the index of this element.
    if (f.ctx == Ctx::Items || f.ctx == Ctx::ExitKeys || f.ctx == Ctx::Bytes) f.count++;
    long long v = 0;
    switch (f.ctx) {
      case Ctx::ExitKeys: {
        if (!Whole(kind, n, 0, 255, v)) return false;
        // A repeated key is accepted and counted once, so the limit of 255 applies to different
        // keys.
        if (!pending_->exitKeys.Has(Byte(v))) {
          pending_->exitKeys.Add(Byte(v));
          if (++pending_->exitKeyCount > int(kMaxStringLength))
            return Fail(Path(), "a library holds at most 255 exit keys, not all 256");
        }
        return true;
      }
      case Ctx::Bytes:
        // This test must come before the store below: want is the number of bytes at f.bytes, so
        // count - 1 stays inside them.
        if (f.count > f.want) return Fail(Path(), "must hold " + std::to_string(f.want) + " numbers, not more");
        if (!Whole(kind, n, 0, 255, v)) return false;
        f.bytes[f.count - 1] = Byte(v);
        return true;
      case Ctx::Items: return WrongKind("an object", kind);
      case Ctx::Menus: return WrongKind("an object", kind);
      default: break;
    }
    return MemberScalar(f, kind, b, n, s);
  }

  // A scalar value of a member of the innermost object.
  bool MemberScalar(Frame& f, int kind, bool b, const Number& n, std::string* s) {
    long long v = 0;
    JsonBox* box = f.box;
    JsonItem* item = f.item;
    switch (f.member) {
      case mVersion:
        if (!Whole(kind, n, 1, 2, v)) return false;
        out_.version = int(v);
        return true;
      case mLeft: case mTop: case mRight: case mBottom: case mHelpRow: {
        if (!Whole(kind, n, 0, 255, v)) return false;
        std::optional<Byte>* slot = f.member == mLeft ? &box->left : f.member == mTop ? &box->top
                                  : f.member == mRight ? &box->right : f.member == mBottom ? &box->bottom
                                                                      : &box->helpRow;
        *slot = Byte(v);
        return true;
      }
      case mOrientation:
        if (kind != kString) return WrongKind("a string", kind);
        if (*s != "horizontal" && *s != "vertical") return FailHere("must be \"horizontal\" or \"vertical\"");
        box->orientation = *s == "horizontal" ? Horizontal : Vertical;
        return true;
      case mHeader:
        // The member still counts as present through its seen bit, while title stays unset.
        if (kind == kNull) return true;
        if (kind != kString) return WrongKind("a string or null", kind);
        box->title.emplace();
        if (!Text(*s, *box->title)) return false;
        return Spend(box->title->size() + 1);
      case mTitle:
        if (kind != kString) return WrongKind("a string", kind);
        box->title.emplace();
        if (!Text(*s, *box->title)) return false;
        // In the short form an empty title means the same as leaving it out.
        if (box->title->empty()) box->title.reset();
        return Spend(box->title ? box->title->size() + 1 : 0);
      case mExploding: case mShadowed: case mNoisy: case mExplode: case mShadow:
        // The full and short spellings share the same slots, so the builders need not know which
        // one was used.
        if (kind != kBool) return WrongKind("a boolean", kind);
        (f.member == mExploding || f.member == mExplode ? box->explode
         : f.member == mNoisy                          ? box->noisy
                                                       : box->shadow) = b;
        return true;
      case mExplodeDelay: case mDelay:
        if (!Whole(kind, n, 0, 65535, v)) return false;
        box->delay = Word(v);
        return true;
      case mName: case mHelp: {
        if (kind != kString) return WrongKind("a string", kind);
        std::string& slot = f.member == mName ? item->name : item->help;
        if (!Text(*s, slot)) return false;
        return Spend(slot.size() + 1);
      }
      case mPos: case mSelectPos:
        if (!Whole(kind, n, 0, 255, v)) return false;
        (f.member == mPos ? item->pos : item->selectPos) = Byte(v);
        return true;
      case mKey:
        if (!Whole(kind, n, -2147483648LL, 2147483647LL, v)) return false;
        item->key = LongInt(v);
        return true;
      case mChild:
        // No box is made, so the item simply has no submenu.
        if (kind == kNull) return true;
        return WrongKind("an object or null", kind);
      case mItems:
        return WrongKind(f.ctx == Ctx::ShortItem ? "an array or an object" : "an array", kind);
      case mEntries: return WrongKind("an array", kind);
      case mMenus: case mRoot: return WrongKind("an object", kind);
      case mExitKeys: case mFrame: case mColors: return WrongKind("an array", kind);
      default: return FailHere("unexpected value");
    }
  }

  bool Push(Frame f) {
    stack_.push_back(std::move(f));
    return true;
  }

  bool NewBox(Frame& parent, Ctx ctx, JsonBox* box, int depth) {
    // The root has depth 0, so depths 0 to MaxLibraryDepth - 1 are accepted. This also bounds the
    // recursion of the builders.
    if (depth >= MaxLibraryDepth)
      return FailHere("submenus nested deeper than " + std::to_string(MaxLibraryDepth) + " levels");
    (void)parent;
    if (!Spend(sizeof(SubMenuDesc) + sizeof(LevelNode))) return false;
    Frame f{ctx};
    f.box = box;
    f.depth = depth;
    return Push(std::move(f));
  }

  bool Open(int kind) {
    if (stack_.empty()) {
      if (sawDoc_) return Fail("$", "text after the end of the JSON value");
      sawDoc_ = true;
      if (kind != kObject) return WrongKind("an object", kind);
      return Push(Frame{Ctx::Doc});
    }
    Frame& f = stack_.back();
    if (f.ctx == Ctx::Skip) {
      // Brackets inside a skipped array are counted, not pushed: the array itself is the frame at
      // 0, an object in it raises depth to 1, and Close counts it down again.
      if (++f.depth > 16) return Fail(Path(), "nested too deeply");
      return true;
    }
    if (f.ctx == Ctx::Items || f.ctx == Ctx::ExitKeys || f.ctx == Ctx::Bytes) f.count++;
    switch (f.ctx) {
      case Ctx::Menus: {
        if (kind != kObject) return WrongKind("an object", kind);
        Frame m{Ctx::Menu};
        m.box = &pending_->root;
        return Push(std::move(m));
      }
      case Ctx::Items: {
        if (kind != kObject) return WrongKind("an object", kind);
        // Charged before the item is added, so a refused item takes no memory in the plan.
        if (!Spend(sizeof(ItemDesc))) return false;
        f.box->items.emplace_back();
        Frame it{f.shortForm ? Ctx::ShortItem : Ctx::FullItem};
        // The pointer holds while this item's frame is open, because the array grows only when the
        // next item begins, after this one has closed.
        it.item = &f.box->items.back();
        it.depth = f.depth;
        return Push(std::move(it));
      }
      case Ctx::ExitKeys: case Ctx::Bytes: return WrongKind("a number", kind);
      default: break;
    }
    return OpenMember(f, kind);
  }

  // An object or array opening as the value of a member of the innermost
  // object.
  bool OpenMember(Frame& f, int kind) {
    Frame copy = f;  // f may move when the stack grows
    switch (f.member) {
      case mEntries: {
        if (kind != kArray) return WrongKind("an array", kind);
        Frame s{Ctx::Skip};
        return Push(std::move(s));
      }
      case mMenus:
        if (kind != kObject) return WrongKind("an object", kind);
        return Push(Frame{Ctx::Menus});
      case mExitKeys:
        if (kind != kArray) return WrongKind("an array", kind);
        return Push(Frame{Ctx::ExitKeys});
      case mRoot:
        if (kind != kObject) return WrongKind("an object", kind);
        return NewBox(f, Ctx::FullBox, copy.box, 0);
      case mFrame: case mColors: {
        if (kind != kArray) return WrongKind("an array", kind);
        Frame bytes{Ctx::Bytes};
        if (f.member == mFrame) {
          copy.box->frame.emplace();
          // The optional must have its value before the address is taken. An array that is too
          // short leaves start values in the rest, but Close refuses it.
          bytes.bytes = copy.box->frame->data();
          bytes.want = 6;
        } else {
          copy.box->colors.emplace();
          bytes.bytes = &copy.box->colors->FrameColor;
          bytes.want = 8;
        }
        return Push(std::move(bytes));
      }
      case mItems: {
        if (f.ctx == Ctx::ShortItem) {
          if (kind != kArray && kind != kObject) return WrongKind("an array or an object", kind);
          copy.item->child = std::make_unique<JsonBox>();
          JsonBox* child = copy.item->child.get();
          // An object gives the submenu's own settings as well as its items. An array is the
          // shorthand for a box with start values, and its one bracket pushes two frames, which
          // Close removes together.
          if (kind == kObject) return NewBox(f, Ctx::ShortBox, child, copy.depth + 1);
          if (!NewBox(f, Ctx::ShortBox, child, copy.depth + 1)) return false;
          // An array stands for a box of those items and start values: it
          // is read as a box whose items member is open.
          stack_.back().seen |= 1u << mItems;
          stack_.back().member = mItems;
          stack_.back().form = 3;  // closes with the array
          Frame items{Ctx::Items};
          items.box = child;
          items.shortForm = true;
          items.depth = copy.depth + 1;
          return Push(std::move(items));
        }
        if (kind != kArray) return WrongKind("an array", kind);
        Frame items{Ctx::Items};
        items.box = copy.box;
        // Items directly under a Doc or Menu frame belong to a short root box; a FullBox alone
        // holds full items.
        items.shortForm = f.ctx != Ctx::FullBox;
        items.depth = copy.depth;
        return Push(std::move(items));
      }
      case mChild:
        if (kind != kObject) return WrongKind("an object or null", kind);
        copy.item->child = std::make_unique<JsonBox>();
        return NewBox(f, Ctx::FullBox, copy.item->child.get(), copy.depth + 1);
      case mNone: return FailHere("unexpected value");
      default:
        // A bracket where a plain value is due. Scalar finds the member's own rule and writes the
        // message, since no plain member accepts an array or object.
        Scalar(kind, false, Number{}, nullptr);
        return false;
    }
  }

  bool Missing(MemberList list, std::uint32_t seen) {
    for (Member m : list)
      if (!(seen & (1u << m))) return Fail(Path(), std::string("the member \"") + kMemberNames[m] + "\" is missing");
    return true;
  }

  // The checks run while the frame is still on the stack, because Path must name the object or
  // array being closed. The pop comes last, and f is not valid after it.
  bool Close() {
    Frame& f = stack_.back();
    if (f.ctx == Ctx::Skip && f.depth > 0) {
      --f.depth;
      return true;
    }
    switch (f.ctx) {
      case Ctx::Bytes:
        if (f.count != f.want)
          return Fail(Path(), "must hold " + std::to_string(f.want) + " numbers, not " + std::to_string(f.count));
        break;
      case Ctx::FullBox:
        if (!Missing(kFullBoxMembers, f.seen)) return false;
        // Noted but not refused, because the version may not be known yet. Finish decides, and the
        // path kept is that of the first such box.
        if (f.box->colors && (f.box->colors->DisabledColor != f.box->colors->BodyColor ||
                              f.box->colors->ShadowColor != 0) && v1Fault_.empty())
          v1Fault_ = Path() + ".colors";
        break;
      case Ctx::ShortBox:
        if (!Missing({mItems}, f.seen)) return false;
        break;
      case Ctx::FullItem:
        if (!Missing(kFullItemMembers, f.seen)) return false;
        break;
      case Ctx::ShortItem:
        if (!Missing({mName}, f.seen)) return false;
        break;
      case Ctx::Menu:
        if (!CloseMenu(f)) return false;
        break;
      case Ctx::Doc:
        // An empty object has form 0 and goes to the other branch, where it is reported as lacking
        // "menus".
        if (f.form == 2) {
          if (!Missing({mItems}, f.seen) || !BuildPending(false)) return false;
        } else if (!Missing({mMenus}, f.seen)) {
          return false;
        }
        break;
      default: break;
    }
    stack_.pop_back();
    // A short item's array of items closes the box it stands for.
    if (!stack_.empty() && stack_.back().form == 3 && stack_.back().ctx == Ctx::ShortBox) stack_.pop_back();
    return true;
  }

  bool CloseMenu(Frame& f) {
    if (f.form == 1) {
      if (!Missing(kFullMenuMembers, f.seen)) return false;
      return BuildPending(true);
    }
    // A menu written as an empty object also lands here and is reported as lacking "items".
    if (!Missing({mItems}, f.seen)) return false;
    return BuildPending(false);
  }

  bool BuildPending(bool full) {
    PendingMenu& p = *pending_;
    JsonMenu jm;
    // The name and path are copied because pending_ is reset below, before the error message needs
    // the path.
    jm.name = p.name;
    jm.path = p.path;
    jm.menu = full ? BuildFullMenu(p.exitKeys, p.root) : ShortMenu(p.root, true);
    pending_.reset();
    if (jm.menu == nullptr) return Fail(jm.path, "not enough memory");
    out_.menus.push_back(jm);
    // The plan is gone and the menu stands on the heap, so the free space is read afresh for the
    // next menu.
    budget_ = MemAvail();
    return true;
  }

  JsonLibrary& out_;
  // 0 when no library exists yet; the document's own version then decides.
  int storeVersion_;
  std::string singleName_;
  std::vector<Frame> stack_;
  std::unique_ptr<PendingMenu> pending_;
  std::string v1Fault_;  // the first box whose colours a version 1 library loses
  long long budget_ = 0;
  bool sawDoc_ = false;
};

bool ParseFrom(JsonInput& input, JsonLibrary& out, std::string& error, int storeVersion,
               const std::string& singleName) {
  // out is overwritten without disposing of what it held, so it must not own menus on entry.
  out = JsonLibrary();
  // The builders test MenuErrorCode after their calls, so a code left from earlier work must not
  // reach them.
  MenuStatus();
  bool ok = false;
  try {
    Reader reader(out, storeVersion, singleName);
    reader.input = &input;
    std::istream stream(&input);
    ok = json::sax_parse(stream, &reader) && reader.Finish();
    if (!ok) error = reader.error.empty() ? "$: not JSON" : reader.error;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    ok = false;
  }
  MenuStatus();
  if (!ok) {
    // Menus finished before the fault are already in out and would otherwise stay on the heap. The
    // Reader and its pending menu are gone by now, also after a bad_alloc.
    DisposeJsonLibrary(out);
    error = EscapeForMessage(error);
  }
  return ok;
}

}  // namespace

void DisposeJsonLibrary(JsonLibrary& lib) {
  for (JsonMenu& m : lib.menus) DisposeMenu(m.menu);
  // Emptying the list keeps a second call from freeing the same menus twice.
  lib.menus.clear();
}

bool ParseLibraryJson(const std::string& text, JsonLibrary& out, std::string& error, int storeVersion,
                      const std::string& singleName) {
  // The object holds a 64 KiB buffer, so it is made on the heap instead of the stack.
  auto input = std::make_unique<JsonInput>(text);
  return ParseFrom(*input, out, error, storeVersion, singleName);
}

bool ParseLibraryJsonFd(int fd, JsonLibrary& out, std::string& error, int storeVersion,
                        const std::string& singleName) {
  auto input = std::make_unique<JsonInput>(fd);
  return ParseFrom(*input, out, error, storeVersion, singleName);
}

// ---- into a library ----

namespace {

// The menus of the JSON to write: all, or the one named menuName (or the
// only one, stored as menuName). False with the message in error.
bool ChooseMenus(const JsonLibrary& parsed, const std::string* menuName, std::vector<JsonMenu>& chosen,
                 std::string& error) {
  if (menuName != nullptr) {
    // The copies share the Menu pointers with parsed, which still owns them, so chosen must not be
    // disposed of.
    for (const JsonMenu& jm : parsed.menus)
      if (UpcaseString(jm.name) == UpcaseString(*menuName)) chosen.push_back(jm);
    // A document with a single menu may be stored under another name: asking for MAIN when it
    // holds just File writes that menu as MAIN.
    if (chosen.empty() && parsed.menus.size() == 1) {
      chosen.push_back(parsed.menus[0]);
      chosen[0].name = *menuName;
    }
    if (chosen.empty()) {
      error = EscapeForMessage("$.menus: no menu named " + Cp437ToUtf8(*menuName) + " among " +
                               std::to_string(parsed.menus.size()));
      return false;
    }
  } else {
    chosen = parsed.menus;
    if (chosen.empty()) {
      error = "$.menus: holds no menu";
      return false;
    }
  }
  return true;
}

using Parse = bool (*)(const void* source, JsonLibrary& out, std::string& error, int storeVersion,
                       const std::string& singleName);

// The load under one writer's lock, from the first look at the library to
// the last write: all of it or nothing. 1 loaded, 0 failed (error says
// why), -1 another program made the library meanwhile: try again, with the
// menus already read (the JSON may be a stream, read once).
int LoadHeld(LibraryHold& hold, Parse parse, const void* source, JsonLibrary& parsed, bool& read,
             const std::string& libName, const std::string* menuName, std::string& error) {
  const std::string lib = EscapeForMessage(Cp437ToUtf8(libName));
  if (hold.Status() != MenuOk) {
    MenuStatus();
    error = lib + ": " + MenuStatusText(MenuStatusCode(LibCannotOpen));
    return 0;
  }
  const bool existed = !hold.Missing();
  const LibraryDirectory& dir = hold.Directory();
  int version = 2;
  if (existed) {
    // The directory must have been read before its record size means anything, so that test comes
    // first.
    Byte status = !hold.DirectoryRead() ? LibReadError : RecordSizeOf(dir) == 0 ? LibNotALibrary : MenuOk;
    if (status != 0) {
      error = lib + ": " + MenuStatusText(MenuStatusCode(status));
      return 0;
    }
    version = RecordSizeOf(dir) == RecordSizeV1 ? 1 : 2;
  }

  // The tree is checked against the version it is to be stored in.
  if (!read) {
    // A short document has no name for its menu; when the caller gives none either, it is stored
    // as 100. For a library not made yet, 0 leaves the version to the document.
    if (!parse(source, parsed, error, existed ? version : 0, menuName != nullptr ? *menuName : "100"))
      return 0;
    read = true;
  }

  std::vector<JsonMenu> chosen;
  if (!ChooseMenus(parsed, menuName, chosen, error)) return 0;

  // Room is counted before anything is written, so a library that cannot take the menus is left as
  // it is. Directory entries are numbered from 1.
  int freeEntries = LibEntryCount;
  if (existed) {
    freeEntries = 0;
    for (int i = 1; i <= LibEntryCount; ++i) freeEntries += EntryStateOf(dir, i) == EntryState::Free;
  }
  if (int(chosen.size()) > freeEntries) {
    error = lib + ": " + MenuStatusText(LibDirectoryFull) + " (" + std::to_string(freeEntries) + " free, " +
            std::to_string(chosen.size()) + " menus to write)";
    return 0;
  }

  if (!existed) {
    // The file is made after the document has passed its checks, so faulty JSON does not leave an
    // empty library behind.
    Byte made = hold.Create(parsed.version == 1 ? RecordSizeV1 : RecordSizeV2);
    if (made != MenuOk) {
      if (made == LibCannotOpen) return -1;
      error = lib + ": " + MenuStatusText(MenuStatusCode(made));
      return 0;
    }
  }
  bool ok = true;
  try {
    for (std::size_t i = 0; ok && i < chosen.size(); ++i) {
      WriteMenu(chosen[i].menu, libName, chosen[i].name);
      // WriteMenu reports through the status, which must be read before the next write so that the
      // message names the right menu.
      MenuStatusCode status = MenuStatus();
      if (status != 0) {
        error = lib + ": writing " + EscapeForMessage(chosen[i].path) + ": " + MenuStatusText(status);
        ok = false;
      }
    }
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    ok = false;
  }
  // Put back as it was: the old directory and length, or no file at all
  // when this load made it.
  if (!ok) hold.Undo();
  return ok ? 1 : 0;
}

bool LoadInto(Parse parse, const void* source, const std::string& libName, const std::string* menuName,
              std::string& error) {
  MenuStatus();
  std::string why;
  if (menuName != nullptr && !AddressableMenuName(*menuName, why)) {
    error = EscapeForMessage("the menu name " + Cp437ToUtf8(*menuName) + ": " + why);
    return false;
  }
  JsonLibrary parsed;
  bool read = false;
  int loaded = -1;
  try {
    // The hold ends with each round, so the next attempt looks at the library afresh. parsed and
    // read live outside the loop, which keeps a stream from being read twice. After three rounds
    // without success loaded is still -1.
    for (int attempt = 0; attempt < 3 && loaded < 0; ++attempt) {
      LibraryHold hold(libName, true);
      loaded = LoadHeld(hold, parse, source, parsed, read, libName, menuName, error);
    }
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    loaded = 0;
  }
  // Reached after success, failure and a bad_alloc alike, so the parsed menus are freed on these
  // paths.
  DisposeJsonLibrary(parsed);
  MenuStatus();
  if (loaded < 0) error = EscapeForMessage(Cp437ToUtf8(libName)) + ": " + MenuStatusText(MenuStatusCode(LibCannotOpen));
  return loaded == 1;
}

// source must point to what the chosen function expects: a std::string here, an int descriptor in
// ParseFd.
bool ParseText(const void* source, JsonLibrary& out, std::string& error, int storeVersion,
               const std::string& singleName) {
  return ParseLibraryJson(*static_cast<const std::string*>(source), out, error, storeVersion, singleName);
}

bool ParseFd(const void* source, JsonLibrary& out, std::string& error, int storeVersion,
             const std::string& singleName) {
  return ParseLibraryJsonFd(*static_cast<const int*>(source), out, error, storeVersion, singleName);
}

}  // namespace

bool LoadLibraryJson(const std::string& text, const std::string& libName, const std::string* menuName,
                     std::string& error) {
  return LoadInto(ParseText, &text, libName, menuName, error);
}

bool LoadLibraryJsonFd(int fd, const std::string& libName, const std::string* menuName, std::string& error) {
  // The address of the parameter stays valid because LoadInto has finished with it before this
  // returns.
  return LoadInto(ParseFd, &fd, libName, menuName, error);
}

}  // namespace tdms
