// Soak driver: the whole maker on the headless host under a seeded random
// stream of keys, clicks and motion, with allocation and file faults mixed
// in, and the maker's invariants checked at every wait for input.
//
//   soak [--keys N] [--seed S] [--quiet]
//
// A failure prints the seed and the index of the key, and the same seed
// replays the same run exactly (time is virtual, the stream is seeded).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/library_io.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/commands.h"
#include "maker/maker_main.h"
#include "maker/maker_state.h"
#include "maker/reset.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/command_keys.h"
#include "engine/menu_choice.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {
namespace {

namespace fs = std::filesystem;

struct Options {
  std::int64_t keys = 100000;
  std::uint64_t seed = 1;
  bool quiet = false;
};

struct Figures {
  std::int64_t keys = 0;
  std::int64_t commands = 0;
  std::int64_t runs = 0;
  std::int64_t writesChecked = 0;
  std::int64_t libraryChecks = 0;
  std::int64_t heapFaults = 0;
  std::int64_t fileFaults = 0;
  std::int64_t deepest = 0;
};

// One input step of the stream, with the faults to arm just before it.
struct Action {
  enum Kind { kKey, kMove, kPress, kRelease } kind = kKey;
  Word key = 0;
  int col = 1, row = 1;
  MouseButton button = kLeftButton;
};

Options gOpt;
Figures gFig;
std::mt19937_64 gRng;
std::deque<Action> gPending;
std::deque<std::string> gRecent;  // what was sent lately, for a failure report
std::atomic<std::int64_t> gProgress{0};
bool gQuitting = false;          // the stream is over: answer Quit with yes
std::map<std::string, std::pair<std::int64_t, std::int64_t>> gLibStamp;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "soak: FAILED at key %" PRId64 " (seed %" PRIu64 "): %s\n",
               gFig.keys, gOpt.seed, what.c_str());
  std::fprintf(stderr, "soak: last steps:");
  for (const std::string& s : gRecent) std::fprintf(stderr, " %s", s.c_str());
  std::fprintf(stderr, "\nsoak: replay with: soak --seed %" PRIu64 " --keys %" PRId64 "\n",
               gOpt.seed, gFig.keys + 1);
  std::fflush(stderr);
  std::_Exit(1);
}

#define SOAK_CHECK(cond, what) \
  do {                         \
    if (!(cond)) Fail(what);   \
  } while (0)

int Pick(int n) { return int(gRng() % std::uint64_t(n)); }
bool Chance(int percent) { return Pick(100) < percent; }

// ---- the stream --------------------------------------------------------------

void Key(Word w) { gPending.push_back(Action{Action::kKey, w}); }
void Text(const std::string& s) {
  for (char c : s) Key(keys::OfChar(Byte(c)));
}

const char* const kNames[] = {"File", "Open", "Save as", "  Quit  ", "x", "Edit",
                              "A rather long item name of many letters",
                              "Help", "\x82t\x82", "1", " ", "Tools"};
const char* const kLibraries[] = {"soak", "SOAK.LIB", "other", "two.lib",
                                  "soak.bak", "x.$$$", "missing", "sub/none"};

std::string SomeName() { return kNames[Pick(int(std::size(kNames)))]; }
std::string SomeLibrary() { return kLibraries[Pick(int(std::size(kLibraries)))]; }

std::string SomeNumber() {
  switch (Pick(6)) {
    case 0: return std::to_string(Pick(30));
    case 1: return std::to_string(Pick(1000));
    case 2: return "-" + std::to_string(Pick(100000));
    case 3: return "99999999999";
    case 4: return "$1F";
    default: return "abc";
  }
}

// Clears a prompt's proposed text and types a new one.
void Answer(const std::string& s) {
  Key(keys::Ctrl('y'));
  Text(s);
  Key(keys::kEnter);
}

Word SomeArrow() {
  static const Word arrows[] = {keys::kUp,   keys::kDown, keys::kLeft, keys::kRight,
                                keys::kHome, keys::kEnd,  keys::kPgUp, keys::kPgDn};
  return arrows[Pick(8)];
}

