// Interactive placement on the whole maker: Move, Drag, Resize, Item Move,
// Order and Select char driven by keys, clicks and pointer motion, checked
// on the records and on the screen.
#include "maker/placement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/dialogs.h"
#include "maker/maker_state.h"
#include "maker_fixture.h"
#include "user_screen.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {
namespace {

constexpr char kMoveHelp[] = "Use cursor keys to move. Press <Enter> or <Space> to accept";
constexpr char kResizeHelp[] = "Use cursor keys to resize. Press <Enter> or <Space> to accept";
constexpr char kItemAddHelp[] = " Add a new item to the current submenu";
constexpr char kSubmenuAddHelp[] = " Add a new submenu to the current item";
constexpr FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
constexpr MenuColors kUserColors = {0x0E, 0x2E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78};

ItemDesc* ItemNamed(SubMenuDesc* S, const std::string& name) {
  for (ItemDesc* I = S->FirstItem; I; I = I->Next)
    if (StringFromHeap(I->Name) == name) return I;
  return nullptr;
}

std::vector<std::string> Names(SubMenuDesc* S) {
  std::vector<std::string> out;
  for (ItemDesc* I = S->FirstItem; I; I = I->Next) out.push_back(StringFromHeap(I->Name));
  return out;
}

struct Rect {
  int left, top, right, bottom;
  friend bool operator==(const Rect&, const Rect&) = default;
};
Rect RectOf(const SubMenuDesc* S) { return {S->Left, S->Top, S->Right, S->Bottom}; }
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

// Moves S's rectangle (and its copies in Draw) so that its upper left
// corner lands at (left, top).
void PlaceAt(SubMenuDesc* S, int left, int top) {
  const int dx = left - S->Left, dy = top - S->Top;
  S->Left = S->Draw.Left = Byte(S->Left + dx);
  S->Right = S->Draw.Right = Byte(S->Right + dx);
  S->Top = S->Draw.Top = Byte(S->Top + dy);
  S->Bottom = S->Draw.Bottom = Byte(S->Bottom + dy);
}

class PlacementTest : public MakerTest {
 protected:
  SubMenuDesc* Root() const { return UserMenu->Root; }

  // Replaces the start-up menu's empty root by what build makes with the
  // construction calls (the root is the current level while it runs), with
  // both menus off the screen; then shows them with current() as the
  // current submenu, its ancestors open, and the command menu out of its
  // empty state.
  void BuildNow(const std::function<void()>& build,
                const std::function<SubMenuDesc*()>& current = nullptr) {
    HideMenus();
    BuildMenu = UserMenu;
    LevelNode* node = nullptr;
    ASSERT_TRUE(GetMemCheck(node, Word(sizeof(LevelNode))));
    node->Sub = UserMenu->Root;
    node->Next = nullptr;
    UserMenu->Levels = node;
    UserMenu->Current = UserMenu->Root;
    build();
    ASSERT_EQ(MenuStatus(), 0);
    while (UserMenu->Levels) PopSublevel();
    SubMenuDesc* target = current ? current() : UserMenu->Root;
    std::vector<SubMenuDesc*> path;
    ASSERT_TRUE(PathTo(UserMenu->Root, target, path));
    ClearSavedUserPath();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      LevelNode* n = nullptr;
      ASSERT_TRUE(GetMemCheck(n, Word(sizeof(LevelNode))));
      n->Sub = *it;
      n->Next = SavedUserPath;
      SavedUserPath = n;
    }
    UserMenu->Current = target;
    LeaveEmptyState();
    ShowMenus();
  }
  void Build(std::function<void()> build, std::function<SubMenuDesc*()> current = nullptr) {
    Expect([this, build, current] { BuildNow(build, current); });
  }

  static bool PathTo(SubMenuDesc* S, SubMenuDesc* target, std::vector<SubMenuDesc*>& path) {
    path.push_back(S);
    if (S == target) return true;
    for (ItemDesc* I = S->FirstItem; I; I = I->Next)
      if (I->Child && PathTo(I->Child, target, path)) return true;
    path.pop_back();
    return false;
  }

  // The root holds names one per row (vertical) or two columns apart.
  static void Items(const std::vector<std::string>& names, Byte firstPos = 1, int gap = 1) {
    int pos = firstPos;
    LongInt key = 1;
    for (const std::string& n : names) {
      MenuItem(n, Byte(pos), 1, key++, "help " + n);
      pos += gap == 1 ? 1 : int(n.size()) + gap;
    }
  }

  // The screen while the interaction waits: the command menu off it, the
  // help text in PromptColor at column 1 of the last row, the rest of that
  // row blank.
  void ExpectInteractionScreen(const char* help) {
    const std::string text = help;
    EXPECT_TRUE(HelpRowIs(text));
    EXPECT_TRUE(AttrRun(1, 25, int(text.size()), PromptColor));
    EXPECT_EQ(At(27, 6, 55), Rep(" ", 29)) << "the command bar is off the screen";
    EXPECT_EQ(At(44, 9, 58), Rep(" ", 15)) << "the Item pull-down is off the screen";
  }

