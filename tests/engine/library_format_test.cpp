/*
 * Checks the byte stream a menu is stored as, and the directory that heads a library. Small
 * builders put the records together byte by byte without the engine's writer, so a mistake shared
 * by writer and reader cannot cancel out. The streams go to ReadMenuStream through a MemorySource;
 * the outcome is judged by the status, a text picture of the tree and the count of heap blocks.
 * The cases lean on MenuStatus() clearing the code it returns, since a status left set makes the
 * next read return nil.
 */
#include "engine/library_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/library_test_util.h"

namespace tdms::libtest {
namespace {

// ---- an encoder of our own, straight from the record tables ----

std::string Str(const std::string& s) { return std::string(1, char(s.size())) + s; }

// The kind byte is made from a count and a character because the literal "\0" would convert to an
// empty string. K0("\x1B") gives 00 01 1B.
std::string K0(const std::string& keys = "") { return std::string(1, '\0') + Str(keys); }

// The fixed body is 6 placement bytes, 6 frame characters and the colours: 6 + 6 + 8 = 20 bytes in
// version 2, 6 + 6 + 6 = 18 in version 1. So recordSize is both the version switch and the length
// of the body in front of the header.
std::string K1(Byte left, Byte top, Byte right, Byte bottom, Byte help, Byte orient,
               const FrameArray& frame, const MenuColors& colors, const std::string& header,
               Byte recordSize = RecordSizeV2) {
  std::string r = "\x01";
  for (Byte b : {left, top, right, bottom, help, orient}) r += char(b);
  for (Byte b : frame) r += char(b);
  // The colours are taken in member order from FrameColor on, so this depends on MenuColors
  // keeping its bytes in the stored order.
  const Byte* c = &colors.FrameColor;
  for (int i = 0; i < (recordSize == RecordSizeV1 ? 6 : 8); ++i) r += char(c[i]);
  return r + Str(header);
}

// The delay goes low byte first: 15 gives 0F 00. With the four flags that makes the six-byte body
// that KindsOf skips.
std::string K5(bool framed, bool expl, bool shad, bool noisy, Word delay) {
  std::string r = "\x05";
  for (Byte b : {Byte(framed), Byte(expl), Byte(shad), Byte(noisy), Byte(delay & 0xFF),
                 Byte(delay >> 8)})
    r += char(b);
  return r;
}

std::string K2(Byte pos, Byte sel, LongInt key, const std::string& name, const std::string& help) {
  std::string r = "\x02";
  r += char(pos);
  r += char(sel);
  // Low byte first: 0x01020304 is stored as 04 03 02 01. The cast makes a negative key shift as
  // its plain bit pattern.
  for (int i = 0; i < 4; ++i) r += char(std::uint32_t(key) >> (8 * i));
  return r + Str(name) + Str(help);
}

// Group end and menu end have no body; the kind byte is the whole record.
const std::string K3 = "\x03";
const std::string K4 = "\x04";

// A simple framed vertical group opening.
std::string Open(Byte left = 5, Byte top = 5) {
  // Right and bottom are stored as 0, so the rebuilt size has to come from the items. The result
  // is 29 bytes long: 22 for the submenu record with its empty header and 7 for the window modes.
  return K1(left, top, 0, 0, 0, Vertical, kDouble, kColorsA, "") + K5(true, false, false, false, 15);
}

class LibraryFormatTest : public LibraryTest {
 protected:
  // The status is fetched before Keep takes the menu over, so it is the one the read left. With a
  // status other than 0 the menu may be a partial one.
  Menu Read(const std::string& bytes, Byte recordSize, Byte* status) {
    MemorySource src(bytes);
    Menu m = ReadMenuStream(src.source, recordSize, nullptr);
    *status = MenuStatus();
    return Keep(m);
  }
};

// The kinds of a stream, walked with the body sizes of the tables.
std::vector<int> KindsOf(const std::string& s, Byte recordSize) {
  std::vector<int> kinds;
  std::size_t i = 0;
  // Skips a counted string, the length byte and as many bytes as it says; at() throws if the
  // length byte itself lies past the end.
  auto str = [&] { i += 1 + Byte(s.at(i)); };
  while (i < s.size()) {
    int k = Byte(s[i++]);
    kinds.push_back(k);
    switch (k) {
      case 0: str(); break;
      case 1: i += recordSize; str(); break;
      case 5: i += 6; break;
      case 2: i += 6; str(); str(); break;
      case 3: case 4: break;
      // Without a known body size the next record cannot be found, so the walk ends with the kinds
      // collected so far.
      default: return kinds;
    }
  }
  // A length that reaches too far leaves i beyond the size, which the loop condition alone would
  // accept as a normal end.
  EXPECT_EQ(i, s.size()) << "stream overruns its last record";
  return kinds;
}

TEST_F(LibraryFormatTest, StreamBytesFollowTheRecordLayout) {
  // A submenu without a header (nil) writes the empty string.
  for (const std::string header : {"T", ""}) {
    CharSet keys;
    keys.Add(27);
    Menu m = Keep(NewMenu(keys, nullptr));
    SubMenu(7, 6, 25, Horizontal, kDouble, kColorsA, header);
    MenuItem(" A ", 2, 2, 0x01020304, "h");
    PopSublevel();
    ASSERT_EQ(MenuStatus(), 0);
    // Right and Bottom are worked out by the construction calls, so the expected bytes borrow them
    // from the tree: the test pins where they are stored, not how they are computed.
    const SubMenuDesc* r = m->Root;
    EXPECT_EQ(r->Header == nullptr, header.empty());
    for (Byte size : {RecordSizeV2, RecordSizeV1}) {
      std::string want =
          K0("\x1B") +
          K1(7, 6, r->Right, r->Bottom, 25, Horizontal, kDouble, kColorsA, header, size) +
          K5(true, false, false, false, 15) + K2(2, 2, 0x01020304, " A ", "h") + K3 + K4;
      EXPECT_EQ(StreamOf(m, size), want) << "record size " << int(size) << " header " << header;
    }
  }
}

// A group is written straight after the item it hangs from, and no record names a parent, so order
// alone carries the tree. Here the second 1 5 pair follows item b, and the two 3s close the child
// and then the root.
TEST_F(LibraryFormatTest, GroupsNestDepthFirst) {
  Menu m = Keep(NewMenu(CharSet{}, nullptr));
  SubMenu(1, 1, 0, Horizontal, kDouble, kColorsA, "");
  MenuItem("a", 1, 1, 1, "");
  MenuItem("b", 5, 1, 2, "");
  SubMenu(5, 3, 0, Vertical, kDouble, kColorsA, "");
  MenuItem("c", 1, 1, 3, "");
  PopSublevel();
  PopSublevel();
  ASSERT_EQ(MenuStatus(), 0);
  EXPECT_EQ(KindsOf(StreamOf(m, RecordSizeV2), RecordSizeV2),
            (std::vector<int>{0, 1, 5, 2, 2, 1, 5, 2, 3, 3, 4}));
  EXPECT_EQ(KindsOf(StreamOf(m, RecordSizeV1), RecordSizeV1),
            (std::vector<int>{0, 1, 5, 2, 2, 1, 5, 2, 3, 3, 4}));
}

TEST_F(LibraryFormatTest, ExitKeysAreListedInAscendingOrder) {
  // Added as 200, 13, 27, 0, the keys must come out as 00 0D 1B C8. That expected string has an
  // explicit length because its first key is a zero byte, which would end a C string.
  struct Case {
    std::vector<int> keys;
    std::string listed;
  } cases[] = {
      {{}, ""},
      {{200, 13, 27, 0}, std::string("\x00\x0D\x1B\xC8", 4)},
      {{255}, "\xFF"},
  };
  for (const Case& c : cases) {
    CharSet set;
    for (int k : c.keys) set.Add(Byte(k));
    Menu m = Keep(NewMenu(set, nullptr));
    SubMenu(1, 1, 0, Vertical, kDouble, kColorsA, "");
    PopSublevel();
    // The two extra bytes are the kind and the length byte in front of the keys.
    EXPECT_EQ(StreamOf(m, RecordSizeV2).substr(0, 2 + c.listed.size()), K0(c.listed));
  }
  // All 256 codes do not fit a string: the first 255 are kept.
  CharSet all;
  // The counter is an int because a Byte would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; ++c) all.Add(Byte(c));
  Menu m = Keep(NewMenu(all, nullptr));
  SubMenu(1, 1, 0, Vertical, kDouble, kColorsA, "");
  PopSublevel();
  std::string s = StreamOf(m, RecordSizeV2);
  // 257 is the kind, the length byte and 255 keys; stopping here keeps the indexing below inside
  // the string.
  ASSERT_GE(s.size(), 257u);
  EXPECT_EQ(Byte(s[1]), 255);
  for (int c = 0; c < 255; ++c) EXPECT_EQ(Byte(s[2 + c]), c);
}

TEST_F(LibraryFormatTest, MenusComeBackEqualInBothVersions) {
  for (Byte size : {RecordSizeV2, RecordSizeV1}) {
    Menu original = Keep(BuildSample());
    ASSERT_EQ(MenuStatus(), 0);
    std::string bytes = StreamOf(original, size);
    Byte status;
    Menu back = Read(bytes, size, &status);
    ASSERT_EQ(status, 0) << int(size);
    if (size == RecordSizeV1) {
      // Version 1 keeps six colours; the rebuild fills in the other two.
      std::vector<SubMenuDesc*> todo = {original->Root};
      while (!todo.empty()) {
        SubMenuDesc* s = todo.back();
        todo.pop_back();
        s->Colors.DisabledColor = s->Colors.BodyColor;
        s->Colors.ShadowColor = 0;
        for (ItemDesc* it = s->FirstItem; it; it = it->Next)
          if (it->Child) todo.push_back(it->Child);
      }
    }
    EXPECT_EQ(Describe(back), Describe(original)) << "record size " << int(size);
    EXPECT_EQ(StreamOf(back, size), bytes) << "a second write gives the same bytes";
  }
}

TEST_F(LibraryFormatTest, VersionOneColoursAreCompleted) {
  MenuColors six = {0x70, 0x7F, 0x0F, 0x1F, 0x0E, 0x07, 0xAA, 0xBB};  // last two not stored
  std::string bytes = K0() + K1(1, 1, 10, 3, 0, Vertical, kDouble, six, "", RecordSizeV1) +
                      K5(true, false, false, false, 15) + K2(1, 1, 1, "x", "") + K3 + K4;
  Byte status;
  Menu m = Read(bytes, RecordSizeV1, &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(m, nullptr);
  // The disabled colour repeats the body colour, 0x0F, and the shadow colour becomes 0. The 0xAA
  // and 0xBB handed to the encoder must not turn up.
  MenuColors want = {0x70, 0x7F, 0x0F, 0x1F, 0x0E, 0x07, 0x0F, 0x00};
  EXPECT_EQ(m->Root->Colors, want);
}

// The rebuilt edge is the larger of the stored one and what the items need, then cut to the 80 by
// 25 screen. For "ab" at position 9 the need is 5-1+4+2 = 10 across and 5-1+2+9 = 15 down, so a
// stored 70 stays and a stored 4 grows to 15.
TEST_F(LibraryFormatTest, StoredSizesStandUnlessItemsNeedMore) {
  struct Case {
    Byte storedRight, storedBottom;
    std::string name;
    Byte pos;
    Byte right, bottom;  // expected: framed vertical at column 5, row 5
  } cases[] = {
      {60, 20, "abc", 1, 60, 20},       // larger than needed: kept
      {3, 3, "abcdefgh", 2, 16, 8},     // 5-1+4+8 = 16, 5-1+2+2 = 8
      {70, 4, "ab", 9, 70, 15},         // only the bottom grows
      {255, 255, "x", 1, 80, 25},       // the items' growth cuts at the screen
  };
  for (const Case& c : cases) {
    std::string bytes = K0() + K1(5, 5, c.storedRight, c.storedBottom, 0, Vertical, kDouble,
                                  kColorsA, "") +
                        K5(true, false, false, false, 15) + K2(c.pos, 1, 1, c.name, "") + K3 + K4;
    Byte status;
    Menu m = Read(bytes, RecordSizeV2, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m->Root->Right, c.right) << int(c.storedRight);
    EXPECT_EQ(m->Root->Bottom, c.bottom) << int(c.storedRight);
    // Draw holds its own copy of the corners, which must follow when items enlarge the window.
    EXPECT_EQ(m->Root->Draw.Right, m->Root->Right);
    EXPECT_EQ(m->Root->Draw.Bottom, m->Root->Bottom);
  }
}

// Both groups store a framed flag that contradicts their frame characters, and the characters win.
// The other flags and the delay are taken as stored, the delay at both ends of its range, 0 and
// 65535.
TEST_F(LibraryFormatTest, HeadersAndFramesAreDerivedAsConstructionDoes) {
  std::string bytes = K0() + K1(2, 2, 30, 9, 0, Vertical, kNoFrame, kColorsA, "") +
                      K5(true /* ignored */, true, true, true, 0) + K2(1, 0, 5, "", "") +
                      K1(9, 4, 20, 8, 0, Horizontal, kDouble, kColorsB, "Title") +
                      K5(false /* ignored */, false, false, false, 65535) + K2(1, 1, 6, "y", "") +
                      K3 + K3 + K4;
  Byte status;
  Menu m = Read(bytes, RecordSizeV2, &status);
  ASSERT_EQ(status, 0);
  const SubMenuDesc* root = m->Root;
  EXPECT_EQ(root->Header, nullptr);
  EXPECT_TRUE(root->NoFrame);
  EXPECT_FALSE(root->Draw.Framed);
  EXPECT_TRUE(root->Draw.Exploding && root->Draw.Shadowed && root->Draw.Noisy);
  EXPECT_EQ(root->Draw.ExplodeDelay, 0);
  ASSERT_NE(root->FirstItem, nullptr);
  // Empty strings are treated in two ways: an empty header becomes nil, an empty name a heap
  // string of length 0.
  EXPECT_EQ(HeapStringLength(root->FirstItem->Name), 0);
  EXPECT_NE(root->FirstItem->Name, nullptr) << "an empty name is still a heap string";
  const SubMenuDesc* child = root->FirstItem->Child;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(StringFromHeap(child->Header), "Title");
  EXPECT_TRUE(child->Draw.Framed);
  EXPECT_FALSE(child->Draw.Exploding || child->Draw.Shadowed || child->Draw.Noisy);
  EXPECT_EQ(child->Draw.ExplodeDelay, 65535);
  // The stream has no field for the shadow mode; the rebuild sets it to 1 even where the window
  // has no shadow.
  EXPECT_EQ(child->Draw.ShadowMode, 1);
}

// The shape of a rebuilt tree: a submenu is its items in brackets, an item
// its key followed by its child; "!" marks a submenu whose current item is
// not its first, "nil" no menu, "-" a menu without a root.
void ShapeOf(const SubMenuDesc* s, std::string& out) {
  // A group without items has both pointers nil, so it prints as "()" and not as "!()".
  out += s->CurrentItem == s->FirstItem ? "(" : "!(";
  // Items 1 and 2 with a child holding 4 and 5 under the second print as "(1 2(4 5))".
  for (const ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
    if (it != s->FirstItem) out += " ";
    out += std::to_string(it->Key);
    if (it->Child != nullptr) ShapeOf(it->Child, out);
  }
  out += ")";
}

// Sets apart what a failed read can leave: no menu, a menu that never got its root, or a partial
// tree.
std::string ShapeOf(Menu m) {
  if (m == nullptr) return "nil";
  if (m->Root == nullptr) return "-";
  std::string out;
  ShapeOf(m->Root, out);
  return out;
}

// Minimal streams: S opens a group (kind 1 and its kind 5), I(n) is an item
// of key n.
const std::string S = Open();
// Position and name are the same for all these items, so the key is what tells them apart in a
// shape.
std::string I(LongInt key) { return K2(1, 1, key, "i", ""); }

// A status of 0 also selects the case for the out-of-memory test below, which needs streams that
// read through to the end.
struct RuleCase {
  const char* what;
  std::string bytes;  // after the kind 0 record unless noted
  Byte status;
  const char* shape;
};

// After the root is closed, a further group is read and discarded with all it holds, while a lone
// item is damage. The cuts fall at chosen bytes: S.substr(0, 9) ends inside the submenu body, 22
// bytes of the header case keep its length byte but no letter, and 9 bytes of the item case keep
// one letter of the name. S without its last two bytes lacks the delay, but the root is already
// built, hence "()".
const std::vector<RuleCase>& RuleCases() {
  static const std::vector<RuleCase> cases = {
      // Rebuilt as the construction calls would.
      {"the menu end closes open groups", S + I(1) + K4, 0, "(1)"},
      {"the menu end closes nested groups", S + I(1) + S + I(2) + K4, 0, "(1(2))"},
      {"a group end with no level open does nothing", S + I(1) + K3 + K3 + K4, 0, "(1)"},
      {"a stray end before the root", K3 + S + I(1) + K3 + K4, 0, "(1)"},
      {"a second top-level group is dropped", S + I(1) + K3 + S + I(2) + K3 + K4, 0, "(1)"},
      {"a dropped group with children of its own",
       S + I(1) + K3 + S + I(2) + S + I(3) + K3 + I(4) + K3 + K4, 0, "(1)"},
      {"a dropped group still open at the end", S + I(1) + K3 + S + I(2) + S + I(3) + K4, 0, "(1)"},
      {"two dropped groups", S + I(1) + K3 + S + I(2) + K3 + S + I(3) + K3 + K4, 0, "(1)"},
      {"a second child replaces the first",
       S + I(1) + S + I(2) + K3 + S + I(3) + K3 + K3 + K4, 0, "(1(3))"},
      {"a replaced child takes its subtree along",
       S + I(1) + S + I(2) + S + I(3) + K3 + K3 + S + I(4) + K3 + K3 + K4, 0, "(1(4))"},
      {"a replacement under the later of two items",
       S + I(1) + I(2) + S + I(3) + K3 + S + I(4) + I(5) + K3 + K3 + K4, 0, "(1 2(4 5))"},
      // Damaged: status 8 and the part built.
      {"kind outside 0..5", "\x06", 8, "-"},
      {"kind 255", S + "\xFF", 8, "()"},
      {"second menu start", K0(), 8, "-"},
      {"window modes with no submenu", K5(1, 0, 0, 0, 1), 8, "-"},
      {"item with no submenu", I(1), 8, "-"},
      {"item after the root was closed", S + I(1) + K3 + I(2) + K4, 8, "(1)"},
      {"menu end before the root", K4, 8, "-"},
      {"menu end after only stray ends", K3 + K4, 8, "-"},
      {"a child with no item to hang from", S + S + K3 + K3 + K4, 8, "()"},
      {"orientation 2", K1(1, 1, 1, 1, 0, 2, kDouble, kColorsA, "") + K3 + K4, 8, "-"},
      {"orientation 2 in a child",
       S + I(1) + K1(1, 1, 1, 1, 0, 2, kDouble, kColorsA, "") + K3 + K3 + K4, 8, "(1)"},
      // Short: status 5 and the part built.
      {"end inside a submenu record", S.substr(0, 9), 5, "-"},
      {"end inside a header", K1(1, 1, 1, 1, 0, 0, kDouble, kColorsA, "abc").substr(0, 22), 5, "-"},
      {"end inside window modes", S.substr(0, S.size() - 2), 5, "()"},
      {"end inside an item name", S + K2(1, 1, 1, "name", "").substr(0, 9), 5, "()"},
      {"end before the menu end", S + I(1) + K3, 5, "(1)"},
      {"end inside a dropped group", S + I(1) + K3 + S + I(2), 5, "(1)"},
      {"end after a replacing child", S + I(1) + S + I(2) + K3 + S + I(3), 5, "(1(3))"},
  };
  return cases;
}

TEST_F(LibraryFormatTest, RebuildRulesGiveTheirStatusTreeAndFreeEverything) {
  for (const RuleCase& c : RuleCases()) {
    // The menu start goes in front of each case, so a menu object exists whatever follows, and
    // even a damaged stream must not answer nil.
    MemorySource src(K0() + c.bytes);
    Menu m = ReadMenuStream(src.source, RecordSizeV2, nullptr);
    EXPECT_EQ(MenuStatus(), c.status) << c.what;
    EXPECT_EQ(ShapeOf(m), c.shape) << c.what;
    ASSERT_NE(m, nullptr) << c.what;
    // Levels and Current belong to construction and must be empty after a read, even one that
    // stopped inside nested groups.
    EXPECT_EQ(m->Levels, nullptr) << c.what << ": levels left open";
    EXPECT_EQ(m->Current, nullptr) << c.what;
    // A dropped or replaced group cannot be reached from the returned tree, so the block count
    // after disposal is what shows that the reader freed it.
    DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), 0) << c.what << ": leaked";
  }
}

TEST_F(LibraryFormatTest, StreamsBeforeTheMenuStartAreDamagedWithNoMenu) {
  // Without a complete kind 0 record there is no menu to return, so damaged and short streams both
  // give nil and differ in status alone. A group end is damage here, though a stray one after the
  // menu start is passed over. The last case announces five keys and holds one.
  struct Case {
    const char* what;
    std::string bytes;
    Byte status;
  } cases[] = {
      {"empty", "", 5},
      {"submenu before the menu", Open() + K3 + K4, 8},
      {"menu end before the menu", K4, 8},
      {"group end before the menu", K3 + K0() + Open() + K3 + K4, 8},
      {"item before the menu", K2(1, 1, 1, "i", ""), 8},
      {"end inside the exit keys", std::string("\x00\x05\x01", 3), 5},
  };
  for (const Case& c : cases) {
    MemorySource src(c.bytes);
    EXPECT_EQ(ReadMenuStream(src.source, RecordSizeV2, nullptr), nullptr) << c.what;
    EXPECT_EQ(MenuStatus(), c.status) << c.what;
    EXPECT_EQ(HeapBlocksInUse(), 0) << c.what;
  }
}

// Whichever allocation fails, the streams that drop or replace a group
// free all they made: the dropped group, the replaced child, the new one.
TEST_F(LibraryFormatTest, RunningOutOfMemoryInTheRebuildRulesLeaksNothing) {
  for (const RuleCase& c : RuleCases()) {
    if (c.status != 0) continue;
    const std::string bytes = K0() + c.bytes;
    // A first read with a working heap counts the allocations the stream takes; the loop then
    // makes each of them fail in turn.
    LongInt before = HeapAllocCalls();
    {
      MemorySource src(bytes);
      DisposeMenu(ReadMenuStream(src.source, RecordSizeV2, nullptr));
    }
    ASSERT_EQ(MenuStatus(), 0) << c.what;
    LongInt needed = HeapAllocCalls() - before;
    for (LongInt n = 1; n <= needed; ++n) {
      HeapFailAfter(n);
      MemorySource src(bytes);
      Menu m = ReadMenuStream(src.source, RecordSizeV2, nullptr);
      // Switched off before the checks, so that the failure cannot reach beyond the read under
      // test.
      HeapFailAfter(0);
      EXPECT_EQ(MenuStatus(), 1) << c.what << ", allocation " << n;
      // The menu object is the first allocation, so n = 1 gives nil, and DisposeMenu below has to
      // accept that.
      if (m != nullptr) {
        EXPECT_EQ(m->Levels, nullptr) << c.what << ", allocation " << n;
      }
      DisposeMenu(m);
      EXPECT_EQ(HeapBlocksInUse(), 0) << c.what << ", allocation " << n << " leaked";
    }
  }
}

TEST_F(LibraryFormatTest, EveryCutOfAStreamIsAReadErrorWithThePartBuilt) {
  Menu original = Keep(BuildSample());
  ASSERT_EQ(MenuStatus(), 0);
  // The original stays on the heap, so leaks are measured against this count and not against 0.
  const LongInt blocks = HeapBlocksInUse();
  for (Byte size : {RecordSizeV2, RecordSizeV1}) {
    std::string bytes = StreamOf(original, size);
    // The last cut lacks just the menu end byte: the whole tree has been built, yet the answer
    // must still be 5.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      Byte status;
      MemorySource src(bytes.substr(0, cut));
      Menu m = ReadMenuStream(src.source, size, nullptr);
      status = MenuStatus();
      EXPECT_EQ(status, 5) << "cut at " << cut;
      EXPECT_EQ(m != nullptr, cut >= 2 + 3) << "cut at " << cut;  // kind 0 with three keys
      if (m != nullptr) {
        EXPECT_EQ(m->Levels, nullptr);
      }
      DisposeMenu(m);
      ASSERT_EQ(HeapBlocksInUse(), blocks) << "cut at " << cut << " leaked";
    }
  }
}

