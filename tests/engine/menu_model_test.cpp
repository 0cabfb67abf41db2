/*
 * Builds menus through the engine's construction calls and checks the resulting tree, its box
 * sizes and its heap use. NewMenu sets the global BuildMenu, SubMenu opens a level on it, MenuItem
 * adds to the current level and PopSublevel closes it, so the order of these calls shapes the
 * tree. Two helpers carry most tests: CheckTree verifies the links and counts the blocks a menu
 * should own, to be compared with the heap's own count, and Dump turns a menu into text so that
 * two states can be compared. Errors collect in the global MenuErrorCode, which blocks further
 * construction until MenuStatus reads and clears it.
 */
#include "engine/menu_model.h"
#include "engine/reset.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "effects/window_effects.h"
#include "screen/screen_state.h"
#include "screen/screen_write.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {
namespace {

constexpr FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
constexpr FrameArray kNoFrame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The eight values all differ, so comparing a stored colour set with this one would reveal two
// swapped fields.
constexpr MenuColors kColors = {0x1F, 0x1E, 0x17, 0x70, 0x1C, 0x30, 0x18, 0x08};

class MenuModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    DetectScreen();
  }
  // MenuStatus comes first because DisposeMenu does nothing while an error is pending; a test that
  // ends with a status set would otherwise keep its menu. Only the menu in BuildMenu is freed
  // here, so a test that builds several has to dispose of the others itself.
  void TearDown() override {
    MenuStatus();
    if (BuildMenu != nullptr) DisposeMenu(BuildMenu);
    InitHeap();
  }
};

// Each status keeps its stored value and has its own words; only the file
// as a whole being no library counts as unusable.
TEST(MenuStatusTest, ValuesWordsAndUnusableLibraries) {
  struct Case {
    MenuStatusCode code;
    int value;
    const char* text;
    bool unusable;
  };
  const Case cases[] = {
      {MenuOk, 0, "no failure", false},
      {MenuOutOfMemory, 1, "not enough memory", false},
      {LibCannotOpen, 2, "the library cannot be opened", true},
      {LibNotALibrary, 3, "not a menu library (unknown signature)", true},
      {LibNoEntry, 4, "no menu of that name", false},
      {LibReadError, 5, "read error: data missing or out of place", false},
      {LibWriteError, 6, "write error", false},
      {LibCannotCreate, 7, "the file cannot be created", false},
      {LibDamagedData, 8, "damaged menu data", false},
      {LibDirectoryFull, 9, "the library directory is full", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int(c.code), c.value) << c.text;
    EXPECT_STREQ(MenuStatusText(c.code), c.text);
    EXPECT_EQ(LibraryUnusable(c.code), c.unusable) << c.text;
    // The code is planted directly in the global to show that one MenuStatus call returns it and
    // also sets it back to 0.
    MenuErrorCode = Byte(c.value);
    EXPECT_EQ(MenuStatus(), c.code);
    EXPECT_EQ(MenuErrorCode, 0);
  }
  // 10 is one past the last defined code, 9, and must get the fallback text.
  EXPECT_STREQ(MenuStatusText(MenuStatusCode(10)), "unknown failure");
}

// Checks the invariants of a menu and counts the heap blocks it owns.
struct TreeCheck {
  LongInt blocks = 0;
  std::set<const SubMenuDesc*> seen;

  void Sub(const SubMenuDesc* s) {
    // The fatal assertion returns from this call at once, so a submenu linked into its own subtree
    // ends the recursion instead of looping for ever.
    ASSERT_TRUE(seen.insert(s).second) << "submenu reached twice";
    ++blocks;
    if (s->Header != nullptr) ++blocks;
    EXPECT_EQ(s->NoFrame, s->Frame == kNoFrame);
    EXPECT_EQ(s->Draw.Right, s->Right);
    EXPECT_EQ(s->Draw.Bottom, s->Bottom);
    // A submenu has a current item exactly when it has items; either pointer being nil without the
    // other is an error.
    EXPECT_EQ(s->CurrentItem == nullptr, s->FirstItem == nullptr);
    if (s->FirstItem == nullptr) {
      EXPECT_EQ(s->LastItem, nullptr);
      return;
    }
    EXPECT_EQ(s->FirstItem->Prev, nullptr);
    EXPECT_EQ(s->LastItem->Next, nullptr);
    bool currentInList = false;
    const ItemDesc* prev = nullptr;
    for (const ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
      EXPECT_EQ(it->Prev, prev);
      if (it == s->CurrentItem) currentInList = true;
      ASSERT_NE(it->Name, nullptr);
      ASSERT_NE(it->Help, nullptr);
      // An item is one record plus its name and help strings, so 3 blocks, or 1 when the strings
      // belong to someone else. Empty strings count too, as they are blocks of their own.
      blocks += 1 + (it->OwnsStrings ? 2 : 0);
      if (it->Child != nullptr) Sub(it->Child);
      prev = it;
    }
    EXPECT_EQ(prev, s->LastItem);
    EXPECT_TRUE(currentInList);
  }