  // The command menu as start-up shows it, Item pull-down open, and its
  // help line.
  void ExpectCommandMenuBack(const char* help = kItemAddHelp) {
    EXPECT_EQ(At(7, 7, 75), "║  Global             Submenu             Item                File  ║");
    EXPECT_TRUE(HelpRowIs(help));
  }

  // A double-framed box of the given width and height at (left, top). Row 1
  // (the box's help row) and row 25 (the command help row) are written over
  // by the help texts, so only the other rows are looked at.
  void ExpectBox(int left, int top, int width, int height) {
    const int bottom = top + height - 1;
    if (top > 1 && top < 25) {
      EXPECT_EQ(At(left, top, left + width - 1), "╔" + Rep("═", width - 2) + "╗")
          << "top at " << left << "," << top;
    }
    for (int r = top + 1; r < bottom; ++r) {
      if (r == 1 || r == 25) continue;
      EXPECT_EQ(At(left, r, left), "║") << "row " << r;
      EXPECT_EQ(At(left + width - 1, r, left + width - 1), "║") << "row " << r;
    }
    if (bottom > 1 && bottom < 25) {
      EXPECT_EQ(At(left, bottom, left + width - 1), "╚" + Rep("═", width - 2) + "╝");
    }
  }

  std::vector<Word> Screen() const { return host.Snapshot().cells; }

  // Ends this run and starts a fresh machine for another one in the same
  // test.
  void Restart() {
    TearDown();
    host = HeadlessHost();
    SetUp();
  }
};

// ---------------------------------------------------------------------------
// Submenu Move: the box follows the keys and stops at the screen edges.

struct MoveCase {
  const char* name;
  int left, top;  // where the two-item root starts (11 x 4 cells)
  bool shadow;
  std::vector<Word> keys;
  int wantLeft, wantTop;
};

class MoveEdges : public PlacementTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveEdges, StopsAtTheEdges) {
  const MoveCase& c = GetParam();
  Build([&] {
    Items({"Open", "Save as"});
    PlaceAt(Root(), c.left, c.top);
    Root()->Draw.Shadowed = c.shadow;
  });
  host.Key(keys::kLeft);  // Item pull-down -> Submenu pull-down
  host.Key(keys::OfChar('m'));  // Move
  for (Word k : c.keys) host.Key(k);
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{c.wantLeft, c.wantTop, c.wantLeft + 10, c.wantTop + 3}));
    ExpectBox(c.wantLeft, c.wantTop, 11, 4);
    EXPECT_EQ(Root()->Draw.Left, c.wantLeft);
    EXPECT_EQ(Root()->Draw.Top, c.wantTop);
    EXPECT_EQ(Root()->Draw.Right, c.wantLeft + 10);
    EXPECT_EQ(Root()->Draw.Bottom, c.wantTop + 3);
  });
  AbandonAndExpectExit();
}