void Placement() {
  int n = Pick(12);
  for (int i = 0; i < n; ++i) Key(SomeArrow());
  static const Word enders[] = {keys::kEnter, keys::kEsc, keys::kSpace};
  Key(enders[Pick(3)]);
}

// Reaches a command through the pull-downs by its selection letters.
void ThroughMenus(char bar, char item, char sub = 0) {
  Key(keys::kEsc);
  Key(keys::kEsc);
  Key(keys::kEsc);
  Key(keys::OfChar(Byte(bar)));
  Key(keys::OfChar(Byte(item)));
  if (sub) Key(keys::OfChar(Byte(sub)));
}

void RandomNoise() {
  switch (Pick(10)) {
    case 0: Key(SomeArrow()); break;
    case 1: Key(keys::kEnter); break;
    case 2: Key(keys::kEsc); break;
    case 3: Key(keys::kSpace); break;
    case 4: Key(keys::F(1 + Pick(10))); break;
    case 5: Key(keys::OfChar(Byte('a' + Pick(26)))); break;
    case 6: Key(keys::Ctrl(char('a' + Pick(26)))); break;
    case 7: {
      Action a{Action::kMove};
      a.col = 1 + Pick(80);
      a.row = 1 + Pick(25);
      gPending.push_back(a);
      break;
    }
    case 8: {
      Action a{Action::kPress};
      a.col = 1 + Pick(80);
      a.row = 1 + Pick(25);
      a.button = Chance(70) ? kLeftButton : kRightButton;
      gPending.push_back(a);
      if (Chance(20)) {
        Action b = a;
        b.button = a.button == kLeftButton ? kRightButton : kLeftButton;
        gPending.push_back(b);
        b.kind = Action::kRelease;
        gPending.push_back(b);
      }
      a.kind = Action::kRelease;
      if (Chance(30)) {
        a.col = 1 + Pick(80);
        a.row = 1 + Pick(25);
      }
      gPending.push_back(a);
      break;
    }
    default: Key(keys::OfChar(Byte(' ' + Pick(95)))); break;
  }
}