// At 65 levels the reader refuses the innermost group with status 8 and keeps the 64 above it;
// 3000 levels end with the same 64.
TEST_F(LibraryFormatTest, NestingIsLimitedToSixtyFourLevels) {
  for (int depth : {1, 63, 64, 65, 3000}) {
    std::string bytes = K0();
    // The remainders keep the corner within columns 1 to 70 and rows 1 to 20, so depth stays the
    // one thing that varies in effect.
    for (int d = 0; d < depth; ++d) bytes += Open(Byte(d % 70 + 1), Byte(d % 20 + 1)) + K2(1, 1, d, "n", "");
    for (int d = 0; d < depth; ++d) bytes += K3;
    bytes += K4;
    Byte status;
    Menu m = Read(bytes, RecordSizeV2, &status);
    EXPECT_EQ(status, depth <= MaxLibraryDepth ? 0 : 8) << depth;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Levels, nullptr);
    int levels = 0;
    // Each group has a single item, so following the first item's child visits every level.
    for (const SubMenuDesc* s = m->Root; s != nullptr; s = s->FirstItem ? s->FirstItem->Child : nullptr)
      ++levels;
    EXPECT_EQ(levels, std::min(depth, MaxLibraryDepth)) << depth;
  }
}

TEST_F(LibraryFormatTest, RunningOutOfMemoryGivesStatusOneAndAFreeablePart) {
  Menu original = Keep(BuildSample());
  ASSERT_EQ(MenuStatus(), 0);
  std::string bytes = StreamOf(original, RecordSizeV2);
  LongInt before = HeapAllocCalls();
  {
    MemorySource src(bytes);
    DisposeMenu(ReadMenuStream(src.source, RecordSizeV2, nullptr));
  }
  LongInt needed = HeapAllocCalls() - before;
  // Guards the loop below, which would prove little if the sample took just a few allocations.
  ASSERT_GT(needed, 10);
  LongInt blocks = HeapBlocksInUse();
  for (LongInt n = 1; n <= needed; ++n) {
    HeapFailAfter(n);
    MemorySource src(bytes);
    Menu m = ReadMenuStream(src.source, RecordSizeV2, nullptr);
    EXPECT_EQ(MenuStatus(), 1) << "allocation " << n;
    EXPECT_EQ(m != nullptr, n > 1) << "allocation " << n;
    if (m != nullptr) {
      EXPECT_EQ(m->Levels, nullptr);
    }
    DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), blocks) << "allocation " << n << " leaked";
  }
  HeapFailAfter(0);
}