using K = std::vector<Word>;
INSTANTIATE_TEST_SUITE_P(
    Placement, MoveEdges,
    ::testing::Values(
        MoveCase{"LeftAtColumnOne", 1, 10, false, K{keys::kLeft, keys::kLeft}, 1, 10},
        MoveCase{"RightToTheLastColumn", 68, 10, false, K{keys::kRight, keys::kRight, keys::kRight}, 70, 10},
        MoveCase{"RightWithShadowStopsTwoShort", 67, 10, true, K{keys::kRight, keys::kRight}, 68, 10},
        MoveCase{"DownToTheLastRow", 10, 20, false, K{keys::kDown, keys::kDown, keys::kDown}, 10, 22},
        MoveCase{"DownWithShadowStopsOneShort", 10, 20, true, K{keys::kDown, keys::kDown}, 10, 21},
        MoveCase{"UpAtRowOne", 10, 1, false, K{keys::kUp}, 10, 1},
        MoveCase{"HomeAtRowOneGoesLeftOnly", 10, 1, false, K{keys::kHome}, 9, 1},
        MoveCase{"HomeAtColumnOneGoesUpOnly", 1, 12, false, K{keys::kHome}, 1, 11},
        MoveCase{"PgUpAndEnd", 10, 14, false, K{keys::kPgUp, keys::kPgUp, keys::kEnd}, 11, 13},
        MoveCase{"PgDnIntoTheCorner", 69, 21, false, K{keys::kPgDn, keys::kPgDn}, 70, 22},
        MoveCase{"OtherKeysDoNothing", 10, 10, false, K{keys::OfChar('x'), 0x5200, keys::kDown}, 10, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlacementTest, MoveShowsTheHelpTextAndTheBoxAtEachStep) {
  Build([&] {
    Items({"Open", "Save as"});
    PlaceAt(Root(), 1, 10);
  });
  host.Key(keys::kLeft).Key(keys::OfChar('m'));
  Expect([&] {
    ExpectInteractionScreen(kMoveHelp);
    ExpectBox(1, 10, 11, 4);
    // The current item is drawn as current: its help on the box's help row.
    EXPECT_TRUE(HelpRowIs("help Save as", 1));
    EXPECT_TRUE(AttrRun(2, 12, 10, 0x1E));
  });
  host.Key(keys::kRight).Key(keys::kDown);
  Expect([&] {
    ExpectInteractionScreen(kMoveHelp);
    ExpectBox(2, 11, 11, 4);
    EXPECT_EQ(At(1, 10, 12), Rep(" ", 12)) << "the row the box left is blank again";
    EXPECT_EQ(At(1, 11, 1), " ");
    EXPECT_EQ(At(3, 12, 12), " Open    ║");
    EXPECT_TRUE(AttrRun(3, 13, 11, 0x1E));
  });
  host.Key(keys::kSpace);
  Expect([&] {
    ExpectCommandMenuBack(" Change the screen position of a single submenu");
    ExpectBox(2, 11, 11, 4);
    EXPECT_TRUE(HelpRowIs("help Save as", 1));
  });
  AbandonAndExpectExit();
}

// The whole screen after a move equals the screen of a menu built at the
// place where the box landed: the command menu and the help row are back
// and nothing of the old place is left.
TEST_F(PlacementTest, MovedScreenEqualsOneBuiltThere) {
  std::vector<Word> moved, built;
  Build([&] { Items({"Open", "Save as", "Close"}); });
  host.Key(keys::kLeft).Key(keys::OfChar('m'));
  for (int i = 0; i < 30; ++i) host.Key(keys::kRight);
  for (int i = 0; i < 4; ++i) host.Key(keys::kPgDn);
  host.Key(keys::kEnter);
  Expect([&] { moved = Screen(); });
  AbandonAndExpectExit();

  Restart();
  Build([&] {
    Items({"Open", "Save as", "Close"});
    PlaceAt(Root(), 35, 6);
  });
  host.Key(keys::kLeft).Key(keys::OfChar('m')).Key(keys::kEnter);
  Expect([&] { built = Screen(); });
  AbandonAndExpectExit();

  ASSERT_EQ(moved.size(), built.size());
  EXPECT_TRUE(moved == built) << "the screens differ";
}

// ---------------------------------------------------------------------------
// Submenu Drag: the descendants move with the box, each on its own.

class DragTest : public PlacementTest {
 protected:
  // Root at (left, top) with "Open" (child C1 at (20, 12) holding
  // "Recent", whose child C2 ends at the last column) and "Quit".
  void BuildTree(int left = 2, int top = 10) {
    Build([=, this] {
      PlaceAt(Root(), left, top);
      MenuItem("Open", 1, 1, 1, "");
      SubMenu(20, 12, 1, Vertical, kDouble, kUserColors, "");
      MenuItem("Recent", 1, 1, 2, "");
      SubMenu(70, 14, 1, Vertical, kDouble, kUserColors, "");
      MenuItem("Seventh", 1, 1, 3, "");
      PopSublevel();
      PopSublevel();
      MenuItem("Quit", 2, 1, 4, "");
    });
  }
  SubMenuDesc* C1() const { return UserMenu->Root->FirstItem->Child; }
  SubMenuDesc* C2() const { return C1()->FirstItem->Child; }
};

TEST_F(DragTest, ChildAtTheRightEdgeKeepsItsColumn) {
  BuildTree();
  Expect([&] {
    ASSERT_EQ(RectOf(Root()), (Rect{2, 10, 9, 13}));
    ASSERT_EQ(RectOf(C1()), (Rect{20, 12, 29, 14}));
    ASSERT_EQ(RectOf(C2()), (Rect{70, 14, 80, 16}));
  });
  host.Key(keys::Ctrl('d'));
  host.Key(keys::kPgDn).Key(keys::kRight).Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{4, 11, 11, 14}));
    EXPECT_EQ(RectOf(C1()), (Rect{22, 13, 31, 15}));
    EXPECT_EQ(RectOf(C2()), (Rect{70, 15, 80, 17})) << "down with the rest, not right";
    EXPECT_EQ(C2()->Draw.Left, 70);
    EXPECT_EQ(C2()->Draw.Top, 15);
    EXPECT_EQ(C2()->Draw.Bottom, 17);
    EXPECT_EQ(C1()->Draw.Left, 22);
    EXPECT_EQ(C1()->Draw.Right, 31);
    EXPECT_EQ(C1()->Draw.Bottom, 15);
    // The descendants are not open: nothing of them is on the screen.
    for (int r = 12; r <= 17; ++r) {
      EXPECT_EQ(At(20, r, 31), Rep(" ", 12)) << r;
      EXPECT_EQ(At(70, r, 80), Rep(" ", 11)) << r;
    }
    ExpectBox(4, 11, 8, 4);
    EXPECT_EQ(At(1, 10, 12), Rep(" ", 12)) << "the old top line is gone";
    ExpectCommandMenuBack();
  });
  AbandonAndExpectExit();
}

TEST_F(DragTest, MoveLeavesTheDescendantsWhereTheyAre) {
  BuildTree();
  host.Key(keys::kLeft).Key(keys::OfChar('m'));
  host.Key(keys::kPgDn).Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{3, 11, 10, 14}));
    EXPECT_EQ(RectOf(C1()), (Rect{20, 12, 29, 14}));
    EXPECT_EQ(RectOf(C2()), (Rect{70, 14, 80, 16}));
  });
  AbandonAndExpectExit();
}

TEST_F(DragTest, TheBoxItselfDecidesTheStep) {
  // The root at the top: Up is dropped for all, even for children that
  // could go up.
  BuildTree(10, 1);
  host.Key(keys::Ctrl('d')).Key(keys::kUp).Key(keys::kHome).Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{9, 1, 16, 4}));
    EXPECT_EQ(RectOf(C1()), (Rect{19, 12, 28, 14}));
    EXPECT_EQ(RectOf(C2()), (Rect{69, 14, 79, 16}));
  });
  AbandonAndExpectExit();
}