// The next few steps: mostly whole commands, weighted so that deep menus
// get built, placed, written, read back and packed.
void Refill() {
  if (gQuitting) {
    SOAK_CHECK(gFig.keys < gOpt.keys + 2000, "the maker does not quit");
    // Out of a message or a prompt first, then Quit answered yes.
    Key(keys::kEsc);
    Key(keys::kEsc);
    Key(keys::Ctrl('q'));
    Key(keys::OfChar('y'));
    return;
  }
  int w = Pick(100);
  if (w < 22) {  // Item Add
    Key(keys::Ctrl('i'));
    Text(SomeName());
    Key(keys::kEnter);
    if (Chance(60)) Text("help " + SomeName());
    Key(keys::kEnter);
  } else if (w < 30) {  // Submenu Add, often followed by an item
    Key(keys::Ctrl('s'));
    if (Chance(70)) {
      Key(keys::Ctrl('i'));
      Text(SomeName());
      Key(keys::kEnter);
      Key(keys::kEnter);
    }
  } else if (w < 36) {  // browse
    Key(keys::Ctrl('c'));
    int n = 1 + Pick(6);
    for (int i = 0; i < n; ++i) {
      static const Word b[] = {keys::kUp, keys::kDown, keys::kLeft, keys::kRight,
                               keys::kEnter, keys::kEsc, keys::kHome, keys::kEnd};
      Key(b[Pick(8)]);
    }
    Key(Chance(80) ? keys::kSpace : keys::F(2 + Pick(9)));
  } else if (w < 40) {  // Item Edit
    Key(keys::Ctrl('e'));
    if (Chance(80)) Answer(SomeName()); else Key(keys::kEsc);
  } else if (w < 47) {  // placement
    static const char ctl[] = {'a', 'o', 'd'};
    Key(keys::Ctrl(ctl[Pick(3)]));
    Placement();
  } else if (w < 51) {  // Submenu Move, Resize, Select char
    static const char items[][2] = {{'S', 'M'}, {'S', 'R'}, {'I', 'S'}};
    const char* it = items[Pick(3)];
    ThroughMenus(it[0], it[1]);
    Placement();
  } else if (w < 55) {  // Write lib
    Key(keys::Ctrl('w'));
    if (Chance(90)) Answer(SomeLibrary()); else Key(keys::kEsc);
  } else if (w < 58) {  // Read lib
    Key(keys::Ctrl('r'));
    Key(keys::OfChar(Chance(70) ? 'y' : 'n'));
    if (Chance(85)) Answer(SomeLibrary()); else Key(keys::kEsc);
  } else if (w < 60) {  // Pack lib
    Key(keys::Ctrl('p'));
    if (Chance(90)) Answer(SomeLibrary()); else Key(keys::kEsc);
  } else if (w < 64) {  // a number prompt: Key, help rows, delay
    static const char items[][3] = {{'I', 'K', 0}, {'G', 'D', 'H'}, {'G', 'D', 'D'},
                                    {'S', 'S', 'H'}};
    const char* it = items[Pick(4)];
    ThroughMenus(it[0], it[1], it[2]);
    if (Chance(85)) Answer(SomeNumber()); else Key(keys::kEsc);
    Key(keys::kEsc);  // out of an "Invalid number" message, if any
  } else if (w < 70) {  // frames, orientation, explode, shadow, map
    static const char items[][3] = {{'S', 'S', 'F'}, {'S', 'S', 'O'}, {'S', 'S', 'E'},
                                    {'S', 'S', 'S'}, {'G', 'D', 'F'}, {'G', 'D', 'O'},
                                    {'G', 'D', 'E'}, {'G', 'D', 'S'}, {'G', 'D', 'M'}};
    const char* it = items[Pick(9)];
    ThroughMenus(it[0], it[1], it[2]);
    Key(Chance(50) ? keys::kDown : keys::kUp);
    Key(keys::kEnter);
  } else if (w < 73) {  // Title, Help/Exec Cmd
    if (Chance(50)) ThroughMenus('S', 'T'); else ThroughMenus('I', 'H');
    if (Chance(80)) Answer(Chance(20) ? "" : SomeName()); else Key(keys::kEsc);
  } else if (w < 76) {  // Remove, Kill
    if (Chance(60)) ThroughMenus('I', 'R'); else ThroughMenus('S', 'K');
    Key(keys::OfChar(Chance(75) ? 'y' : 'n'));
    Key(keys::kEsc);
  } else if (w < 78) {  // Keys, Info, Redraw, Restore
    static const char items[][3] = {{'G', 'K', 0}, {'G', 'I', 0}, {'G', 'R', 0},
                                    {'G', 'D', 'R'}};
    const char* it = items[Pick(4)];
    ThroughMenus(it[0], it[1], it[2]);
    Key(keys::OfChar('y'));
    Key(keys::kEsc);
  } else if (w < 79) {  // New
    Key(keys::Ctrl('n'));
    Key(keys::OfChar(Chance(50) ? 'y' : 'n'));
  } else if (w < 80) {  // Quit, mostly answered no
    Key(keys::Ctrl('q'));
    Key(keys::OfChar(Chance(85) ? 'n' : 'y'));
  } else {
    int n = 1 + Pick(4);
    for (int i = 0; i < n; ++i) RandomNoise();
  }
}

std::string Describe(const Action& a) {
  switch (a.kind) {
    case Action::kKey: return keys::Name(a.key);
    case Action::kMove: return "move(" + std::to_string(a.col) + "," + std::to_string(a.row) + ")";
    case Action::kPress: return "press" + std::to_string(int(a.button)) + "(" +
                                std::to_string(a.col) + "," + std::to_string(a.row) + ")";
    case Action::kRelease: return "release" + std::to_string(int(a.button)) + "(" +
                                  std::to_string(a.col) + "," + std::to_string(a.row) + ")";
  }
  return "?";
}