TEST_F(LibraryFormatTest, NothingHappensWhileTheStatusIsSet) {
  MenuErrorCode = 4;
  MemorySource src(K0() + Open() + K2(1, 1, 1, "i", "") + K3 + K4);
  EXPECT_EQ(ReadMenuStream(src.source, RecordSizeV2, nullptr), nullptr);
  EXPECT_EQ(MenuStatus(), 4);
  EXPECT_EQ(HeapBlocksInUse(), 0);
}

// The directory is 183 bytes: a 13-byte signature and ten entries of 17, each a 13-byte counted
// name field and a 4-byte offset.
TEST_F(LibraryFormatTest, DirectoryFieldsAndLookup) {
  LibraryDirectory dir = NewDirectory(RecordSizeV2);
  EXPECT_EQ(DirectorySignature(dir), "KVRAMENULIB2");
  EXPECT_EQ(RecordSizeOf(dir), 20);
  EXPECT_EQ(RecordSizeOf(NewDirectory(RecordSizeV1)), 18);
  for (std::size_t i = 13; i < LibDirectorySize; ++i) ASSERT_EQ(dir.Bytes[i], 0) << i;

  SetEntryName(dir, 1, "MAIN");
  SetEntryOffset(dir, 1, 183);
  SetEntryName(dir, 2, ObsoleteName);
  SetEntryName(dir, 3, "MAINMENU1234");
  SetEntryName(dir, 4, "M\x9A");  // U-umlaut
  SetEntryOffset(dir, 10, -2);
  // Entry i's name at 13 + 17(i-1), its offset 13 bytes later.
  EXPECT_EQ(dir.Bytes[13], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&dir.Bytes[14]), 4), "MAIN");
  // Entry 1's offset starts at 13 + 13 = 26, entry 2 at 30, and entry 10's offset at 13 + 17 * 9 +
  // 13 = 179. There -2 is stored as FE FF FF FF, so byte 182 is its top byte.
  EXPECT_EQ(dir.Bytes[26], 183);
  EXPECT_EQ(dir.Bytes[30], 1);
  EXPECT_EQ(dir.Bytes[31], 0xFF);
  EXPECT_EQ(dir.Bytes[179], 0xFE);
  EXPECT_EQ(dir.Bytes[182], 0xFF);
  EXPECT_EQ(EntryOffset(dir, 10), -2);

  // Names are cut to twelve characters and upper-cased before they are compared, 81h becoming 9Ah.
  // The empty name equals the zeroed field of the first free entry, here 5.
  struct Case {
    std::string name;
    int index;
  } cases[] = {{"MAIN", 1}, {"main", 1}, {"Main", 1}, {"mainmenu1234", 3},
               {"MAINMENU1234X", 3}, {"MAINMENU123", 0}, {"m\x81", 4}, {"", 5},
               {ObsoleteName, 2}, {"MAIN ", 0}};
  for (const Case& c : cases) EXPECT_EQ(FindLibraryEntry(dir, c.name), c.index) << c.name;

  EXPECT_EQ(EntryStateOf(dir, 1), EntryState::Live);
  EXPECT_EQ(EntryStateOf(dir, 2), EntryState::Obsolete);
  EXPECT_EQ(EntryStateOf(dir, 5), EntryState::Free);

  // A hostile length byte reads no further than the field.
  SetEntryName(dir, 10, "MAINMENU1234");
  // Entry 10 begins at byte 166, so 200 characters would run past the end of the directory.
  dir.Bytes[13 + 17 * 9] = 200;
  EXPECT_EQ(EntryName(dir, 10).size(), 12u);
  EXPECT_EQ(EntryStateOf(dir, 10), EntryState::Live);
  // With entry 3 emptied, the damaged entry 10 is the one field left with this text, so a wrong
  // match would show up as 10.
  SetEntryName(dir, 3, "");
  EXPECT_EQ(FindLibraryEntry(dir, "MAINMENU1234"), 0) << "a field that overruns matches nothing";
  // The letters are intact but the length byte is not, and record size 0 stands for an unknown
  // signature.
  dir.Bytes[0] = 13;
  EXPECT_EQ(RecordSizeOf(dir), 0);
}

}  // namespace
}  // namespace tdms::libtest