TEST(ShiftSubmenu, EachPartOnItsOwnForEveryDescendant) {
  ResetEngine();
  ScreenStartup();
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(5, 5, 0, Vertical, kDouble, kUserColors, "");
  MenuItem("A", 1, 1, 1, "");
  SubMenu(1, 20, 0, Vertical, kDouble, kUserColors, "");  // at the left edge
  MenuItem("B", 1, 1, 2, "");
  PopSublevel();
  MenuItem("C", 2, 1, 3, "");
  SubMenu(40, 22, 0, Vertical, kDouble, kUserColors, "");  // at the bottom
  MenuItem("D", 1, 1, 4, "");
  PopSublevel();
  PopSublevel();
  ASSERT_EQ(MenuStatus(), 0);
  SubMenuDesc* a = m->Root->FirstItem->Child;
  SubMenuDesc* c = m->Root->LastItem->Child;
  ASSERT_EQ(RectOf(a), (Rect{1, 20, 5, 22}));
  ASSERT_EQ(RectOf(c), (Rect{40, 22, 44, 24}));
  c->Draw.Shadowed = true;  // the shadow keeps row 25 free

  ShiftSubmenu(*m->Root, -1, 1, true);  // End
  EXPECT_EQ(RectOf(m->Root), (Rect{4, 6, 8, 9}));
  EXPECT_EQ(RectOf(a), (Rect{1, 21, 5, 23})) << "left edge: only down";
  EXPECT_EQ(RectOf(c), (Rect{39, 22, 43, 24})) << "shadow at the bottom: only left";
  EXPECT_EQ(c->Draw.Left, 39);
  EXPECT_EQ(c->Draw.Right, 43);

  ShiftSubmenu(*m->Root, 1, -1, false);  // PgUp, alone
  EXPECT_EQ(RectOf(m->Root), (Rect{5, 5, 9, 8}));
  EXPECT_EQ(RectOf(a), (Rect{1, 21, 5, 23}));
  DisposeMenu(m);
}

// ---------------------------------------------------------------------------
// Resize: the lower right corner moves; never below what the items need.

TEST_F(PlacementTest, ResizeKeepsTheItemsMinimumAndTheUpperLeft) {
  Build([&] {
    Items({"Open", "Save as"});
    PlaceAt(Root(), 5, 10);
  });
  Expect([&] { ASSERT_EQ(RectOf(Root()), (Rect{5, 10, 15, 13})); });
  host.Key(keys::kLeft).Key(keys::OfChar('r'));
  Expect([&] {
    ExpectInteractionScreen(kResizeHelp);
    ExpectBox(5, 10, 11, 4);
  });
  // Smaller than the names and the frame: nothing.
  host.Key(keys::kLeft).Key(keys::kUp).Key(keys::kHome);
  Expect([&] { EXPECT_EQ(RectOf(Root()), (Rect{5, 10, 15, 13})); });
  host.Key(keys::kPgDn).Key(keys::kPgDn).Key(keys::kRight);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{5, 10, 18, 15}));
    EXPECT_EQ(Root()->Draw.Right, 18);
    EXPECT_EQ(Root()->Draw.Bottom, 15);
    ExpectBox(5, 10, 14, 6);
    EXPECT_EQ(At(6, 11, 17), " Open       ");
    EXPECT_EQ(At(6, 14, 17), Rep(" ", 12));
    ExpectInteractionScreen(kResizeHelp);
  });
  // Back down: it stops at the minimum, the corner never moves.
  for (int i = 0; i < 6; ++i) host.Key(keys::kHome);
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{5, 10, 15, 13}));
    ExpectBox(5, 10, 11, 4);
    EXPECT_EQ(At(5, 14, 19), Rep(" ", 15)) << "the larger box left nothing";
    EXPECT_EQ(At(5, 15, 19), Rep(" ", 15));
    EXPECT_EQ(At(16, 10, 19), Rep(" ", 4));
    ExpectCommandMenuBack(" Change the dimensions of the submenu");
  });
  AbandonAndExpectExit();
}

TEST_F(PlacementTest, ResizeStopsAtTheScreenEdgesWithAShadow) {
  Build([&] {
    Items({"Open", "Save as"});
    PlaceAt(Root(), 60, 18);
    Root()->Draw.Shadowed = true;
  });
  host.Key(keys::kLeft).Key(keys::OfChar('r'));
  for (int i = 0; i < 12; ++i) host.Key(keys::kPgDn);
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{60, 18, 78, 24}));
    EXPECT_EQ(At(60, 24, 78), "╚" + Rep("═", 17) + "╝");
    // The shadow fills the two columns left free on the right.
    EXPECT_TRUE(AttrRun(79, 19, 80, 0x78));
    EXPECT_TRUE(AttrRun(79, 24, 80, 0x78));
  });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// Item Move and Order.