  void Run(Menu m) {
    if (m == nullptr) return;
    ++blocks;
    if (m->Root != nullptr) Sub(m->Root);
    for (const LevelNode* n = m->Levels; n != nullptr; n = n->Next) {
      ++blocks;
      EXPECT_TRUE(seen.count(n->Sub) || n->Sub == nullptr) << "level off the tree";
    }
    // The top of the level stack and Current must name the same submenu. With no level open
    // Current is left unchecked here.
    if (m->Levels != nullptr) {
      EXPECT_EQ(m->Current, m->Levels->Sub);
    }
  }
};

// Returns the number of heap blocks the menu accounts for, 0 for nil. Comparing it with
// HeapBlocksInUse finds both leaks and blocks freed too early. Broken links are reported as
// failures of the running test, not through the result.
LongInt CheckTree(Menu m) {
  TreeCheck c;
  c.Run(m);
  return c.blocks;
}

// Text picture of a menu, for "nothing changed" comparisons.
void DumpSub(std::ostream& o, const SubMenuDesc* s, int depth) {
  // The corners are cast to int so that they print as numbers and not as characters. A nil header
  // and an empty one look the same in this text.
  o << std::string(depth * 2, ' ') << "box " << int(s->Left) << ',' << int(s->Top) << '-'
    << int(s->Right) << ',' << int(s->Bottom) << " hdr[" << StringFromHeap(s->Header) << "] cur["
    << (s->CurrentItem ? StringFromHeap(s->CurrentItem->Name) : "-") << "]\n";
  for (const ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
    o << std::string(depth * 2 + 1, ' ') << StringFromHeap(it->Name) << '/' << it->Key << '/'
      << StringFromHeap(it->Help) << '\n';
    if (it->Child) DumpSub(o, it->Child, depth + 1);
  }
}

// Covers boxes, headers, current items, names, keys, help and open levels. It leaves out
// Selectable, the Draw settings, colours and exit keys, so a test about those has to check them
// separately.
std::string Dump(Menu m) {
  if (m == nullptr) return "nil";
  std::ostringstream o;
  if (m->Root) DumpSub(o, m->Root, 0);
  o << "levels:";
  // Open levels are listed from the innermost outwards, each by the name of its first item, or ?
  // when it has no item yet.
  for (const LevelNode* n = m->Levels; n != nullptr; n = n->Next)
    o << ' ' << (n->Sub && n->Sub->FirstItem ? StringFromHeap(n->Sub->FirstItem->Name) : "?");
  o << " current:" << (m->Current == nullptr ? "nil" : m->Current == m->Root ? "root" : "sub");
  return o.str();
}

struct Item {
  std::string name;
  Byte pos;
};

// One menu to build, the screen size to build it on and the corner expected at the lower right. An
// empty item list checks the size SubMenu gives before any MenuItem call.
struct SizeCase {
  const char* what;
  Byte left, top;
  MenuOrientation orientation;
  FrameArray frame;
  std::vector<Item> items;
  Word width, height;
  Byte right, bottom;
};