// ---- invariants ----------------------------------------------------------------

bool gPlacing = false;  // a placement interaction is running

// How often each dialog came up: what the stream reached.
const char* const kDialogs[] = {"Item name: ", "Library file name: ", "Library file to pack: ",
                                "Are you sure you want to remove item?",
                                "Are you sure you want to remove submenu?",
                                "Are you sure you want to renumber all keys?",
                                "Use cursor keys to move", "Use cursor keys to resize",
                                "Use cursors, <Enter>, <Esc> to browse", "Menu written.",
                                "Library packed.", "Key number to return: ", "Title: ",
                                "Current menu not written to library."};
std::map<std::string, std::int64_t> gDialogsSeen;
std::string gLastHelpRow;

void CountDialogs(HeadlessHost& host) {
  std::string row = host.RowBytes(ScreenHeight);
  std::string shown;
  for (const char* d : kDialogs)
    if (row.rfind(d, 0) == 0) shown = d;
  if (!shown.empty() && shown != gLastHelpRow) ++gDialogsSeen[shown];
  gLastHelpRow = shown;
}

bool OnList(const LevelNode* list, const SubMenuDesc* s) {
  for (; list; list = list->Next)
    if (list->Sub == s) return true;
  return false;
}

void CheckSubmenu(const SubMenuDesc* s, const LevelNode* drawn, int depth, int& items) {
  if (depth > gFig.deepest) gFig.deepest = depth;
  SOAK_CHECK(depth <= 64, "a tree deeper than a library can hold");
  SOAK_CHECK(s->NoFrame == IsNoFrame(s->Frame), "NoFrame disagrees with the frame bytes");
  SOAK_CHECK(s->Draw.Framed == !s->NoFrame, "Draw.Framed disagrees with NoFrame");
  SOAK_CHECK(s->Draw.Left == s->Left && s->Draw.Top == s->Top &&
                 s->Draw.Right == s->Right && s->Draw.Bottom == s->Bottom,
             "the Draw rectangle differs from the submenu's");
  SOAK_CHECK(s->Orientation == Vertical || s->Orientation == Horizontal, "bad orientation");
  if (s->Draw.Covers || s->Draw.ShadowCovers || s->HelpCovers)
    SOAK_CHECK(OnList(drawn, s), "save buffers held by a submenu that is not open");
  SOAK_CHECK((s->FirstItem == nullptr) == (s->LastItem == nullptr), "FirstItem/LastItem");
  bool currentFound = s->CurrentItem == nullptr;
  const ItemDesc* prev = nullptr;
  for (const ItemDesc* it = s->FirstItem; it; it = it->Next) {
    ++items;
    SOAK_CHECK(items < 100000, "an item list that does not end");
    SOAK_CHECK(it->Prev == prev, "an item's Prev link is wrong");
    SOAK_CHECK(it->Name != nullptr, "an item without a name");
    if (it == s->CurrentItem) currentFound = true;
    if (it->Child) CheckSubmenu(it->Child, drawn, depth + 1, items);
    prev = it;
  }
  SOAK_CHECK(s->LastItem == prev, "LastItem is not the last item");
  SOAK_CHECK(currentFound, "CurrentItem is not in the submenu's item list");
  // Select char shows its item in the normal style by taking CurrentItem
  // away while it runs.
  SOAK_CHECK(s->CurrentItem != nullptr || s->FirstItem == nullptr || gPlacing,
             "no CurrentItem in a submenu with items");
}

// The path from Root down to Current: each level the child of an item of
// the one above it.
void CheckPath(Menu m, const std::vector<SubMenuDesc*>& outerFirst) {
  if (outerFirst.empty()) return;
  SOAK_CHECK(outerFirst.front() == m->Root, "the open levels do not start at the root");
  for (std::size_t i = 1; i < outerFirst.size(); ++i) {
    bool child = false;
    for (const ItemDesc* it = outerFirst[i - 1]->FirstItem; it; it = it->Next)
      if (it->Child == outerFirst[i]) child = true;
    SOAK_CHECK(child, "an open level is not the child of the level above it");
  }
  SOAK_CHECK(outerFirst.back() == m->Current, "the innermost open level is not Current");
}