TEST_F(PlacementTest, ItemMoveStopsAtTheFirstRowAndTheScreenEdge) {
  Build([&] {
    Items({"Open", "Save", "Quit"});
    PlaceAt(Root(), 3, 18);
    Root()->CurrentItem = ItemNamed(Root(), "Save");
  });
  host.Key(keys::OfChar('m'));  // Item, Move
  Expect([&] {
    ExpectInteractionScreen(kMoveHelp);
    EXPECT_EQ(PcMouse().x / 8 + 1, 4) << "the pointer on the item's first cell";
    EXPECT_EQ(PcMouse().y / 8 + 1, 20);
  });
  host.Key(keys::kUp).Key(keys::kUp).Key(keys::kLeft).Key(keys::kRight);
  Expect([&] {
    EXPECT_EQ(ItemNamed(Root(), "Save")->Pos, 1) << "one row up, then no further";
    EXPECT_EQ(Names(Root()), (std::vector<std::string>{"Open", "Save", "Quit"}));
    // Both share the first row; the one drawn later shows.
    EXPECT_EQ(At(4, 19, 8), " Save");
    EXPECT_EQ(At(4, 20, 8), "     ");
  });
  for (int i = 0; i < 8; ++i) host.Key(keys::kDown);
  Expect([&] {
    // Pos 6 puts the item on row 24 and the bottom frame on row 25, over
    // the help text.
    EXPECT_EQ(ItemNamed(Root(), "Save")->Pos, 6);
    EXPECT_EQ(Root()->Bottom, 25);
    EXPECT_EQ(At(4, 24, 8), " Save");
    EXPECT_EQ(At(3, 25, 10), "╚══════╝");
    EXPECT_EQ(At(1, 25, 2), "Us");
  });
  host.Key(keys::kEnter);
  Expect([&] { ExpectCommandMenuBack(" Adjust the position of the current item"); });
  AbandonAndExpectExit();
}

TEST_F(PlacementTest, ItemMoveInABarAlongTheColumns) {
  Build([&] {
    SubMenuDesc* S = Root();
    S->Orientation = Horizontal;
    S->Bottom = S->Draw.Bottom = Byte(S->Top + 2);
    Items({"File", "Edit"}, 2, 2);
    S->CurrentItem = S->FirstItem;
  });
  Expect([&] { ASSERT_EQ(RectOf(Root()), (Rect{1, 2, 14, 4})); });
  host.Key(keys::OfChar('m'));
  host.Key(keys::kLeft).Key(keys::kLeft).Key(keys::kDown).Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(Root()->FirstItem->Pos, 1);
    EXPECT_EQ(At(2, 3, 6), "File ");
  });
  // Right up to the screen edge: the name must still fit.
  host.Key(keys::OfChar('m'));
  for (int i = 0; i < 80; ++i) host.Key(keys::kRight);
  host.Key(keys::kEnter);
  Expect([&] {
    // 1 + Pos + 4 + 3 - 2 <= 80
    EXPECT_EQ(Root()->FirstItem->Pos, 74);
    EXPECT_EQ(Root()->Right, 80);
    EXPECT_EQ(At(75, 3, 80), "File ║");
  });
  AbandonAndExpectExit();
}

struct OrderCase {
  const char* name;
  const char* current;
  Word key;
  std::vector<std::string> order;
  std::vector<int> pos;  // in the new order
};

class OrderEnds : public PlacementTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderEnds, ExchangesWithTheNeighbour) {
  const OrderCase& c = GetParam();
  Build([&] {
    Items({"Open", "Save", "Quit"});
    Root()->CurrentItem = ItemNamed(Root(), c.current);
  });
  host.Key(keys::Ctrl('o')).Key(c.key).Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(Names(Root()), c.order);
    std::vector<int> pos;
    for (ItemDesc* I = Root()->FirstItem; I; I = I->Next) pos.push_back(I->Pos);
    EXPECT_EQ(pos, c.pos);
    EXPECT_EQ(StringFromHeap(Root()->CurrentItem->Name), c.current);
    EXPECT_EQ(Root()->FirstItem->Prev, nullptr);
    EXPECT_EQ(Root()->LastItem->Next, nullptr);
    EXPECT_EQ(StringFromHeap(Root()->LastItem->Name), c.order.back());
    for (ItemDesc* I = Root()->FirstItem; I && I->Next; I = I->Next) EXPECT_EQ(I->Next->Prev, I);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(3, 3 + i, 6), c.order[i]);
  });
  AbandonAndExpectExit();
}

INSTANTIATE_TEST_SUITE_P(
    Placement, OrderEnds,
    ::testing::Values(
        OrderCase{"FirstUp", "Open", keys::kUp, {"Open", "Save", "Quit"}, {1, 2, 3}},
        OrderCase{"FirstDown", "Open", keys::kDown, {"Save", "Open", "Quit"}, {1, 2, 3}},
        OrderCase{"LastDown", "Quit", keys::kDown, {"Open", "Save", "Quit"}, {1, 2, 3}},
        OrderCase{"LastUp", "Quit", keys::kUp, {"Open", "Quit", "Save"}, {1, 2, 3}},
        OrderCase{"MiddleSidewaysDoesNothing", "Save", keys::kRight, {"Open", "Save", "Quit"}, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlacementTest, OrderInABarSwapsPositionsSoItemsMayOverlap) {
  Build([&] {
    SubMenuDesc* S = Root();
    S->Orientation = Horizontal;
    S->Bottom = S->Draw.Bottom = Byte(S->Top + 2);
    MenuItem("A", 2, 1, 1, "");
    MenuItem("Longer", 5, 1, 2, "");
    S->CurrentItem = S->FirstItem;
  });
  host.Key(keys::Ctrl('o')).Key(keys::kDown).Key(keys::kRight).Key(keys::kRight).Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(Names(Root()), (std::vector<std::string>{"Longer", "A"}));
    EXPECT_EQ(Root()->FirstItem->Pos, 2);
    EXPECT_EQ(Root()->LastItem->Pos, 5);
    // "Longer" from column 3, "A" drawn over its fourth letter.
    EXPECT_EQ(At(1, 3, 9), "║ LonAer ");
    EXPECT_EQ(Root()->CurrentItem, Root()->LastItem);
  });
  AbandonAndExpectExit();
}