// The framed cases follow from simple sums. A box ends at left + longest name + 3 and top +
// largest position + 1: 8 + 9 + 3 = 20 and 8 + 3 + 1 = 12. A bar ends at left + last position +
// last name + 1: 7 + 61 + 6 + 1 = 75. In the last case 250 + 200 + 30 + 1 = 481 does not fit a
// byte, so the limit must apply before the value is narrowed.
TEST_F(MenuModel, BoxSizeFollowsItemsAndStopsAtTheScreenEdge) {
  const SizeCase cases[] = {
      {"bar at column 7", 7, 6, Horizontal, kDouble,
       {{" Global ", 2}, {" Submenu ", 21}, {" Item ", 41}, {" File ", 61}}, 80, 25, 75, 8},
      {"framed box", 8, 8, Vertical, kDouble,
       {{" Entry 1 ", 1}, {" Entry 2 ", 2}, {" Entry ", 3}}, 80, 25, 20, 12},
      {"framed empty box", 10, 5, Vertical, kDouble, {}, 80, 25, 13, 6},
      {"framed empty bar", 10, 5, Horizontal, kDouble, {}, 80, 25, 13, 7},
      {"unframed empty box", 10, 5, Vertical, kNoFrame, {}, 80, 25, 9, 4},
      {"unframed empty bar", 10, 5, Horizontal, kNoFrame, {}, 80, 25, 9, 5},
      {"unframed box, one item", 10, 5, Vertical, kNoFrame, {{"abcdef", 1}}, 80, 25, 15, 5},
      {"unframed bar, one item", 10, 5, Horizontal, kNoFrame, {{"abcdef", 1}}, 80, 25, 15, 5},
      {"box never shrinks", 10, 5, Vertical, kDouble, {{"a long name", 1}, {"x", 4}}, 80, 25, 24, 10},
      {"cut at the screen edge", 70, 20, Vertical, kDouble, {{std::string(20, 'w'), 10}}, 80, 25, 80, 25},
      {"cut on a 43-row screen", 70, 20, Vertical, kDouble, {{std::string(20, 'w'), 10}}, 80, 43, 80, 31},
      {"bar cut at the edge", 60, 1, Horizontal, kDouble, {{std::string(30, 'w'), 2}}, 80, 25, 80, 3},
      {"no wrap past column 255", 250, 1, Horizontal, kDouble, {{std::string(30, 'w'), 200}}, 255, 25, 255, 3},
  };
  for (const auto& c : cases) {
    InitMenuEngine();
    // The size has to be in place before the calls below, because the box is cut to the screen
    // while it is being built.
    ScreenWidth = c.width;
    ScreenHeight = c.height;
    Menu m = NewMenu({}, nullptr);
    SubMenu(c.left, c.top, 0, c.orientation, c.frame, kColors, "");
    for (const auto& it : c.items) MenuItem(it.name, it.pos, 0, 1, "");
    ASSERT_EQ(MenuStatus(), 0) << c.what;
    const SubMenuDesc* s = m->Root;
    EXPECT_EQ(s->Left, c.left) << c.what;
    EXPECT_EQ(s->Top, c.top) << c.what;
    EXPECT_EQ(s->Right, c.right) << c.what;
    EXPECT_EQ(s->Bottom, c.bottom) << c.what;
    CheckTree(m);
    DisposeMenu(m);
  }
  EXPECT_EQ(HeapBlocksInUse(), 0);
}

TEST_F(MenuModel, ShadowKeepsTwoColumnsAndOneRowFree) {
  Menu m = NewMenu({}, nullptr);
  SubMenu(70, 20, 0, Vertical, kDouble, kColors, "");
  MenuItem(std::string(20, 'w'), 10, 0, 1, "");
  SubMenuDesc* s = m->Root;
  ASSERT_EQ(s->Right, 80);
  // The flag is set after the box was sized, so ClampToScreen has to be called by hand. It lowers
  // the limits from 80 and 25 to 78 and 24, and updates the copy of the corners in Draw as well.
  s->Draw.Shadowed = true;
  ClampToScreen(s);
  EXPECT_EQ(s->Right, 78);
  EXPECT_EQ(s->Bottom, 24);
  EXPECT_EQ(s->Draw.Right, 78);
  EXPECT_EQ(s->Draw.Bottom, 24);
}