void CheckUserMenu() {
  if (!UserMenu) {
    SOAK_CHECK(SavedUserPath == nullptr, "a saved user path without a user's menu");
    return;
  }
  Menu m = UserMenu;
  int items = 0;
  if (m->Root) CheckSubmenu(m->Root, m->Levels, 0, items);
  std::vector<SubMenuDesc*> levels;
  for (LevelNode* n = m->Levels; n; n = n->Next) levels.insert(levels.begin(), n->Sub);
  std::vector<SubMenuDesc*> saved;
  for (LevelNode* n = SavedUserPath; n; n = n->Next) saved.push_back(n->Sub);
  SOAK_CHECK(levels.empty() || saved.empty(), "open levels and a saved path at once");
  CheckPath(m, levels.empty() ? saved : levels);
  if (MenuEmpty) SOAK_CHECK(items == 0, "the command menu is empty-state with items present");
}

void CheckCommandMenu() {
  SOAK_CHECK(CommandMenu != nullptr, "no command menu");
  for (const CommandRow& r : CommandTable()) {
    if (r.first == Cmd::WriteLib) continue;  // enabled by either state switch
    if (r.offWhenEmpty) {
      ItemDesc* item = nullptr;
      SOAK_CHECK(FindMenuItem(CommandMenu, r.first, item), "a command item is missing");
      SOAK_CHECK(item->Selectable == !MenuEmpty,
                 std::string("command item ") + r.label + " in the wrong state");
    }
    if (r.hotKeyOffWhenEmpty && r.hotKey)
      SOAK_CHECK(CommandExitKeys.Has(r.hotKey) == !MenuEmpty,
                 std::string("hot key of ") + r.label + " in the wrong state");
  }
  SOAK_CHECK(CommandExitKeys.Has(kCtrlI) && CommandExitKeys.Has(kCtrlQ) &&
                 CommandExitKeys.Has(kCtrlR) && CommandExitKeys.Has(kCtrlP),
             "an always-offered hot key is missing");
  if (MenuWritten && MenuEmpty)
    SOAK_CHECK(!CommandExitKeys.Has(kCtrlW), "^W offered while empty and written");
}