TEST_F(PlacementTest, OrderWithOneItemDoesNothingButCountsAsChanged) {
  Build([&] { Items({"Only"}); });
  Expect([&] { EXPECT_TRUE(MenuWritten); });
  host.Key(keys::Ctrl('o'));
  Expect([&] {
    // No interaction: the command menu is back at once.
    EXPECT_FALSE(MenuWritten);
    ExpectCommandMenuBack();
  });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// Select char.

TEST_F(PlacementTest, SelectCharReachesZeroAndStopsAtTheLastCharacter) {
  Build([&] {
    Items({"Open", "Save as"});
    PlaceAt(Root(), 5, 10);
  });
  host.Key(keys::OfChar('s'));
  Expect([&] {
    ExpectInteractionScreen(kMoveHelp);
    // The item in the normal style, its selection character highlighted,
    // the cursor on it.
    EXPECT_EQ(At(6, 12, 14), " Save as ");
    EXPECT_EQ(host.AttrAt(7, 12), 0x0B);
    EXPECT_TRUE(AttrRun(8, 12, 14, 0x03));
    EXPECT_EQ(host.CursorCol(), 7);
    EXPECT_EQ(host.CursorRow(), 12);
  });
  host.Key(keys::kLeft);
  Expect([&] {
    EXPECT_EQ(ItemNamed(Root(), "Save as")->SelectPos, 0);
    EXPECT_TRUE(AttrRun(6, 12, 14, 0x03)) << "no highlighted character";
    EXPECT_EQ(host.CursorCol(), 6);
  });
  host.Key(keys::kLeft);
  Expect([&] { EXPECT_EQ(ItemNamed(Root(), "Save as")->SelectPos, 0); });
  for (int i = 0; i < 10; ++i) host.Key(keys::kPgDn);  // only the column counts
  Expect([&] {
    EXPECT_EQ(ItemNamed(Root(), "Save as")->SelectPos, 7);
    EXPECT_EQ(host.AttrAt(13, 12), 0x0B);
    EXPECT_EQ(host.CursorCol(), 13);
  });
  host.Key(keys::kUp).Key(keys::kLeft).Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(ItemNamed(Root(), "Save as")->SelectPos, 6);
    EXPECT_EQ(Root()->CurrentItem, ItemNamed(Root(), "Save as"));
    EXPECT_TRUE(AttrRun(6, 12, 14, 0x1E)) << "current again";
    ExpectCommandMenuBack(" Change the selection character for the current item");
  });
  AbandonAndExpectExit();
}

TEST_F(PlacementTest, SelectCharInABarAndUnframed) {
  Build([&] {
    SubMenuDesc* S = Root();
    for (Byte& b : S->Frame) b = 0xFF;
    S->NoFrame = true;
    S->Draw.Framed = false;
    S->Orientation = Horizontal;
    S->Right = S->Draw.Right = 0;
    S->Bottom = S->Draw.Bottom = S->Top;
    MenuItem("File", 1, 2, 1, "");
    PlaceAt(S, 1, 2);
  });
  host.Key(keys::OfChar('s'));
  Expect([&] { EXPECT_EQ(host.CursorCol(), 2); });
  host.Key(keys::kLeft);
  Expect([&] { EXPECT_EQ(host.CursorCol(), 1); });
  // At position 0 the cursor would stand left of column 1: it stays.
  host.Key(keys::kLeft).Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(Root()->FirstItem->SelectPos, 0); });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// Ending: Esc keeps the changes; the menu counts as changed with no step.

TEST_F(PlacementTest, EscKeepsTheChanges) {
  Build([&] { Items({"Open"}); });
  host.Key(keys::Ctrl('d')).Key(keys::kRight).Key(keys::kDown).Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{2, 3, 9, 5}));
    ExpectBox(2, 3, 8, 3);
    ExpectCommandMenuBack();
  });
  AbandonAndExpectExit();
}