TEST_F(MenuModel, NewSubmenuFields) {
  CharSet exits;
  exits.Add(0x1B);
  exits.Add(0xC4);
  // A lambda without captures converts to the same function pointer each time, which is what makes
  // the comparison with UserProc below meaningful.
  auto display = [](const std::string& t, LongInt) { return t; };
  Menu m = NewMenu(exits, display);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(BuildMenu, m);
  EXPECT_EQ(m->ExitKeys, exits);
  EXPECT_EQ(m->UserProc, static_cast<ItemDisplayFunc>(display));
  EXPECT_FALSE(m->Displayed);

  SubMenu(3, 4, 25, Vertical, kDouble, kColors, "Title");
  const SubMenuDesc* s = m->Root;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(m->Current, s);
  EXPECT_EQ(s->HelpRow, 25);
  EXPECT_EQ(s->Frame, kDouble);
  EXPECT_EQ(s->Colors, kColors);
  EXPECT_FALSE(s->NoFrame);
  EXPECT_EQ(StringFromHeap(s->Header), "Title");
  EXPECT_EQ(HeapStringLength(s->Header), 5);
  const WindowDrawRec& d = s->Draw;
  EXPECT_TRUE(d.Framed);
  EXPECT_FALSE(d.Exploding || d.Shadowed || d.Noisy);
  EXPECT_EQ(d.ExplodeDelay, 15);
  EXPECT_EQ(d.ShadowMode, 1);
  EXPECT_EQ(d.Left, 3);
  EXPECT_EQ(d.Top, 4);
  // The drawing record holds attributes that have already gone through MapAttr, while Colors keeps
  // the values as they were passed in.
  EXPECT_EQ(d.FrameAttr, MapAttr(kColors.FrameColor));
  EXPECT_EQ(d.WindowAttr, MapAttr(kColors.BodyColor));
  EXPECT_EQ(d.HeaderAttr, MapAttr(kColors.HeaderColor));
  EXPECT_EQ(d.ShadowAttr, MapAttr(kColors.ShadowColor));
  EXPECT_EQ(d.Covers, nullptr);

  SubMenu(3, 4, 0, Vertical, kNoFrame, kColors, "");  // no item yet: refused
  EXPECT_EQ(m->Current, s);
  // The refused call must not have pushed a level either; the root's node is still the only one.
  EXPECT_EQ(m->Levels->Next, nullptr);
  const LongInt bytes = HeapBytesInUse();
  MenuItem("", 1, 0, 9, "");
  // The record and two 1-byte strings.
  EXPECT_EQ(HeapBytesInUse() - bytes, LongInt(sizeof(ItemDesc) + 2));
  const ItemDesc* it = s->FirstItem;
  ASSERT_NE(it, nullptr);
  EXPECT_NE(it->Name, nullptr);  // empty strings are 1-byte blocks, not nil
  EXPECT_EQ(HeapStringLength(it->Name), 0);
  EXPECT_NE(it->Help, nullptr);
  EXPECT_EQ(HeapStringLength(it->Help), 0);
  EXPECT_TRUE(it->OwnsStrings);
  EXPECT_TRUE(it->Selectable);
  SubMenu(5, 6, 0, Horizontal, kNoFrame, kColors, "");
  ASSERT_NE(it->Child, nullptr);
  // An empty title is stored as nil, unlike an empty item name or help text, which gets a block.
  EXPECT_EQ(it->Child->Header, nullptr);
  EXPECT_TRUE(it->Child->NoFrame);
  EXPECT_FALSE(it->Child->Draw.Framed);
  EXPECT_EQ(MenuStatus(), 0);
  CheckTree(m);
}

// root bar: A (child: A1, A2 (child: A2x)), B, C
Menu BuildSample() {
  Menu m = NewMenu({}, nullptr);
  SubMenu(1, 1, 25, Horizontal, kDouble, kColors, "Bar");
  MenuItem(" A ", 2, 2, 10, "help A");
  SubMenu(2, 3, 25, Vertical, kDouble, kColors, "");
  MenuItem(" A1 ", 1, 2, 11, "help A1");
  MenuItem(" A2 ", 2, 2, 12, "");
  SubMenu(8, 6, 25, Vertical, kDouble, kColors, "Deep");
  MenuItem(" A2x ", 1, 2, 13, "x");
  PopSublevel();
  PopSublevel();
  MenuItem(" B ", 6, 2, 20, "help B");
  MenuItem(" C ", 10, 2, 30, "");
  PopSublevel();
  return m;
}