// Equal trees, as a library stores them.
bool SameTree(const SubMenuDesc* a, const SubMenuDesc* b, std::string& why) {
  if (!a || !b) {
    if (a != b) why = "a submenu on one side only";
    return a == b;
  }
  auto str = [](const Byte* p) { return p ? StringFromHeap(p) : std::string(); };
  std::string where = "submenu at " + std::to_string(a->Left) + "," + std::to_string(a->Top) + ": ";
  auto differ = [&](bool d, const char* field, int x, int y) {
    if (d && why.empty()) why = where + field + " " + std::to_string(x) + " against " + std::to_string(y);
    return d;
  };
  bool d = false;
  d |= differ(a->Left != b->Left, "Left", a->Left, b->Left);
  d |= differ(a->Top != b->Top, "Top", a->Top, b->Top);
  // Boxes are cut at the screen edge when drawn; a copy read back may still
  // reach past it until then, and its items enlarge a box cut smaller than
  // they need. It is never smaller than the one written.
  auto right = [](const SubMenuDesc* s) {
    return std::min<int>(s->Right, int(ScreenWidth) - 2 * ShadowWidth[s->Draw.Shadowed ? 1 : 0]);
  };
  auto bottom = [](const SubMenuDesc* s) {
    return std::min<int>(s->Bottom, int(ScreenHeight) - ShadowWidth[s->Draw.Shadowed ? 1 : 0]);
  };
  d |= differ(right(b) < right(a), "Right", a->Right, b->Right);
  d |= differ(bottom(b) < bottom(a), "Bottom", a->Bottom, b->Bottom);
  d |= differ(a->HelpRow != b->HelpRow, "HelpRow", a->HelpRow, b->HelpRow);
  d |= differ(a->Orientation != b->Orientation, "Orientation", a->Orientation, b->Orientation);
  d |= differ(a->Frame != b->Frame, "Frame", a->Frame[0], b->Frame[0]);
  d |= differ(!(a->Colors == b->Colors), "Colors", a->Colors.FrameColor, b->Colors.FrameColor);
  d |= differ(a->NoFrame != b->NoFrame, "NoFrame", a->NoFrame, b->NoFrame);
  d |= differ(str(a->Header) != str(b->Header), "Header", 0, 0);
  d |= differ(a->Draw.Framed != b->Draw.Framed, "Framed", a->Draw.Framed, b->Draw.Framed);
  d |= differ(a->Draw.Exploding != b->Draw.Exploding, "Exploding", a->Draw.Exploding, b->Draw.Exploding);
  d |= differ(a->Draw.Shadowed != b->Draw.Shadowed, "Shadowed", a->Draw.Shadowed, b->Draw.Shadowed);
  d |= differ(a->Draw.ShadowMode != b->Draw.ShadowMode, "ShadowMode", a->Draw.ShadowMode, b->Draw.ShadowMode);
  if (d) return false;
  const ItemDesc* x = a->FirstItem;
  const ItemDesc* y = b->FirstItem;
  for (; x && y; x = x->Next, y = y->Next) {
    if (x->Pos != y->Pos || x->SelectPos != y->SelectPos || x->Key != y->Key ||
        str(x->Name) != str(y->Name) || str(x->Help) != str(y->Help)) {
      why = "item " + str(x->Name) + " differs";
      return false;
    }
    if (!SameTree(x->Child, y->Child, why)) return false;
  }
  if (x || y) why = "item counts differ";
  return !x && !y;
}

std::pair<std::int64_t, std::int64_t> Stamp(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return {-1, -1};
  return {std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          std::int64_t(st.st_size)};
}

// Every library in the folder that changed since the last look reads back
// cleanly; once a write has marked the menu written, the menu "100" of the
// library written equals the user's menu.
bool ReadBack(const std::string& name, const std::function<void(Menu)>& check) {
  Menu saveBuild = BuildMenu;
  Byte saveStatus = MenuStatus();
  Menu back = ReadMenu(name, "100", nullptr);
  Byte status = MenuStatus();
  // A library without a live "100" (status 4) is readable, just not ours.
  SOAK_CHECK(status == 0 || status == 4,
             "library " + name + " does not read back (status " + std::to_string(status) + ")");
  if (status == 0 && back) check(back);
  DisposeMenu(back);
  BuildMenu = saveBuild;
  MenuErrorCode = saveStatus;
  return status == 0;
}

void CheckLibraries() {
  for (const fs::directory_entry& e : fs::directory_iterator(".")) {
    // Names on disk are UTF-8; the file layer takes code page 437.
    std::string name;
    if (!Utf8ToCp437(e.path().filename().string(), name)) continue;
    if (!e.is_regular_file() || UpcaseString(name).find(".LIB") == std::string::npos) continue;
    auto stamp = Stamp(e.path());
    if (gLibStamp[name] == stamp) continue;
    gLibStamp[name] = stamp;
    ++gFig.libraryChecks;
    ReadBack(name, [](Menu) {});
  }
}

// While "Menu written." shows, the library just written holds the user's
// menu as menu "100".
bool gWrittenShown = false;  // counted once per message

void CheckWritten(HeadlessHost& host) {
  bool shown = host.RowBytes(ScreenHeight).rfind("Menu written.", 0) == 0;
  bool first = shown && !gWrittenShown;
  gWrittenShown = shown;
  if (!first || !UserMenu) return;
  ReadBack(WriteLibraryName, [&](Menu back) {
    std::string why;
    SOAK_CHECK(SameTree(UserMenu->Root, back->Root, why),
               "library " + WriteLibraryName + " differs from the menu written: " + why);
    ++gFig.writesChecked;
  });
}