TEST_F(PlacementTest, EveryCommandCountsAsChangeEvenWithoutAStep) {
  struct Case {
    std::vector<Word> keys;
  };
  const Case cases[] = {
      {{keys::Ctrl('d')}},                     // Drag
      {{keys::kLeft, keys::OfChar('m')}},      // Move
      {{keys::kLeft, keys::OfChar('r')}},      // Resize
      {{keys::Ctrl('a')}},                     // Item Move
      {{keys::Ctrl('o')}},                     // Order
      {{keys::OfChar('s')}},                   // Select char
  };
  for (const Case& c : cases) {
    Build([&] {
      Items({"Open", "Save"});
      Root()->Draw.Exploding = true;
    });
    Expect([&] { ASSERT_TRUE(MenuWritten); });
    Expect([&] { Root()->Draw.ExplodeDelay = 25; });
    for (Word k : c.keys) host.Key(k);
    host.Key(keys::kEsc);
    Expect([&] {
      EXPECT_FALSE(MenuWritten);
      EXPECT_EQ(RectOf(Root()), (Rect{1, 2, 8, 5}));
      EXPECT_EQ(Root()->Draw.ExplodeDelay, 25) << "the delay comes back";
      EXPECT_EQ(Names(Root()), (std::vector<std::string>{"Open", "Save"}));
    });
    AbandonAndExpectExit();
    Restart();
  }
}

TEST_F(PlacementTest, TheBoxRedrawsWithoutItsExplosion) {
  Build([&] {
    Items({"Open"});
    Root()->Draw.Exploding = true;
  });
  Expect([&] { Root()->Draw.ExplodeDelay = 40; });
  std::int64_t before = 0;
  host.Key(keys::Ctrl('d'));
  Expect([&] {
    before = host.NowMs();
    EXPECT_EQ(Root()->Draw.ExplodeDelay, 0);
  });
  host.Key(keys::kRight).Key(keys::kRight);
  Expect([&] { EXPECT_EQ(host.NowMs(), before) << "no stage paused"; });
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(Root()->Draw.ExplodeDelay, 40); });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// The mouse: clicks end, motion steps like the direction keys.

TEST_F(PlacementTest, LeftClickEndsLikeEnterRightClickLikeEsc) {
  Build([&] {
    Items({"Open"});
    PlaceAt(Root(), 10, 10);
  });
  host.Key(keys::Ctrl('d')).Key(keys::kRight);
  host.Click(kLeftButton, 50, 20);  // far away: no step
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{11, 10, 18, 12}));
    ExpectCommandMenuBack();
  });
  host.Key(keys::Ctrl('d')).Key(keys::kDown);
  host.Click(kRightButton, 5, 5);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{11, 11, 18, 13}));
    ExpectCommandMenuBack();
  });
  // Both buttons together count for nothing.
  host.Key(keys::Ctrl('d'));
  host.MousePress(kLeftButton, 11, 11).MousePress(kRightButton, 11, 11);
  host.MouseRelease(kLeftButton, 11, 11).MouseRelease(kRightButton, 11, 11);
  Expect([&] {
    ExpectInteractionScreen(kMoveHelp);
    EXPECT_EQ(RectOf(Root()), (Rect{11, 11, 18, 13}));
  });
  host.Key(keys::kEnter);
  AbandonAndExpectExit();
}

TEST_F(PlacementTest, ThePointerSitsOnTheCornerAndComesBackAfterwards) {
  Build([&] {
    Items({"Open", "Save as"});
    PlaceAt(Root(), 10, 10);
  });
  host.MouseMove(60, 3);
  host.Key(keys::Ctrl('d'));
  Expect([&] {
    const PcMouseState& m = PcMouse();
    EXPECT_EQ(m.x / 8 + 1, 10);
    EXPECT_EQ(m.y / 8 + 1, 10);
    EXPECT_EQ(m.mickeyX, 16) << "slowed while the read waits";
    EXPECT_EQ(m.mickeyY, 32);
  });
  host.Key(keys::kRight);
  Expect([&] { EXPECT_EQ(PcMouse().x / 8 + 1, 11); });
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(PcMouse().x / 8 + 1, 60);
    EXPECT_EQ(PcMouse().y / 8 + 1, 3);
    EXPECT_EQ(PcMouse().mickeyX, 8);
    EXPECT_EQ(PcMouse().mickeyY, 16);
  });
  host.Key(keys::kLeft).Key(keys::OfChar('r'));
  Expect([&] {
    EXPECT_EQ(PcMouse().x / 8 + 1, 21) << "Resize: the lower right corner";
    EXPECT_EQ(PcMouse().y / 8 + 1, 13);
  });
  host.Key(keys::kEnter);
  AbandonAndExpectExit();
}

struct MotionCase {
  int dx, dy;          // pointer motion from the box's corner, in cells
  int stepX, stepY;    // the step it stands for
};

class MotionSteps : public PlacementTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(MotionSteps, OneCellTowardThePointer) {
  const MotionCase& c = GetParam();
  Build([&] {
    Items({"Open"});
    PlaceAt(Root(), 30, 10);
  });
  host.Key(keys::Ctrl('d'));
  host.MouseMove(30 + c.dx, 10 + c.dy);
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(Root()->Left, 30 + c.stepX) << c.dx << "," << c.dy;
    EXPECT_EQ(Root()->Top, 10 + c.stepY) << c.dx << "," << c.dy;
  });
  AbandonAndExpectExit();
}