TEST_F(MenuModel, BuildsTheTreeInDepthFirstOrder) {
  Menu m = BuildSample();
  ASSERT_EQ(MenuStatus(), 0);
  EXPECT_EQ(Dump(m),
            "box 1,1-15,3 hdr[Bar] cur[ C ]\n"
            " " " A /10/help A\n"
            "  box 2,3-9,6 hdr[] cur[ A2 ]\n"
            "   " " A1 /11/help A1\n"
            "   " " A2 /12/\n"
            "    box 8,6-16,8 hdr[Deep] cur[ A2x ]\n"
            "     " " A2x /13/x\n"
            " " " B /20/help B\n"
            " " " C /30/\n"
            "levels: current:nil");
  // The sample comes to 24 blocks: 1 menu, 3 submenus, 2 titles and 6 items of 3 blocks each.
  EXPECT_EQ(CheckTree(m), HeapBlocksInUse());
  PopSublevel();  // empty stack: nothing
  EXPECT_EQ(m->Levels, nullptr);
  // With the root closed there is no item to hang a submenu from.
  const std::string before = Dump(m);
  // Comparing the number of allocation calls also catches a refused call that allocates and then
  // frees again, which a block count would miss.
  const LongInt calls = HeapAllocCalls();
  SubMenu(30, 10, 0, Vertical, kDouble, kColors, "");
  MenuItem("stray", 1, 0, 1, "");
  EXPECT_EQ(Dump(m), before);
  EXPECT_EQ(HeapAllocCalls(), calls);
  EXPECT_EQ(MenuStatus(), 0);
}

TEST_F(MenuModel, ItemGoesAfterTheCurrentOneAndBarWidthComesFromTheLast) {
  Menu m = NewMenu({}, nullptr);
  SubMenu(5, 1, 0, Horizontal, kDouble, kColors, "");
  MenuItem("AAAAA", 2, 0, 1, "");
  MenuItem("BBBBB", 10, 0, 2, "");
  SubMenuDesc* s = m->Root;
  const Byte right = s->Right;
  EXPECT_EQ(right, 5 + 1 + 10 + 5);
  // Moving the current item back to A makes the next item go in between A and B, giving the keys
  // 1, 3, 2. Had C set the width, Right would be 5 + 30 + 10 + 1 = 46 instead of 21.
  s->CurrentItem = s->FirstItem;
  MenuItem("CCCCCCCCCC", 30, 0, 3, "");
  EXPECT_EQ(s->CurrentItem->Key, 3);
  EXPECT_EQ(s->Right, right);  // B is still last
  std::vector<LongInt> keys, back;
  for (ItemDesc* it = s->FirstItem; it; it = it->Next) keys.push_back(it->Key);
  for (ItemDesc* it = s->LastItem; it; it = it->Prev) back.push_back(it->Key);
  EXPECT_EQ(keys, (std::vector<LongInt>{1, 3, 2}));
  EXPECT_EQ(back, (std::vector<LongInt>{2, 3, 1}));
  CheckTree(m);
}

// One construction call of a script.
struct Step {
  const char* what;
  std::function<void()> call;
};

// The first step stores the new menu through the reference, so the caller's variable must outlive
// the script. The other steps take no menu and act on whatever the engine is building.
std::vector<Step> SampleScript(Menu& m) {
  return {
      {"NewMenu", [&] { m = NewMenu({}, nullptr); }},
      {"SubMenu root", [] { SubMenu(1, 1, 25, Horizontal, kDouble, kColors, "Bar"); }},
      {"MenuItem A", [] { MenuItem(" A ", 2, 2, 10, "help A"); }},
      {"SubMenu A", [] { SubMenu(2, 3, 25, Vertical, kDouble, kColors, ""); }},
      {"MenuItem A1", [] { MenuItem(" A1 ", 1, 2, 11, "help A1"); }},
      {"SubMenu A1", [] { SubMenu(8, 6, 25, Vertical, kDouble, kColors, "Deep"); }},
      {"MenuItem A1x", [] { MenuItem(" A1x ", 1, 2, 13, ""); }},
      {"PopSublevel", [] { PopSublevel(); }},
      {"PopSublevel", [] { PopSublevel(); }},
      {"MenuItem B", [] { MenuItem(" B ", 6, 2, 20, "help B"); }},
      {"PopSublevel", [] { PopSublevel(); }},
  };
}