void CheckHeap() {
  SOAK_CHECK(HeapBadFrees() == 0, "a free of a wrong size or a foreign pointer");
  SOAK_CHECK(MemAvail() >= MaxAvail() && MaxAvail() >= 0, "the heap's figures disagree");
}

// ---- the run ---------------------------------------------------------------------

void Deliver(HeadlessHost& host) {
  if (gPending.empty()) Refill();
  Action a = gPending.front();
  gPending.pop_front();
  switch (a.kind) {
    case Action::kKey: host.Key(a.key); break;
    case Action::kMove: host.MouseMove(a.col, a.row); break;
    case Action::kPress: host.MousePress(a.button, a.col, a.row); break;
    case Action::kRelease: host.MouseRelease(a.button, a.col, a.row); break;
  }
  gRecent.push_back(Describe(a));
  if (gRecent.size() > 40) gRecent.pop_front();
  if (a.kind == Action::kKey && (a.key == keys::kEnter || (a.key & 0xFF) < 27)) ++gFig.commands;
  ++gFig.keys;
  gProgress.store(gFig.keys);

  // Faults for the step about to run: an allocation that fails, a write,
  // seek or rename that fails, a disk that fills up.
  if (!gQuitting && Chance(2)) {
    HeapFailAfter(1 + Pick(40));
    ++gFig.heapFaults;
  }
  if (!gQuitting && Chance(2)) {
    DosFaults.ResetCounts();
    switch (Pick(4)) {
      case 0: DosFaults.failWrite = 1 + Pick(12); break;
      case 1: DosFaults.failSeek = 1 + Pick(6); break;
      case 2: DosFaults.failRename = 1 + Pick(3); break;
      default: DosFaults.diskFree = Pick(3000); break;
    }
    DosFaults.failLater = Chance(30);
    DosFaults.shortWrite = Chance(50);
    ++gFig.fileFaults;
  }
}

std::int64_t gIdleAtLastWait = 0;

void OnWait(HeadlessHost& host) {
  // Between two waits for input the program may pause (explosions) but not
  // idle round and round: that would be a wait that burns the processor.
  std::int64_t idles = host.idleCalls - gIdleAtLastWait;
  gIdleAtLastWait = host.idleCalls;
  SOAK_CHECK(idles < 20000, std::to_string(idles) + " idle calls between two waits for input");
  // Faults armed for the last step that did not fire are dropped, so the
  // checks below run without them.
  HeapFailAfter(0);
  DosFaults = DosFaultPlan{};
  // Only browsing and placement show the user's menu without the command
  // menu; Select char takes the current item away meanwhile.
  gPlacing = CommandMenu && !CommandMenu->Levels && UserMenu && UserMenu->Levels;
  CountDialogs(host);
  CheckHeap();
  CheckUserMenu();
  CheckCommandMenu();
  CheckLibraries();
  CheckWritten(host);
  if (gFig.keys >= gOpt.keys && !gQuitting) {
    gQuitting = true;
    gPending.clear();
  }
  Deliver(host);
}