INSTANTIATE_TEST_SUITE_P(
    Placement, MotionSteps,
    ::testing::Values(MotionCase{5, 0, 1, 0}, MotionCase{5, 2, 1, 0}, MotionCase{-7, 3, -1, 0},
                      MotionCase{0, -4, 0, -1}, MotionCase{2, 5, 0, 1}, MotionCase{-1, -3, 0, -1},
                      MotionCase{2, 1, 1, 1},     // PgDn: |DX| = 2·|DY|
                      MotionCase{-2, -1, -1, -1}, // Home
                      MotionCase{3, -2, 1, -1},   // PgUp
                      MotionCase{-4, 3, -1, 1},   // End
                      MotionCase{1, 2, 1, 1}, MotionCase{-1, 1, -1, 1}));

TEST_F(PlacementTest, MotionStepsOneCellPerReport) {
  Build([&] {
    Items({"Open"});
    PlaceAt(Root(), 30, 10);
  });
  host.Key(keys::Ctrl('d'));
  // Each report counts from the corner, where the pointer was put back.
  host.MouseMove(40, 10).MouseMove(41, 10).MouseMove(42, 10);
  Expect([&] {
    EXPECT_EQ(Root()->Left, 33);
    ExpectBox(33, 10, 8, 3);
    EXPECT_EQ(At(30, 10, 32), "   ");
  });
  host.Key(keys::kEnter);
  AbandonAndExpectExit();
}

TEST_F(PlacementTest, DragWithTheButtonHeldThenDrop) {
  Build([&] {
    Items({"Open"});
    PlaceAt(Root(), 30, 10);
  });
  host.Key(keys::Ctrl('d'));
  host.MousePress(kLeftButton, 33, 11);  // grab the box inside: no step
  Expect([&] { EXPECT_EQ(Root()->Left, 30); });
  host.MouseMove(34, 11);  // moved with the button down: toward the pointer
  Expect([&] {
    EXPECT_EQ(Root()->Left, 31);
    EXPECT_EQ(Root()->Top, 10);
    ExpectInteractionScreen(kMoveHelp);
  });
  host.MouseMove(35, 20);
  Expect([&] {
    EXPECT_EQ(Root()->Left, 31);
    EXPECT_EQ(Root()->Top, 11);
  });
  host.MouseRelease(kLeftButton, 35, 20);  // the drop ends it like Enter
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{31, 11, 38, 13}));
    ExpectCommandMenuBack();
  });
  AbandonAndExpectExit();
}

TEST_F(PlacementTest, MotionMovesItemsAndSelectionCharacters) {
  Build([&] {
    Items({"Open", "Save as", "Quit"});
    Root()->CurrentItem = Root()->FirstItem;
  });
  host.Key(keys::Ctrl('o'));
  host.MouseMove(2, 9);  // below the item's first cell (2, 3)
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(Names(Root()), (std::vector<std::string>{"Save as", "Open", "Quit"})); });
  host.Key(keys::OfChar('s'));
  host.MouseMove(20, 4);  // right of the selection character
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(ItemNamed(Root(), "Open")->SelectPos, 2); });
  AbandonAndExpectExit();
}

// A menu made by keys (Item Add twice), dragged by keys and by motion
// reports: the whole screen while the interaction waits holds nothing but
// the user's box where it landed and the two help rows.
TEST_F(PlacementTest, WholeScreenOfADragOnAMenuMadeByKeys) {
  host.Key(keys::Ctrl('i')).TypeText("Open").Key(keys::kEnter).TypeText("Opens").Key(keys::kEnter);
  host.Key(keys::Ctrl('i')).TypeText("Save as").Key(keys::kEnter).TypeText("Saves").Key(keys::kEnter);
  host.Key(keys::Ctrl('d')).Key(keys::kRight).Key(keys::kRight).Key(keys::kRight);
  host.MouseMove(4, 12).MouseMove(4, 14);  // each below the corner: Down
  ScreenPicture box;
  box.HelpRow(1, "Saves", 0x0E)
      .Box(4, 4, 14, 7, kDoubleGlyphs, 0x0E, 0x03)
      .Put(5, 5, " Open    ", 0x03)
      .Put(6, 5, "O", 0x0B)
      .Put(5, 6, " Save as ", 0x1E);
  Expect([&] {
    EXPECT_EQ(RectOf(Root()), (Rect{4, 4, 14, 7}));
    ScreenPicture during = box;
    during.Put(1, 25, kMoveHelp, 0x0E);
    during.ExpectOn(host, {});
  });
  host.Key(keys::kEnter);
  Expect([&] {
    ScreenPicture after = box;
    after.HelpRow(25, kItemAddHelp, 0x0E);
    after.ExpectOn(host, kBarAndItemPullDown);
    ExpectCommandMenuBack();
  });
  AbandonAndExpectExit();
}

// Without a mouse the keys alone drive it, and Space ends it.
class PlacementNoMouseTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    PcSetMouseInstalled(false);
  }
};

TEST_F(PlacementNoMouseTest, KeysAlone) {
  Build([&] { Items({"Open"}); });
  host.Key(keys::Ctrl('d')).Key(keys::kPgDn).Key(keys::kPgDn).Key(keys::kSpace);
  Expect([&] {
    EXPECT_FALSE(MouseFound);
    EXPECT_EQ(RectOf(Root()), (Rect{3, 4, 10, 6}));
    ExpectCommandMenuBack();
  });
  AbandonAndExpectExit();
}

}  // namespace
}  // namespace tdms