TEST_F(MenuModel, FailedAllocationAtEveryCallLeavesStatusAndAConsistentTree) {
  // A clean run: how many allocations each step makes.
  Menu m = nullptr;
  std::vector<Step> script = SampleScript(m);
  std::vector<LongInt> first(script.size()), count(script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    // Allocations are numbered from 1. A step with first 5 and count 3 makes allocations 5, 6 and
    // 7, and a PopSublevel, with count 0, can never be the one that fails.
    first[i] = HeapAllocCalls() + 1;
    script[i].call();
    count[i] = HeapAllocCalls() - first[i] + 1;
  }
  ASSERT_EQ(MenuStatus(), 0);
  const LongInt total = HeapAllocCalls();
  DisposeMenu(m);

  // Replays the script once for each allocation of the clean run, with allocation k failing. The
  // heap is set up again every time so that the numbering matches the one recorded above.
  for (LongInt k = 1; k <= total; ++k) {
    InitHeap();
    InitMenuEngine();
    m = nullptr;
    script = SampleScript(m);
    HeapFailAfter(k);
    bool failed = false;
    for (std::size_t i = 0; i < script.size(); ++i) {
      const std::string before = Dump(m);
      const LongInt callsBefore = HeapAllocCalls();
      script[i].call();
      SCOPED_TRACE(testing::Message() << "allocation " << k << ", step " << i << " "
                                      << script[i].what);
      if (!failed && k >= first[i] && k < first[i] + count[i]) {
        failed = true;
        EXPECT_EQ(MenuErrorCode, 1);
        // True when the failing allocation is the last one of a SubMenu step, which is the level
        // node. By then the child already hangs from its item, so the picture does change. Step 1,
        // the root, is left out because there the menu must stay as it was.
        const bool levelNode = std::string(script[i].what).rfind("SubMenu", 0) == 0 &&
                               k == first[i] + count[i] - 1 && i != 1;
        if (!levelNode) {
          EXPECT_EQ(Dump(m), before);
        } else {
          // The child stays attached to its item but does not become current.
          EXPECT_NE(Dump(m), before);
          EXPECT_EQ(m->Current, m->Levels->Sub);
          EXPECT_NE(m->Current->CurrentItem->Child, nullptr);
          EXPECT_NE(m->Current->CurrentItem->Child, m->Current);
        }
      } else if (failed) {
        // Once the status is set, the remaining steps must return before they touch the heap, so
        // the failure that is reported stays the first one.
        EXPECT_EQ(HeapAllocCalls(), callsBefore) << "a call ran after the failure";
        EXPECT_EQ(Dump(m), before);
      }
      // Every block still allocated belongs to the tree.
      EXPECT_EQ(CheckTree(m), HeapBlocksInUse());
    }
    ASSERT_TRUE(failed);
    if (first[0] == k) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(BuildMenu, nullptr);
    }
    // The first read returns the error and clears it, the second finds nothing. The clearing is
    // also needed for the DisposeMenu below to take effect.
    EXPECT_EQ(MenuStatus(), 1);
    EXPECT_EQ(MenuStatus(), 0);
    if (m != nullptr) {
      DisposeMenu(m);
      EXPECT_EQ(HeapBlocksInUse(), 0);
    }
  }
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(MenuModel, SmallHeapsGiveStatusOneAndLoseNothing) {
  Menu m = nullptr;
  std::vector<Step> script = SampleScript(m);
  for (auto& s : script) s.call();
  ASSERT_EQ(MenuStatus(), 0);
  const std::string full = Dump(m);
  // Measured after the last level was closed, so this is the size of the finished menu alone,
  // without level nodes.
  const LongInt kept = HeapBytesInUse();
  DisposeMenu(m);
  // Level nodes come and go, so the budget that suffices lies a little above
  // what the finished menu keeps.
  bool anyFailed = false, anySucceeded = false;
  // Budgets below kept must fail. From there up to twice kept either outcome is accepted, but a
  // success has to give the full menu and a failure status 1 with nothing lost.
  for (LongInt budget = 0; budget <= 2 * kept; ++budget) {
    InitHeap(budget);
    InitMenuEngine();
    m = nullptr;
    script = SampleScript(m);
    for (auto& s : script) s.call();
    const Byte status = MenuStatus();
    if (budget < kept) {
      EXPECT_EQ(status, 1) << budget;
    }
    if (status == 0) {
      EXPECT_EQ(Dump(m), full) << budget;
      anySucceeded = true;
    } else {
      EXPECT_EQ(status, 1) << budget;
      anyFailed = true;
    }
    EXPECT_EQ(CheckTree(m), HeapBlocksInUse()) << budget;
    if (m != nullptr) DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), 0) << budget;
  }
  EXPECT_TRUE(anyFailed && anySucceeded);
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(MenuModel, FailedNewMenuDropsTheOldTarget) {
  Menu old = NewMenu({}, nullptr);
  HeapFailAfter(1);
  EXPECT_EQ(NewMenu({}, nullptr), nullptr);
  EXPECT_EQ(BuildMenu, nullptr);
  // While the status is set a NewMenu allocates nothing and keeps BuildMenu.
  BuildMenu = old;
  const LongInt calls = HeapAllocCalls();
  EXPECT_EQ(NewMenu({}, nullptr), nullptr);
  EXPECT_EQ(BuildMenu, old);
  EXPECT_EQ(HeapAllocCalls(), calls);
  EXPECT_EQ(MenuStatus(), 1);
}