void RunOnce() {
  HeadlessHost host;
  host.onWait = OnWait;
  gIdleAtLastWait = 0;
  ResetMaker();
  ++gFig.runs;
  HeadlessRun r = RunHeadless(host, [] { return MakerMain({}); });
  HeapFailAfter(0);
  DosFaults = DosFaultPlan{};
  SOAK_CHECK(!r.runaway, "a loop kept idling without waiting for input");
  SOAK_CHECK(r.returned || r.exited, "the maker stopped without ending");
  SOAK_CHECK(r.exitCode == 0 || r.exitCode == 1, "exit code " + std::to_string(r.exitCode));
  SOAK_CHECK(DosOpenHandleCount() == 0, "a file handle left open");
  // What the maker still holds at exit: both menus and the help row buffer.
  if (UserMenu) EraseMenu(UserMenu, false);
  MenuStatus();
  DisposeMenu(CommandMenu);
  CommandMenu = nullptr;
  DisposeMenu(UserMenu);
  UserMenu = nullptr;
  FreeMemCheck(HelpLineBuffer, HelpLineBufferSize);
  while (SavedCommandPath) {
    LevelNode* n = SavedCommandPath->Next;
    FreeMemCheck(SavedCommandPath, Word(sizeof(LevelNode)));
    SavedCommandPath = n;
  }
  SOAK_CHECK(HeapBadFrees() == 0, "a bad free at exit");
  if (HeapBlocksInUse() != 0) {
    // Say what leaked: size and first bytes of each block.
    HeapForEachLive(
        [](const void* p, Word size, void*) {
          const Byte* b = static_cast<const Byte*>(p);
          std::string bytes;
          for (Word i = 0; i < size && i < 24; ++i)
            bytes += (b[i] >= 32 && b[i] < 127) ? char(b[i]) : '.';
          std::fprintf(stderr, "soak: alive: %5u bytes  %s\n", unsigned(size), bytes.c_str());
        },
        nullptr);
  }
  SOAK_CHECK(HeapBlocksInUse() == 0,
             std::to_string(HeapBlocksInUse()) + " heap blocks alive after the maker ended");
}

int Main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keys" && i + 1 < argc) {
      gOpt.keys = std::strtoll(argv[++i], nullptr, 10);
    } else if (a == "--seed" && i + 1 < argc) {
      gOpt.seed = std::strtoull(argv[++i], nullptr, 0);
    } else if (a == "--quiet") {
      gOpt.quiet = true;
    } else {
      std::fprintf(stderr, "usage: soak [--keys N] [--seed S] [--quiet]\n");
      return 2;
    }
  }
  gRng.seed(gOpt.seed);
  std::printf("soak: seed %" PRIu64 ", %" PRId64 " keys\n", gOpt.seed, gOpt.keys);
  std::fflush(stdout);

  char tmpl[] = "/tmp/tdms-soak-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    std::perror("soak: mkdtemp");
    return 2;
  }
  fs::path dir = tmpl;
  if (::chdir(tmpl) != 0) {
    std::perror("soak: chdir");
    return 2;
  }

  // A wait that never comes back is a hang: report it with the seed.
  std::thread watchdog([] {
    std::int64_t last = -1;
    int still = 0;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      std::int64_t now = gProgress.load();
      still = now == last ? still + 1 : 0;
      last = now;
      if (still >= 60) {
        std::fprintf(stderr, "soak: FAILED: no progress for 60 s at key %" PRId64 " (seed %" PRIu64 ")\n",
                     now, gOpt.seed);
        std::_Exit(1);
      }
    }
  });
  watchdog.detach();

  auto start = std::chrono::steady_clock::now();
  while (gFig.keys < gOpt.keys || !gQuitting) {
    gQuitting = false;
    RunOnce();
    if (gFig.keys >= gOpt.keys) break;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("soak: passed: %" PRId64 " keys, %" PRId64 " commands, %" PRId64
              " runs, %" PRId64 " library reads checked (%" PRId64 " writes compared), %" PRId64
              " heap faults, %" PRId64 " file faults, deepest level %" PRId64 ", %.1f s\n",
              gFig.keys, gFig.commands, gFig.runs, gFig.libraryChecks, gFig.writesChecked,
              gFig.heapFaults, gFig.fileFaults, gFig.deepest, secs);
  if (!gOpt.quiet)
    for (const char* d : kDialogs)
      std::printf("soak:   %8" PRId64 "  %s\n", gDialogsSeen[d], d);
  std::error_code ec;
  if (::chdir("/") == 0) fs::remove_all(dir, ec);
  return 0;
}

}  // namespace
}  // namespace tdms

int main(int argc, char** argv) { return tdms::Main(argc, argv); }