TEST_F(MenuModel, SettingCallsWaitForTheStatusToBeRead) {
  struct Case {
    const char* what;
    std::function<void(Menu)> call;
  } cases[] = {
      {"SetMenuMode", [](Menu m) { SetMenuMode(m, true, true, true); }},
      {"SetMenuDelay", [](Menu m) { SetMenuDelay(m, 99); }},
      {"ResetMenu", [](Menu m) { ResetMenu(m); }},
      {"DisposeMenu", [](Menu m) { DisposeMenu(m); }},
  };
  for (const auto& c : cases) {
    Menu m = BuildSample();
    ASSERT_EQ(MenuStatus(), 0);
    // The sample leaves the bar's current item on its last entry, so a ResetMenu that ran too
    // early would show up in this text. Mode and delay are not part of it and are compared field
    // by field below.
    const std::string before = Dump(m);
    const LongInt blocks = HeapBlocksInUse();
    MenuErrorCode = 1;
    c.call(m);
    EXPECT_EQ(Dump(m), before) << c.what;
    EXPECT_FALSE(m->Root->Draw.Exploding) << c.what;
    EXPECT_EQ(m->Root->Draw.ExplodeDelay, 15) << c.what;
    EXPECT_EQ(HeapBlocksInUse(), blocks) << c.what;
    // Reading the status here lifts the block, so the DisposeMenu that follows really frees the
    // menu.
    EXPECT_EQ(MenuStatus(), 1);
    DisposeMenu(m);
  }
  EXPECT_EQ(HeapBlocksInUse(), 0);
}

// Lists a parent before its children. The menu must have a root, and the pointers stay the menu's
// own, valid until it is disposed of.
std::vector<SubMenuDesc*> AllSubs(Menu m) {
  std::vector<SubMenuDesc*> out;
  std::function<void(SubMenuDesc*)> walk = [&](SubMenuDesc* s) {
    out.push_back(s);
    for (ItemDesc* it = s->FirstItem; it; it = it->Next)
      if (it->Child) walk(it->Child);
  };
  walk(m->Root);
  return out;
}

TEST_F(MenuModel, WalksReachEverySubmenu) {
  Menu m = BuildSample();
  std::vector<SubMenuDesc*> subs = AllSubs(m);
  ASSERT_EQ(subs.size(), 3u);
  DefaultShadowMode = 0;
  SetMenuMode(m, true, true, false);
  SetMenuDelay(m, 7);
  for (SubMenuDesc* s : subs) {
    EXPECT_TRUE(s->Draw.Exploding);
    EXPECT_TRUE(s->Draw.Shadowed);
    EXPECT_FALSE(s->Draw.Noisy);
    EXPECT_EQ(s->Draw.ShadowMode, 0);
    EXPECT_EQ(s->Draw.ExplodeDelay, 7);
  }
  DefaultShadowMode = 1;
  SetMenuMode(m, false, false, true);
  for (SubMenuDesc* s : subs) {
    EXPECT_FALSE(s->Draw.Exploding);
    EXPECT_TRUE(s->Draw.Noisy);
    EXPECT_EQ(s->Draw.ShadowMode, 1);
    // Gives ResetMenu something to undo: without this line a submenu could already stand on its
    // first item.
    s->CurrentItem = s->LastItem;
  }
  ResetMenu(m);
  for (SubMenuDesc* s : subs) EXPECT_EQ(s->CurrentItem, s->FirstItem);
  EXPECT_EQ(MenuStatus(), 0);
}

TEST_F(MenuModel, FindMenuItemTakesTheFirstDepthFirst) {
  Menu m = NewMenu({}, nullptr);
  SubMenu(1, 1, 0, Horizontal, kDouble, kColors, "");
  MenuItem("p", 2, 0, 7, "");
  SubMenu(1, 3, 0, Vertical, kDouble, kColors, "");
  MenuItem("p-child", 1, 0, 7, "");  // same key below its parent
  MenuItem("q-in-child", 2, 0, 5, "");
  PopSublevel();
  MenuItem("q-root", 6, 0, 5, "");  // same key later in the root
  PopSublevel();
  struct Case { LongInt key; const char* name; } cases[] = {
      {7, "p"}, {5, "q-in-child"}, {99, nullptr}};
  for (auto c : cases) {
    // The starting value is neither nil nor a real item, so the nil expected for key 99 proves
    // that a failed search writes its result.
    ItemDesc* it = reinterpret_cast<ItemDesc*>(1);
    EXPECT_EQ(FindMenuItem(m, c.key, it), c.name != nullptr) << c.key;
    if (c.name) {
      ASSERT_NE(it, nullptr);
      EXPECT_EQ(StringFromHeap(it->Name), c.name);
    } else {
      EXPECT_EQ(it, nullptr);
    }
  }
  ItemDesc* it;
  EXPECT_FALSE(FindMenuItem(nullptr, 7, it));
}

TEST_F(MenuModel, EnableAndDisableWorkWhateverTheStatus) {
  Menu m = BuildSample();
  ItemDesc* a2x;
  ASSERT_TRUE(FindMenuItem(m, 13, a2x));
  MenuErrorCode = 1;
  DisableMenuItem(m, 13);
  EXPECT_FALSE(a2x->Selectable);
  DisableMenuItem(m, 404);  // unknown key: nothing
  EnableMenuItem(m, 13);
  EXPECT_TRUE(a2x->Selectable);
  // Exit keys can be replaced while the error is pending too, and none of these calls clears it,
  // as the final read of 1 shows.
  CharSet keys;
  keys.Add('x');
  SetMenuExitKeys(m, keys);
  EXPECT_EQ(m->ExitKeys, keys);
  EXPECT_EQ(MenuStatus(), 1);
}

TEST_F(MenuModel, DisposeFreesExactlyWhatWasBuilt) {
  Menu m = BuildSample();
  ItemDesc* a;
  ASSERT_TRUE(FindMenuItem(m, 10, a));
  // An item that does not own its strings leaves them to its owner.
  Byte* name = StringToHeap("borrowed");
  Byte* help = StringToHeap("");
  DisposeString(a->Name);
  DisposeString(a->Help);
  a->Name = name;
  a->Help = help;
  a->OwnsStrings = false;

  DisposeSubMenu(a->Child);
  EXPECT_EQ(a->Child, nullptr);
  // The item no longer owns its strings, so CheckTree leaves out the two borrowed blocks that the
  // heap still counts.
  EXPECT_EQ(CheckTree(m), HeapBlocksInUse() - 2);

  // Left open on purpose: the level stack is freed with the menu too.
  m->Current = m->Root;
  // With Current put back on the root, this hangs from the root's current item, the last entry of
  // the bar, and opens a level that is never popped.
  SubMenu(2, 3, 0, Vertical, kDouble, kColors, "again");
  MenuItem("i", 1, 0, 1, "");
  EXPECT_NE(m->Levels, nullptr);
  DisposeMenu(m);
  EXPECT_EQ(BuildMenu, nullptr);
  // Just the two borrowed strings remain, still readable, and freeing them is left to the code
  // that made them.
  EXPECT_EQ(HeapBlocksInUse(), 2);
  EXPECT_EQ(StringFromHeap(name), "borrowed");
  DisposeString(name);
  DisposeString(help);
  EXPECT_EQ(HeapBlocksInUse(), 0);
  EXPECT_EQ(HeapBadFrees(), 0);
  // A variable is needed here because DisposeSubMenu sets the pointer it is given to nil.
  SubMenuDesc* none = nullptr;
  DisposeSubMenu(none);  // nil: nothing
  DisposeMenu(nullptr);
}

}  // namespace
}  // namespace tdms
