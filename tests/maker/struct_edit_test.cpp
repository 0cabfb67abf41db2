/*
 * Checks how the menu maker changes the user's menu: items added, edited and removed, and submenus
 * added, titled and killed. The first half calls AddSubmenu, NextFreeKey, FirstNonBlank and
 * RecalcLayout directly; the second half drives the editor by scripted keys and compares both the
 * menu records and the screen cells. The code under test works on globals, chiefly UserMenu,
 * BuildMenu, EditorSettings, MenuEmpty and MenuWritten, so a test has to put them into the right
 * state before it builds, adds or pops a level by hand. The last part repeats each edit with a
 * different heap allocation failing until the edit no longer reaches the failing one.
 */
#include "maker/struct_edit.h"

#include <gtest/gtest.h>

#include "engine/menu_model.h"
#include "maker/dialogs.h"
#include "maker/maker_main.h"
#include "maker/maker_state.h"
#include "maker_state_fixture.h"
#include "user_screen.h"
#include "util/strings.h"
#include "util/heap.h"
#include "platform/headless_host.h"
#include "platform/terminal_keys.h"

#include <functional>
#include <string>
#include <vector>

namespace tdms {
namespace {

// As a frame setting these six values give a submenu without a border, so an empty one takes up a
// single cell, not the 4 by 2 cells of an empty framed box.
constexpr FrameArray kNoFrame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The user's menu with a root built by AddSubmenu and, optionally, items.
class AddSubmenuTest : public ::testing::Test {
 protected:
  // EditorSettings is global and several tests change it, so it is put back to its start values
  // here; otherwise a test's result would depend on which one ran before it.
  void SetUp() override {
    StartLayers(PcMachine::kVga);
    EditorSettings = kEditorSettingsStart;
    UserMenu = NewMenu(UserExitKeys(), nullptr);
    ASSERT_NE(UserMenu, nullptr);
  }
  void TearDown() override {
    MenuStatus();
    DisposeMenu(UserMenu);
    UserMenu = nullptr;
    // With this count each test of the fixture is also a leak test, so a test that makes a second
    // menu has to dispose of it before it ends.
    EXPECT_EQ(HeapBlocksInUse(), 0);
  }
};

// Every setting changed here differs from what the test could get by leaving a field alone, and
// each is looked up again in the new record. The box is inclusive at both ends: Left 1 and four
// columns give Right 4, Top 4 and two rows give Bottom 5.
TEST_F(AddSubmenuTest, FirstSubmenuIsTheRootAtRootRow) {
  EditorSettings.RootRow = 4;
  EditorSettings.Explode = true;
  EditorSettings.Shadow = true;
  EditorSettings.ShadowMode = 0;
  EditorSettings.Delay = 33;
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  SubMenuDesc* s = UserMenu->Root;
  ASSERT_NE(s, nullptr);
  // Adding a submenu also opens it: it becomes Current and gets the first node of the Levels list.
  // Later calls hang their child on the current item of Current, so the two have to move together.
  EXPECT_EQ(UserMenu->Current, s);
  ASSERT_NE(UserMenu->Levels, nullptr);
  EXPECT_EQ(UserMenu->Levels->Sub, s);
  EXPECT_EQ(s->Left, 1);
  EXPECT_EQ(s->Top, 4);
  EXPECT_EQ(s->Right, 4);   // an empty framed box: 4 columns
  EXPECT_EQ(s->Bottom, 5);  // and 2 rows
  EXPECT_EQ(s->HelpRow, 1);
  EXPECT_EQ(s->Frame, kEditorSettingsStart.Frame);
  EXPECT_EQ(s->Colors, kEditorSettingsStart.Colors);
  EXPECT_EQ(s->Header, nullptr);
  EXPECT_TRUE(s->Draw.Exploding);
  EXPECT_TRUE(s->Draw.Shadowed);
  EXPECT_EQ(s->Draw.ShadowMode, 0);
  EXPECT_EQ(s->Draw.ExplodeDelay, 33);
  // The drawing record keeps its own copy of the lower right corner. Whatever changes the size of
  // a box has to write both, or the box is drawn in its old size.
  EXPECT_EQ(s->Draw.Right, s->Right);
  EXPECT_EQ(s->Draw.Bottom, s->Bottom);
}

TEST_F(AddSubmenuTest, AddsToTheUsersMenuAfterAnotherMenuWasMade) {
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  // MenuItem takes no menu argument and builds into BuildMenu, so that has to be the user's menu
  // before the item is made.
  BuildMenu = UserMenu;
  MenuItem("One", 1, 1, 1, "");
  Menu other = NewMenu(CharSet{}, nullptr);  // a helper menu or a library read
  ASSERT_NE(other, nullptr);
  // Making any menu turns BuildMenu to it. This is the state that matters here: AddSubmenu must
  // still pick UserMenu, and the helper menu must end without a root.
  ASSERT_EQ(BuildMenu, other);
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  ASSERT_NE(UserMenu->Root->FirstItem, nullptr);
  SubMenuDesc* child = UserMenu->Root->FirstItem->Child;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(UserMenu->Current, child);
  EXPECT_EQ(other->Root, nullptr);
  DisposeMenu(other);
}

// With no frame and no items the computed size would be zero columns by zero rows, which would put
// Right before Left. The smallest box is therefore one cell, with Right equal to Left and Bottom
// equal to Top.
TEST_F(AddSubmenuTest, UnframedEmptyRootIsAtLeastOneCell) {
  EditorSettings.Frame = kNoFrame;
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  SubMenuDesc* s = UserMenu->Root;
  EXPECT_EQ(s->Right, s->Left);
  EXPECT_EQ(s->Bottom, s->Top);
  EXPECT_EQ(s->Draw.Right, s->Left);
  EXPECT_EQ(s->Draw.Bottom, s->Top);
}

// Placement of a child beside the current item of the current submenu.
struct PlaceCase {
  const char* name;
  MenuOrientation parentOrientation;
  // Upper left corner of the parent. Its size follows from the items, so the corner and the item
  // count together decide where the current item stands.
  Byte parentLeft, parentTop;
  int itemCount;       // items of four letters, current on the last
  // Applies to the child alone: the parent is built with the standard frame before the setting is
  // changed.
  bool noFrameDefault;
  Byte left, top;      // where the child lands
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// in place of the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class AddSubmenuPlacement : public AddSubmenuTest,
                            public ::testing::WithParamInterface<PlaceCase> {};

// Under a vertical parent the child starts at the middle column and one row below the item: box
// 10..17 gives (10 + 17) / 2 = 13, and item 3 of a box at row 5 stands in row 8, so the child's
// top is 9. Under a bar it starts at the item's column and on the bar's bottom line: 5 + 8 = 13
// and 3 + 2 = 5. Column and row are then limited to 75 and 19.
TEST_P(AddSubmenuPlacement, LandsBesideTheCurrentItem) {
  const PlaceCase& c = GetParam();
  SubMenu(c.parentLeft, c.parentTop, 1, c.parentOrientation, kEditorSettingsStart.Frame,
          kEditorSettingsStart.Colors, "");
  // Bar positions are 2, 8, 14 and 20: one column for the frame, one blank, then four letters and
  // two blanks for each item. In a vertical box Pos is simply the row number inside the frame,
  // from 1.
  for (int i = 0; i < c.itemCount; ++i)
    MenuItem("Item", Byte(c.parentOrientation == Horizontal ? 2 + 6 * i : 1 + i), 1,
             100 + i, "");
  ASSERT_EQ(MenuStatus(), 0);
  // The parent has to be remembered before the call, because AddSubmenu makes the child the
  // current submenu.
  SubMenuDesc* parent = UserMenu->Current;
  if (c.noFrameDefault) EditorSettings.Frame = kNoFrame;
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  SubMenuDesc* child = UserMenu->Current;
  EXPECT_EQ(parent->CurrentItem->Child, child);
  EXPECT_EQ(child->Left, c.left);
  EXPECT_EQ(child->Top, c.top);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddSubmenuPlacement,
    ::testing::Values(
        // Vertical box 10..17 wide: the middle column, the row below the item.
        PlaceCase{"BelowItemOfBox", Vertical, 10, 5, 3, false, 13, 9},
        // Bar at row 3: under the item's column, on the bar's bottom line.
        PlaceCase{"UnderItemOfBar", Horizontal, 5, 3, 2, false, 13, 5},
        PlaceCase{"UnframedOnTheParent", Vertical, 10, 5, 3, true, 10, 5},
        // Near the bottom of a 25-row screen the box moves up to row 19.
        PlaceCase{"MovedUpToRow19", Vertical, 10, 15, 8, false, 13, 19},
        // Near the right edge it moves left to column 75.
        PlaceCase{"MovedLeftToColumn75", Horizontal, 60, 3, 4, false, 75, 5}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

// Runs f on the headless host; every message it shows is read off the help
// row and answered with Esc.
std::vector<std::string> MessagesOf(const std::function<void()>& f) {
  // The host is local, so each call starts with an empty script. The wait handler first lets any
  // scripted keys run out, and only then takes a wait as a message that needs an answer; without
  // its Esc the run would not get past the message.
  HeadlessHost host;
  std::vector<std::string> seen;
  host.onWait = [&](HeadlessHost& h) {
    if (!h.ScriptEmpty()) return;
    seen.push_back(h.Row(25));
    h.Key(keys::kEsc);
  };
  RunHeadless(host, f);
  // Row 25 comes with its padding, so trailing blanks are cut before the comparison. For a row of
  // nothing but blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole string is
  // erased.
  for (std::string& row : seen) row.erase(row.find_last_not_of(' ') + 1);
  return seen;
}

// Walks one menu through the states in which AddSubmenu has to refuse. Note that an ASSERT inside
// a lambda only leaves that lambda, not the test, so the checks after each call must stand by
// themselves.
TEST_F(AddSubmenuTest, RefusalsShowTheirWordsAndLeaveTheTreeAlone) {
  EXPECT_EQ(MessagesOf([] { ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded); }),
            std::vector<std::string>{});
  // An empty current submenu has no item to hang a child on.
  EXPECT_EQ(MessagesOf([] { EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuNoItem); }),
            std::vector<std::string>{"No items on current submenu. Press <Esc> to continue"});
  EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
  EXPECT_EQ(UserMenu->Current, UserMenu->Root);
  MenuItem("One", 1, 1, 1, "");
  // The result is thrown away here; MessagesOf serves only to give AddSubmenu a host to run on.
  MessagesOf([] { ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded); });
  SubMenuDesc* child = UserMenu->Current;
  // The successful add left the child as the current submenu. Going back to the root makes the
  // item that already has a child the current one, which is the case the next call needs.
  PopSublevel();
  EXPECT_EQ(MessagesOf([] {
              EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAlreadyAttached);
            }),
            std::vector<std::string>{"Submenu already attached. Press <Esc> to continue"});
  EXPECT_EQ(UserMenu->Root->CurrentItem->Child, child);
  EXPECT_EQ(UserMenu->Current, UserMenu->Root);
}

// Out of memory at the submenu record and at its level node: the tree is as
// it was (no child left hanging without a level), the message is shown and
// nothing leaks.
TEST_F(AddSubmenuTest, NoMemoryAtEachAllocationLeavesTheTreeAsItWas) {
  MessagesOf([] { ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded); });
  MenuItem("One", 1, 1, 1, "");
  ASSERT_EQ(MenuStatus(), 0);
  // Taken after the item is built, so that the counts below compare like with like: a refused add
  // must give back exactly what it took.
  const LongInt blocks = HeapBlocksInUse();
  // With 1 the first allocation of the add fails and there is nothing to undo. With 2 the submenu
  // record already exists when the level node fails, so the record has to be freed and must not
  // stay linked as the item's child.
  for (LongInt n : {1, 2}) {
    HeapFailAfter(n);
    EXPECT_EQ(MessagesOf([] {
                EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuNoMemory);
              }),
              std::vector<std::string>{"Unable to add submenu. Press <Esc> to continue"})
        << n;
    // Zero switches the forced failure off again, so that the rest of the round runs on a normal
    // heap.
    HeapFailAfter(0);
    EXPECT_EQ(MenuStatus(), 0);
    EXPECT_EQ(UserMenu->Root->FirstItem->Child, nullptr) << n;
    EXPECT_EQ(UserMenu->Current, UserMenu->Root) << n;
    // Only the root's own level may be open. A second node here would make a later pop act on a
    // submenu that is not in the tree.
    EXPECT_EQ(UserMenu->Levels->Next, nullptr) << n;
    EXPECT_EQ(HeapBlocksInUse(), blocks) << n;
  }
  // A third allocation is not needed: the add goes through.
  HeapFailAfter(3);
  MessagesOf([] { EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded); });
  HeapFailAfter(0);
  EXPECT_NE(UserMenu->Root->FirstItem->Child, nullptr);
}

// The same failure as above, but with no parent to return to: Root has to stay null rather than
// point to a half-made submenu, and no error status may be left behind for the next menu call.
TEST_F(AddSubmenuTest, NoMemoryForTheRoot) {
  HeapFailAfter(1);
  MessagesOf([] { EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuNoMemory); });
  EXPECT_EQ(UserMenu->Root, nullptr);
  EXPECT_EQ(MenuStatus(), 0);
}

// Stands outside the fixture because the fixture always makes a menu, and this case is about
// UserMenu being null. It therefore has to start the layers itself.
TEST(AddSubmenuNoMenu, WithoutAUsersMenuNothingHappens) {
  StartLayers(PcMachine::kVga);
  UserMenu = nullptr;
  EXPECT_EQ(MessagesOf([] { EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuNoMenu); }),
            std::vector<std::string>{"Create new menu first. Press <Esc> to continue"});
}

// ---------------------------------------------------------------------------
// Keys, selection characters and the layout rule on records.

TEST_F(AddSubmenuTest, NextFreeKeyCountsLow16BitsAndGivesZeroWhenAllAreTaken) {
  // NextFreeKey gives 1 for a menu that has a root but no item, so the root is made first.
  MessagesOf([] { AddSubmenu(); });
  EXPECT_EQ(NextFreeKey(UserMenu), 1);  // no item yet
  BuildMenu = UserMenu;
  MenuItem("a", 1, 1, 1, "");
  MenuItem("b", 2, 1, 2 + 65536, "");  // low 16 bits 2
  MenuItem("c", 3, 1, -1, "");         // FFFFh: outside 1..1000
  MenuItem("d", 4, 1, 1001, "");
  MessagesOf([] { AddSubmenu(); });      // under "d": keys below count too
  MenuItem("e", 1, 1, 3, "");
  ASSERT_EQ(MenuStatus(), 0);
  // Keys in use after the low 16 bits are taken are 1, 2 (from 65538), 65535, 1001 and, in the
  // child submenu, 3. Within 1..1000 that leaves 4 as the lowest free one.
  EXPECT_EQ(NextFreeKey(UserMenu), 4);
  // Fills the rest of the range, 4 to 1000, so that no candidate is left. The Byte cast lets the
  // positions wrap, 256 becoming 0, which does not matter because only keys are looked at here.
  for (LongInt k = 4; k <= 1000; ++k) MenuItem("k", Byte(k), 1, k, "");
  ASSERT_EQ(MenuStatus(), 0);
  EXPECT_EQ(NextFreeKey(UserMenu), 0);
}

// Positions count from 1, and text with nothing above a blank gives 1 as well, so the result can
// always serve as a SelectPos. Control characters count as blanks: in the fifth text two of them
// and a space are skipped, which leaves x at 4.
TEST(FirstNonBlank, FirstCharacterAboveABlank) {
  struct Case {
    std::string text;
    Byte pos;
  } cases[] = {{"", 1}, {"   ", 1}, {"File", 1}, {"  Go", 3}, {"\x01\x1F x", 4},
               {std::string(200, ' ') + "z", 201}};
  for (const Case& c : cases) EXPECT_EQ(FirstNonBlank(c.text), c.pos) << c.text;
}

// A submenu record with items of the given name lengths at the given places.
struct LayoutBox {
  // The record points into the two vectors of the same object. A copied LayoutBox would still
  // point at the items of the one it was copied from, so the boxes are built in place and passed
  // by reference.
  SubMenuDesc s{};
  std::vector<ItemDesc> items;
  // Names in the form the item records use: the first byte is the length and the characters
  // follow, with no terminator. A name of 9 therefore takes 10 bytes.
  std::vector<std::vector<Byte>> names;
  LayoutBox(MenuOrientation o, bool framed, Byte left, Byte top,
            std::vector<std::pair<Byte, Byte>> posAndLength) {
    s.Orientation = o;
    s.NoFrame = !framed;
    s.Left = left;
    s.Top = top;
    // The box starts as a single cell, so whatever size RecalcLayout reports comes from the items
    // and the frame alone.
    s.Right = left;
    s.Bottom = top;
    // Both vectors get their full size before any address is taken. Growing them inside the loop
    // could move their elements and leave Prev, Next and Name pointing at freed memory.
    items.resize(posAndLength.size());
    names.resize(posAndLength.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      names[i].assign(std::size_t(posAndLength[i].second) + 1, 'n');
      names[i][0] = posAndLength[i].second;
      items[i].Pos = posAndLength[i].first;
      items[i].Name = names[i].data();
      items[i].Prev = i ? &items[i - 1] : nullptr;
      items[i].Next = i + 1 < items.size() ? &items[i + 1] : nullptr;
    }
    s.FirstItem = items.empty() ? nullptr : &items.front();
    s.LastItem = items.empty() ? nullptr : &items.back();
  }
};

// A box needs its longest name plus four columns when framed: 8 + 9 + 4 - 1 = 20, and three items
// plus two frame rows reach 8 + 5 - 1 = 12. A bar is measured from its last item's place: 8 + 8 +
// 4 + 1 = 21. The sizes are inclusive corners, not widths.
TEST(RecalcLayout, GrowsToHoldEveryItemAndNeverShrinks) {
  struct Case {
    const char* name;
    MenuOrientation o;
    // With replace set the old positions are discarded and numbered afresh; without it each Pos
    // stays and only the corners are worked out.
    bool framed, replace;
    std::vector<std::pair<Byte, Byte>> items;
    Byte right, bottom;
    std::vector<Byte> pos;
  } cases[] = {
      // Frame, blank, name, blank, frame; one frame row above and below.
      {"box", Vertical, true, false, {{1, 9}, {2, 9}, {3, 8}}, 20, 12, {1, 2, 3}},
      {"box re-placed", Vertical, true, true, {{4, 3}, {9, 5}}, 16, 11, {1, 2}},
      // Without a frame the names fill the box exactly.
      {"unframed box", Vertical, false, true, {{5, 6}, {7, 2}, {1, 4}}, 13, 10, {1, 2, 3}},
      {"bar", Horizontal, true, false, {{2, 4}, {8, 4}}, 21, 10, {2, 8}},
      // Re-placed two columns apart from FW + 1.
      {"bar re-placed", Horizontal, true, true, {{30, 4}, {40, 6}}, 23, 10, {2, 8}},
      {"unframed bar", Horizontal, false, true, {{30, 4}, {40, 6}}, 19, 8, {1, 7}},
      // Byte arithmetic: a name reaching past column 255 wraps to 5, so
      // the empty box's width stands.
      {"wraps", Vertical, true, false, {{1, 250}}, 11, 10, {1}},
  };
  for (const Case& c : cases) {
    LayoutBox b(c.o, c.framed, 8, 8, c.items);
    RecalcLayout(b.s, c.replace);
    EXPECT_EQ(b.s.Right, c.right) << c.name;
    EXPECT_EQ(b.s.Bottom, c.bottom) << c.name;
    EXPECT_EQ(b.s.Draw.Right, c.right) << c.name;
    EXPECT_EQ(b.s.Draw.Bottom, c.bottom) << c.name;
    for (std::size_t i = 0; i < c.pos.size(); ++i)
      EXPECT_EQ(b.items[i].Pos, c.pos[i]) << c.name << " item " << i;
  }
  // A box larger than its items keeps its size.
  LayoutBox big(Vertical, true, 8, 8, {{1, 3}});
  big.s.Right = 40;
  big.s.Bottom = 20;
  RecalcLayout(big.s, true);
  EXPECT_EQ(big.s.Right, 40);
  EXPECT_EQ(big.s.Bottom, 20);
}

// ---------------------------------------------------------------------------
// End to end, by keys.

// The user's colours: frame 0E, header 2E, body 03, current 1E, selection
// character 0B, help 0E.
constexpr Byte kUFrame = 0x0E, kUHeader = 0x2E, kUBody = 0x03, kUSelect = 0x1E,
               kUSelChar = 0x0B, kUHelp = 0x0E;
// Prompts and messages on row 25. The value equals the user's help colour, but the two are
// separate settings: one belongs to the editor, the other to the menu being edited.
constexpr Byte kPrompt = 0x0E;

class StructEditTest : public MakerTest {
 protected:
  // Item Add by its hot key: the name, then the help line.
  void AddItemByKeys(const std::string& name, const std::string& help) {
    host.Key(keys::Ctrl('i')).TypeText(name).Key(keys::kEnter);
    host.TypeText(help).Key(keys::kEnter);
  }
  // Counts from 1, so Item(s, 3) follows Next twice. A null submenu or a number past the end gives
  // null, which NameOf does not check for; a test has to be sure that the item exists before it
  // asks for the name.
  ItemDesc* Item(SubMenuDesc* s, int n) {
    ItemDesc* it = s ? s->FirstItem : nullptr;
    while (it && n-- > 1) it = it->Next;
    return it;
  }
  std::string NameOf(const ItemDesc* it) { return StringFromHeap(it->Name); }
};

// Follows one Item Add through both prompts to the drawn box. The name of 4 with frame and blanks
// takes eight columns, 1 + 4 + 4 - 1 = 8, and one item takes rows 2 to 4.
TEST_F(StructEditTest, FirstItemOfTheRootByKeys) {
  host.Key(keys::Ctrl('i'));
  Expect([&] {
    // The prompt on the last row in 0E.
    EXPECT_EQ(At(1, 25, 11), "Item name: ");
    EXPECT_TRUE(AttrRun(1, 25, 11, kPrompt));
  });
  host.TypeText("File").Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(At(1, 25, 31), "Help or EXEC CMD for KEY 151+: "); });
  host.TypeText("Open files").Key(keys::kEnter);
  Expect([&] {
    ScreenPicture want;
    // Frame, blank, name, blank, frame: columns 1 to 8, rows 2 to 4.
    want.HelpRow(1, "Open files", kUHelp)
        .Box(1, 2, 8, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(2, 3, " File ", kUSelect)
        .HelpRow(25, " Add a new item to the current submenu", 0x0E);
    want.ExpectOn(host, kBarAndItemPullDown);
    SubMenuDesc* root = UserMenu->Root;
    ItemDesc* it = root->FirstItem;
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->Pos, 1);
    EXPECT_EQ(it->SelectPos, 1);
    EXPECT_EQ(it->Key, 1);
    EXPECT_EQ(NameOf(it), "File");
    EXPECT_EQ(StringFromHeap(it->Help), "Open files");
    // Name and help are heap copies that belong to the item, so removing the item has to free
    // them.
    EXPECT_TRUE(it->OwnsStrings);
    EXPECT_EQ(root->CurrentItem, it);
    EXPECT_EQ(root->Right, 8);
    EXPECT_EQ(root->Bottom, 4);
    EXPECT_EQ(root->Draw.Right, 8);
    EXPECT_EQ(root->Draw.Bottom, 4);
    // The first item ends the empty state, and the menu now counts as changed. That is why the
    // test leaves by AbandonAndExpectExit and not by the plain quit.
    EXPECT_FALSE(MenuEmpty);
    EXPECT_FALSE(MenuWritten);
  });
  AbandonAndExpectExit();
}

// The command menu's boxes on the screen for the paths the tests take.
const std::vector<CellRect> kSubmenuOpen = {{7, 6, 77, 9}, {27, 8, 40, 17}};
// The same two boxes with Settings and Orientation opened on top, as the keys s and o leave them.
const std::vector<CellRect> kOrientationOpen = {
    {7, 6, 77, 9}, {27, 8, 40, 17}, {34, 12, 50, 19}, {42, 17, 57, 21}};

// Current user's item made current by hand (browsing is not part of these
// commands): the submenu's current item and nothing else.
void MakeCurrent(SubMenuDesc* s, ItemDesc* it) { s->CurrentItem = it; }

// A new item goes in directly after the current one, not at the end. With One current, Six takes
// row 2 and Two moves from 2 to 3, while the keys stay with their items: 1, 3, 2 from top to
// bottom.
TEST_F(StructEditTest, ItemAddInAVerticalBoxMovesLaterItemsDown) {
  AddItemByKeys("One", "h1");
  AddItemByKeys("Two", "h2");
  Expect([&] { MakeCurrent(UserMenu->Root, Item(UserMenu->Root, 1)); });
  AddItemByKeys("Six", "h3");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(NameOf(Item(root, 1)), "One");
    EXPECT_EQ(NameOf(Item(root, 2)), "Six");
    EXPECT_EQ(NameOf(Item(root, 3)), "Two");
    EXPECT_EQ(Item(root, 1)->Pos, 1);
    EXPECT_EQ(Item(root, 2)->Pos, 2);
    EXPECT_EQ(Item(root, 3)->Pos, 3);
    EXPECT_EQ(Item(root, 2)->Key, 3);  // the lowest key not in use
    EXPECT_EQ(root->CurrentItem, Item(root, 2));
    ScreenPicture want;
    want.HelpRow(1, "h3", kUHelp)
        .Box(1, 2, 7, 6, kDoubleGlyphs, kUFrame, kUBody)
        .Put(2, 3, " One ", kUBody)
        .Put(3, 3, "O", kUSelChar)
        .Put(2, 4, " Six ", kUSelect)
        .Put(2, 5, " Two ", kUBody)
        .Put(3, 5, "T", kUSelChar)
        .HelpRow(25, " Add a new item to the current submenu", 0x0E);
    want.ExpectOn(host, kBarAndItemPullDown);
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, ItemAddInAHorizontalBarMovesLaterItemsRight) {
  AddItemByKeys("AAAA", "a");
  // Submenu, Settings, Orientation, Horizontal.
  host.Key(keys::kLeft).TypeText("soh");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(root->Orientation, Horizontal);
    // Changing the orientation places the items again: Pos turns from a row (1) into a column (2,
    // after the frame and a blank). The size does not change, since 1 + 2 + 4 + 1 is again 8.
    EXPECT_EQ(root->FirstItem->Pos, 2);
    EXPECT_EQ(root->Right, 8);
    EXPECT_EQ(root->Bottom, 4);
  });
  AddItemByKeys("BBBB", "b");
  Expect([&] {
    EXPECT_EQ(Item(UserMenu->Root, 2)->Pos, 8);
    MakeCurrent(UserMenu->Root, Item(UserMenu->Root, 1));
  });
  AddItemByKeys("CCCC", "c");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(NameOf(Item(root, 2)), "CCCC");
    EXPECT_EQ(Item(root, 1)->Pos, 2);
    EXPECT_EQ(Item(root, 2)->Pos, 8);
    // An insertion moves later items by the name's length plus four, so BBBB goes from 8 to 16.
    // Placing the bar afresh would leave two columns between names and give 14. The right edge
    // follows the last item: 1 + 16 + 4 + 1 = 22.
    EXPECT_EQ(Item(root, 3)->Pos, 16);
    EXPECT_EQ(root->Right, 22);
    EXPECT_EQ(root->Bottom, 4);
    ScreenPicture want;
    want.HelpRow(1, "c", kUHelp)
        .Box(1, 2, 22, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(3, 3, "A", kUSelChar)
        .Put(4, 3, "AAA", kUBody)
        .Put(9, 3, "CCCC", kUSelect)
        .Put(17, 3, "B", kUSelChar)
        .Put(18, 3, "BBB", kUBody)
        .HelpRow(25, " Menus scroll horizontally", 0x0E);
    want.ExpectOn(host, kOrientationOpen);
  });
  AbandonAndExpectExit();
}

// Three ways to give up: Esc at the name, Enter on an empty name, and Esc at the help line after a
// good name. The third shows that nothing is added until both answers are in.
TEST_F(StructEditTest, ItemAddStopsOnEscapeOrAnEmptyName) {
  host.Key(keys::Ctrl('i')).Key(keys::kEsc);
  host.Key(keys::Ctrl('i')).Key(keys::kEnter);
  host.Key(keys::Ctrl('i')).TypeText("Name").Key(keys::kEnter).Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
    EXPECT_TRUE(MenuEmpty);
    // Nothing was changed, so there is nothing to lose, and the editor can be left by a plain quit
    // with no question about abandoning changes.
    EXPECT_TRUE(MenuWritten);
  });
  QuitAndExpectExit();
}

TEST_F(StructEditTest, ANameOfBlanksGetsSelectPos1AndLeadingBlanksAreSkipped) {
  // A name of blanks is not an empty name, so the item is added. There is no visible character to
  // highlight, and SelectPos falls back to 1.
  AddItemByKeys("   ", "");
  AddItemByKeys("  Go", "");
  Expect([&] {
    EXPECT_EQ(Item(UserMenu->Root, 1)->SelectPos, 1);
    EXPECT_EQ(Item(UserMenu->Root, 2)->SelectPos, 3);
    EXPECT_EQ(NameOf(Item(UserMenu->Root, 2)), "  Go");  // blanks kept
  });
  AbandonAndExpectExit();
}

// The first item of a new submenu, whatever its orientation: Pos 1, its
// first non-blank character, and the lowest key not used anywhere in the
// menu (here 1, freed in the root).
class FirstItemOfANewSubmenu : public StructEditTest,
                               public ::testing::WithParamInterface<MenuOrientation> {};

TEST_P(FirstItemOfANewSubmenu, TakesPos1AndTheLowestFreeKey) {
  const MenuOrientation o = GetParam();
  AddItemByKeys("A", "a");
  AddItemByKeys("B", "b");
  AddItemByKeys("C", "c");
  Expect([&, o] {
    // The three items hold keys 1, 2 and 3. Changing the first to 7 frees 1 in the root, so the
    // child's first item shows whether the search covers the whole menu or only its own submenu.
    Item(UserMenu->Root, 1)->Key = 7;
    // The setting is read when a submenu is made. The root keeps its orientation, and only the
    // child added by the next key takes the new one.
    EditorSettings.Orientation = o;
  });
  host.Key(keys::Ctrl('s'));
  AddItemByKeys("  Go", "g");
  AddItemByKeys("X", "x");
  Expect([&, o] {
    // The child hangs under item 3 because each added item becomes the current one, and C was the
    // last.
    SubMenuDesc* child = Item(UserMenu->Root, 3)->Child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Orientation, o);
    ItemDesc* go = Item(child, 1);
    EXPECT_EQ(NameOf(go), "  Go");
    EXPECT_EQ(go->Pos, 1);
    EXPECT_EQ(go->SelectPos, 3);
    EXPECT_EQ(go->Key, 1);
    ItemDesc* x = Item(child, 2);
    // In a bar the next place is the last one plus the name's length and two blanks: 1 + 4 + 2 =
    // 7. The first item stands at 1 here, not at 2 as in a bar that has been placed again.
    EXPECT_EQ(x->Pos, o == Horizontal ? 7 : 2);  // after "  Go"
    EXPECT_EQ(x->Key, 4);  // 1, 2, 3 and 7 are taken
  });
  AbandonAndExpectExit();
}

INSTANTIATE_TEST_SUITE_P(Orientations, FirstItemOfANewSubmenu,
                         ::testing::Values(Vertical, Horizontal));

// ---------------------------------------------------------------------------
// Submenu Add.

TEST_F(StructEditTest, SubmenuAddUnderAVerticalParent) {
  AddItemByKeys("File", "Open files");
  host.Key(keys::Ctrl('s'));
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    SubMenuDesc* child = root->FirstItem->Child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(UserMenu->Current, child);
    // The middle column of the parent, the row below the item.
    EXPECT_EQ(child->Left, 4);
    EXPECT_EQ(child->Top, 4);
    EXPECT_EQ(child->Right, 7);
    EXPECT_EQ(child->Bottom, 5);
    EXPECT_EQ(child->CurrentItem, nullptr);
    EXPECT_FALSE(MenuWritten);
    ScreenPicture want;
    // The child, with no item, blanks its help row.
    want.HelpRow(1, "", kUHelp)
        .Box(1, 2, 8, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(2, 3, " File ", kUSelect)
        .Box(4, 4, 7, 5, kDoubleGlyphs, kUFrame, kUBody)
        .HelpRow(25, " Add a new item to the current submenu", 0x0E);
    want.ExpectOn(host, kBarAndItemPullDown);
  });
  AddItemByKeys("Open", "o");
  Expect([&] {
    SubMenuDesc* child = UserMenu->Current;
    EXPECT_EQ(child->FirstItem->Key, 2);
    // Four letters and the frame take eight columns from column 4, so the edge is 4 + 8 - 1 = 11,
    // and one item between two frame rows ends at row 6.
    EXPECT_EQ(child->Right, 11);
    EXPECT_EQ(child->Bottom, 6);
    ScreenPicture want;
    want.HelpRow(1, "o", kUHelp)
        .Box(1, 2, 8, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(2, 3, " File ", kUSelect)
        .Box(4, 4, 11, 6, kDoubleGlyphs, kUFrame, kUBody)
        .Put(5, 5, " Open ", kUSelect)
        .HelpRow(25, " Add a new item to the current submenu", 0x0E);
    want.ExpectOn(host, kBarAndItemPullDown);
  });
  // A grandchild, then Submenu Add in it while it has no item: refused.
  host.Key(keys::Ctrl('s'));
  host.Key(keys::Ctrl('s'));
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("No items on current submenu. Press <Esc> to continue"));
    EXPECT_TRUE(AttrRun(1, 25, 80, kPrompt));
  });
  host.Key(keys::kEsc);
  Expect([&] {
    SubMenuDesc* grand = UserMenu->Current;
    EXPECT_EQ(grand->FirstItem, nullptr);
    EXPECT_EQ(UserMenu->Root->FirstItem->Child->FirstItem->Child, grand);
    // Root, child and grandchild are open, so the list has three nodes. The refused second add
    // must not have opened a fourth.
    int levels = 0;
    for (LevelNode* n = UserMenu->Levels; n; n = n->Next) ++levels;
    EXPECT_EQ(levels, 3);
    EXPECT_TRUE(HelpRowIs(" Add a new item to the current submenu"));
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, SubmenuAddUnderAHorizontalParentAndAlreadyAttached) {
  AddItemByKeys("AAAA", "a");
  host.Key(keys::kLeft).TypeText("soh");
  host.Key(keys::Ctrl('s'));
  Expect([&] {
    SubMenuDesc* child = UserMenu->Root->FirstItem->Child;
    ASSERT_NE(child, nullptr);
    // Under the item's column, the top line on the bar's bottom line.
    EXPECT_EQ(child->Left, 3);
    EXPECT_EQ(child->Top, 4);
    ScreenPicture want;
    want.HelpRow(1, "", kUHelp)
        .Box(1, 2, 8, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(3, 3, "AAAA", kUSelect)
        .Box(3, 4, 6, 5, kDoubleGlyphs, kUFrame, kUBody)
        .HelpRow(25, " Menus scroll horizontally", 0x0E);
    want.ExpectOn(host, kOrientationOpen);
    // Back on the bar, as browsing would leave it.
    EraseSubMenu(*child);
    BuildMenu = UserMenu;
    PopSublevel();
  });
  host.Key(keys::Ctrl('s'));
  Expect([&] { EXPECT_TRUE(HelpRowIs("Submenu already attached. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(UserMenu->Current, UserMenu->Root);
    EXPECT_EQ(UserMenu->Levels->Next, nullptr);
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, SubmenuAddIsClampedToRow19) {
  // Seventeen items put the last one in row 2 + 17 = 19, so the row below it would be 20. The
  // limit of 19 makes the child cover its own parent item. The column is (1 + 5) / 2 = 3.
  for (int i = 0; i < 17; ++i) AddItemByKeys(std::string(1, char('A' + i)), "");
  host.Key(keys::Ctrl('s'));
  Expect([&] {
    SubMenuDesc* child = Item(UserMenu->Root, 17)->Child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Top, 19);  // not 2 + 17 + 1
    EXPECT_EQ(child->Left, 3);
    EXPECT_EQ(At(3, 19, 6), "╔══╗");
    EXPECT_EQ(At(3, 20, 6), "╚══╝");
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, SubmenuAddIsClampedToColumn75) {
  // A name of 74 pushes the next item in the bar to 2 + 74 + 2 = 78. From column 75 an empty box
  // of four columns ends at 78 and still fits on an 80-column screen.
  AddItemByKeys(std::string(74, 'x'), "");
  host.Key(keys::kLeft).TypeText("soh");
  AddItemByKeys("B", "");
  host.Key(keys::Ctrl('s'));
  Expect([&] {
    EXPECT_EQ(Item(UserMenu->Root, 2)->Pos, 78);
    SubMenuDesc* child = Item(UserMenu->Root, 2)->Child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Left, 75);  // not 1 + 78
    EXPECT_EQ(child->Top, 4);
    EXPECT_EQ(At(75, 4, 78), "╔══╗");
  });
  AbandonAndExpectExit();
}

// Back from the current submenu to its parent, as browsing would: the
// child is taken off the screen and its level popped.
void BackToParent() {
  EraseSubMenu(*UserMenu->Current);
  BuildMenu = UserMenu;
  PopSublevel();
}

// A command counts as offered only when its menu item can be selected and its hot key is among the
// exit keys, so both have to be switched together. The lookup comes first because w is set only
// when the item is found.
bool WriteLibOffered() {
  ItemDesc* w = nullptr;
  return FindMenuItem(CommandMenu, Cmd::WriteLib, w) && w->Selectable &&
         CommandExitKeys.Has(kCtrlW);
}

// ---------------------------------------------------------------------------
// Item Edit, Key, Help/Exec Cmd.

TEST_F(StructEditTest, ItemEditWidensTheBoxWithoutMovingOtherItems) {
  AddItemByKeys("File", "f");
  AddItemByKeys("Edit", "e");
  host.Key(keys::Ctrl('e'));
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Item name: Edit"));
    // Clears the changed state left by the two adds, so that the next checks can tell whether an
    // Enter on the same text or an Esc sets it again.
    MarkWritten();
  });
  host.Key(keys::kEnter);  // unchanged: nothing happens
  Expect([&] { EXPECT_TRUE(MenuWritten); });
  host.Key(keys::Ctrl('e')).TypeText("x").Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(NameOf(Item(UserMenu->Root, 2)), "Edit");
    EXPECT_TRUE(MenuWritten);
  });
  // Typing replaces the offered name instead of adding to it, so the stored name is exactly this
  // text, with its leading blanks kept and skipped only for SelectPos.
  host.Key(keys::Ctrl('e')).TypeText("  Edit menus").Key(keys::kEnter);
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    ItemDesc* edited = Item(root, 2);
    EXPECT_EQ(NameOf(edited), "  Edit menus");
    EXPECT_EQ(edited->SelectPos, 3);
    EXPECT_EQ(edited->Pos, 2);
    EXPECT_EQ(Item(root, 1)->Pos, 1);
    EXPECT_EQ(root->Right, 16);  // 1 + 12 + 4 - 1
    EXPECT_EQ(root->Draw.Right, 16);
    EXPECT_EQ(root->Bottom, 5);
    EXPECT_FALSE(MenuWritten);
    ScreenPicture want;
    want.HelpRow(1, "e", kUHelp)
        .Box(1, 2, 16, 5, kDoubleGlyphs, kUFrame, kUBody)
        .Put(2, 3, " File         ", kUBody)
        .Put(3, 3, "F", kUSelChar)
        .Put(2, 4, "   Edit menus ", kUSelect)
        .HelpRow(25, " Add a new item to the current submenu", 0x0E);
    want.ExpectOn(host, kBarAndItemPullDown);
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, ItemEditInABarWidensFromTheItemsPlace) {
  AddItemByKeys("AAAA", "a");
  host.Key(keys::kLeft).TypeText("soh");
  // The edited name keeps its place at 2, and the edge is worked out from there. The spelled-out
  // sum is the left column 1, one frame column, two blanks and ten letters.
  host.Key(keys::Ctrl('e')).TypeText("AAAAAAAAAA").Key(keys::kEnter);
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(root->FirstItem->Pos, 2);
    EXPECT_EQ(root->Right, 14);  // 1 + 1 + 2 + 10
  });
  AbandonAndExpectExit();
}

// A longer name in a bar widens the bar from the item's place; the items
// after it keep their places even where the name now reaches them.
TEST_F(StructEditTest, ItemEditInABarMovesNoOtherItem) {
  AddItemByKeys("AAAA", "a");
  host.Key(keys::kLeft).TypeText("soh");
  AddItemByKeys("BBBB", "b");
  Expect([&] {
    // The starting point: BBBB at 8 gives an edge of 1 + 8 + 4 + 1 = 14. Twelve letters from place
    // 2 reach place 13 and so run over place 8, which is what the test is after.
    EXPECT_EQ(Item(UserMenu->Root, 2)->Pos, 8);
    EXPECT_EQ(UserMenu->Root->Right, 14);
    MakeCurrent(UserMenu->Root, Item(UserMenu->Root, 1));
  });
  host.Key(keys::Ctrl('e')).TypeText(std::string(12, 'C')).Key(keys::kEnter);
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(Item(root, 1)->Pos, 2);
    EXPECT_EQ(Item(root, 2)->Pos, 8);
    EXPECT_EQ(root->Right, 16);  // 1 + 1 + 2 + 12
    EXPECT_EQ(root->Draw.Right, 16);
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, KeyTakesAny32BitNumberAndEscapeKeepsTheOld) {
  AddItemByKeys("One", "");
  host.TypeText("k");  // Item, Key
  Expect([&] { EXPECT_TRUE(HelpRowIs("Key number to return: 1")); });
  host.TypeText("-2147483647").Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(UserMenu->Root->FirstItem->Key, -2147483647); });
  // A leading $ makes the number hexadecimal. All 32 bits are taken, so $80000000 is stored as the
  // lowest negative value.
  host.TypeText("k").TypeText("$80000000").Key(keys::kEnter);
  // Written as a subtraction because 2147483648 does not fit in an int, so the lowest value cannot
  // be written as one negated int literal.
  Expect([&] { EXPECT_EQ(UserMenu->Root->FirstItem->Key, LongInt(-2147483647 - 1)); });
  // The prompt offers that key in decimal; Enter takes it back as it is.
  host.TypeText("k").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(UserMenu->Root->FirstItem->Key, LongInt(-2147483647 - 1));
    EXPECT_TRUE(HelpRowIs(" Modify numeric key value returned when item is selected"));
  });
  host.TypeText("k").TypeText("2147483647").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(UserMenu->Root->FirstItem->Key, 2147483647);
    EXPECT_EQ(At(44, 13, 58), " Key 2147483647");  // the Item pull-down shows it
  });
  // Here digits were typed before the Esc. They must be thrown away, and row 25 must go back from
  // the prompt to the command's help text.
  host.TypeText("k").TypeText("77").Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(UserMenu->Root->FirstItem->Key, 2147483647);
    EXPECT_TRUE(HelpRowIs(" Modify numeric key value returned when item is selected"));
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, HelpExecCmdIsAskedWhateverTheHelpRow) {
  AddItemByKeys("One", "first");
  host.TypeText("h");  // Item, Help/Exec Cmd
  // This prompt has FOR in capitals, while the one in Item Add has it in small letters. The two
  // are compared exactly, so they must not be merged.
  Expect([&] { EXPECT_TRUE(HelpRowIs("Help or EXEC CMD FOR KEY 151+: first")); });
  host.TypeText("run.bat").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(StringFromHeap(UserMenu->Root->FirstItem->Help), "run.bat");
    EXPECT_EQ(At(1, 1, 8), "run.bat ");
    EXPECT_TRUE(AttrRun(1, 1, 80, kUHelp));
    // Without a help row Item Add asks no help line, but Help/Exec Cmd
    // still asks.
    UserMenu->Root->HelpRow = 0;
  });
  host.Key(keys::Ctrl('i')).TypeText("Two").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(NameOf(Item(UserMenu->Root, 2)), "Two");
    // An item made without the help question gets an empty string, not a null pointer, so its Help
    // can be read like that of any other item.
    EXPECT_EQ(StringFromHeap(Item(UserMenu->Root, 2)->Help), "");
  });
  host.TypeText("h");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Help or EXEC CMD FOR KEY 151+: ")); });
  host.TypeText("two").Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(StringFromHeap(Item(UserMenu->Root, 2)->Help), "two"); });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// Title.

TEST_F(StructEditTest, TitleIsCentredEscapeKeepsItAndAnEmptyTextRemovesIt) {
  AddItemByKeys("File", "f");
  host.Key(keys::kLeft).TypeText("t");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Title: ")); });
  host.TypeText("Main").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(StringFromHeap(UserMenu->Root->Header), "Main");
    ScreenPicture want;
    want.HelpRow(1, "f", kUHelp)
        .Box(1, 2, 8, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(3, 2, "Main", kUHeader)
        .Put(2, 3, " File ", kUSelect)
        .HelpRow(25, " Edit title string for menu", 0x0E);
    want.ExpectOn(host, kSubmenuOpen);
    // Marking the menu as written also withdraws the Write Lib command, which the next check
    // confirms. The pair sets up the Esc case that follows.
    MarkWritten();
    EXPECT_FALSE(WriteLibOffered());
  });
  host.TypeText("t").TypeText("Other").Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(StringFromHeap(UserMenu->Root->Header), "Main");
    EXPECT_EQ(At(3, 2, 6), "Main");
    // Unlike Item Edit, a title prompt left by Esc still counts as a change: the text stays, but
    // MenuWritten goes false and Write Lib is offered again.
    EXPECT_FALSE(MenuWritten);
    EXPECT_TRUE(WriteLibOffered());
  });
  host.TypeText("t");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Title: Main")); });
  host.Key(keys::Ctrl('y')).Key(keys::kEnter);
  Expect([&] {
    // An empty title is stored as a null Header, not as an empty string, and the top line of the
    // frame is drawn whole again.
    EXPECT_EQ(UserMenu->Root->Header, nullptr);
    EXPECT_EQ(At(1, 2, 8), "╔══════╗");
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, ATitleThatCannotBeStoredIsReportedWhileBothMenusAreOff) {
  AddItemByKeys("File", "f");
  host.Key(keys::kLeft).TypeText("t").TypeText("Main");
  Expect([&] {
    // Hiding takes one node per open level; the title's copy comes next.
    LongInt nodes = 0;
    // The nodes are counted at run time over both menus, so the failure falls on the title's copy
    // however many pull-downs are open. Any further allocation between the key and that copy would
    // shift it.
    for (LevelNode* n = UserMenu->Levels; n; n = n->Next) ++nodes;
    for (LevelNode* n = CommandMenu->Levels; n; n = n->Next) ++nodes;
    HeapFailAfter(nodes + 1);
  });
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Unable to store header string. Press <Esc> to continue"));
    for (int row = 1; row <= 24; ++row)
      EXPECT_EQ(At(1, row, 80), std::string(80, ' ')) << "row " << row;
  });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(UserMenu->Root->Header, nullptr);
    EXPECT_EQ(At(1, 2, 8), "╔══════╗");
    EXPECT_TRUE(WriteLibOffered());
  });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// Remove and Kill.

TEST_F(StructEditTest, RemoveAsksAndTheNextOrElseThePreviousBecomesCurrent) {
  AddItemByKeys("A", "a");
  AddItemByKeys("B", "b");
  AddItemByKeys("C", "c");
  // B stands in the middle, so the three removals cover each case: a next item exists (C follows),
  // only a previous one exists (A follows), and none is left.
  Expect([&] { MakeCurrent(UserMenu->Root, Item(UserMenu->Root, 2)); });
  host.TypeText("r");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Are you sure you want to remove item? [N]")); });
  host.TypeText("n");
  Expect([&] { EXPECT_EQ(NameOf(Item(UserMenu->Root, 2)), "B"); });
  host.TypeText("r").TypeText("y");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(NameOf(root->CurrentItem), "C");
    EXPECT_EQ(Item(root, 2), root->CurrentItem);
    EXPECT_EQ(root->CurrentItem->Pos, 2);  // re-placed to close the gap
    EXPECT_EQ(root->LastItem, root->CurrentItem);
    EXPECT_EQ(root->CurrentItem->Prev, root->FirstItem);
    // Two items would need only rows 2 to 5. Row 6 stays because the layout is worked out again
    // without ever making the box smaller.
    EXPECT_EQ(root->Bottom, 6);  // the box does not shrink
    ScreenPicture want;
    want.HelpRow(1, "c", kUHelp)
        .Box(1, 2, 5, 6, kDoubleGlyphs, kUFrame, kUBody)
        .Put(2, 3, " A ", kUBody)
        .Put(3, 3, "A", kUSelChar)
        .Put(2, 4, " C ", kUSelect)
        .HelpRow(25, " Remove the current item", 0x0E);
    want.ExpectOn(host, kBarAndItemPullDown);
  });
  host.TypeText("r").TypeText("y");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(root->CurrentItem, root->FirstItem);
    EXPECT_EQ(root->LastItem, root->FirstItem);
    EXPECT_EQ(root->FirstItem->Next, nullptr);
  });
  host.TypeText("r").TypeText("y");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(root->FirstItem, nullptr);
    EXPECT_EQ(root->LastItem, nullptr);
    // All three pointers have to go to null together. The submenu itself stays in the tree and can
    // take items again.
    EXPECT_EQ(root->CurrentItem, nullptr);
    EXPECT_FALSE(MenuEmpty);  // no return to the empty state
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, RemoveInABarReplacesItemsFromTheFrame) {
  AddItemByKeys("AAAA", "a");
  host.Key(keys::kLeft).TypeText("soh");
  AddItemByKeys("BBBB", "b");
  AddItemByKeys("CCCC", "c");
  Expect([&] {
    EXPECT_EQ(Item(UserMenu->Root, 3)->Pos, 14);
    MakeCurrent(UserMenu->Root, Item(UserMenu->Root, 1));
  });
  // The two Esc close Orientation and Settings. Only then does Right move along the command bar,
  // and r means Remove only in the Item pull-down.
  host.Key(keys::kEsc).Key(keys::kEsc).Key(keys::kRight);  // back to Item
  host.TypeText("r").TypeText("y");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(NameOf(root->CurrentItem), "BBBB");
    EXPECT_EQ(Item(root, 1)->Pos, 2);
    // Removal numbers the bar afresh from the frame: BBBB at 2, then 2 + 4 + 2 = 8 for CCCC. The
    // edge was 1 + 14 + 4 + 1 = 20 and is kept, though 14 would now do.
    EXPECT_EQ(Item(root, 2)->Pos, 8);
    EXPECT_EQ(root->Right, 20);  // no smaller than before
    ScreenPicture want;
    want.HelpRow(1, "b", kUHelp)
        .Box(1, 2, 20, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(3, 3, "BBBB", kUSelect)
        .Put(9, 3, "C", kUSelChar)
        .Put(10, 3, "CCC", kUBody)
        .HelpRow(25, " Remove the current item", 0x0E);
    want.ExpectOn(host, kBarAndItemPullDown);
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, RemoveAndKillRefusals) {
  AddItemByKeys("A", "a");
  host.Key(keys::kLeft).TypeText("k");  // Submenu, Kill without a child
  Expect([&] { EXPECT_TRUE(HelpRowIs("No submenu attached to current item. Press <Esc> to continue")); });
  host.Key(keys::kEsc).Key(keys::kRight);
  host.Key(keys::Ctrl('s'));
  // The add left the child as the current submenu. Going back makes A the current item again, so
  // that Remove meets an item with a child attached.
  Expect([&] { BackToParent(); });
  host.TypeText("r");
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Cannot remove an item with submenus still attached. Press <Esc> to continue"));
  });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_NE(UserMenu->Root->FirstItem, nullptr);
    EXPECT_NE(UserMenu->Root->FirstItem->Child, nullptr);
  });
  AbandonAndExpectExit();
}

TEST_F(StructEditTest, KillRemovesTheChildAndAllItsDescendants) {
  AddItemByKeys("A", "a");
  host.Key(keys::Ctrl('s'));
  AddItemByKeys("X", "x");
  host.Key(keys::Ctrl('s'));
  AddItemByKeys("Y", "y");
  // Declared outside the checks because one of them sets it and a later one compares with it.
  LongInt before = 0;
  Expect([&] {
    // Taken before the levels are closed, so the count still includes what they hold while open.
    before = HeapBlocksInUse();
    BackToParent();
    BackToParent();
    EXPECT_EQ(UserMenu->Current, UserMenu->Root);
  });
  host.Key(keys::kLeft).TypeText("k");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Are you sure you want to remove submenu? [N]")); });
  host.TypeText("n");
  Expect([&] { EXPECT_NE(UserMenu->Root->FirstItem->Child, nullptr); });
  host.TypeText("k").TypeText("y");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Child submenu(s) removed. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(UserMenu->Root->FirstItem->Child, nullptr);
    // Two submenus with one item each (record, name, help) are gone, and the
    // save buffers the two levels held while drawn.
    EXPECT_LT(HeapBlocksInUse(), before - 7);
    ScreenPicture want;
    want.HelpRow(1, "a", kUHelp)
        .Box(1, 2, 5, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(2, 3, " A ", kUSelect)
        .HelpRow(25, " Delete all descendents of the current item", 0x0E);
    want.ExpectOn(host, kSubmenuOpen);
  });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// Out of memory at every allocation of each edit.

// Every submenu below s has consistent links, a current item exactly when it
// has items, and valid strings.
void ExpectConsistent(const SubMenuDesc* s, int depth = 0) {
  // Limits the descent, so that a child link leading back to an ancestor ends in a failed check
  // and not in endless recursion. It leaves only this call; the callers go on with their own
  // items.
  ASSERT_LT(depth, 10);
  if (!s) return;
  EXPECT_EQ(s->CurrentItem == nullptr, s->FirstItem == nullptr);
  EXPECT_LE(s->Left, s->Right);
  EXPECT_LE(s->Top, s->Bottom);
  // A submenu without items has no current item to find, so the search counts as already
  // successful there.
  bool currentFound = s->CurrentItem == nullptr;
  const ItemDesc* prev = nullptr;
  for (const ItemDesc* it = s->FirstItem; it; it = it->Next) {
    EXPECT_EQ(it->Prev, prev);
    EXPECT_NE(it->Name, nullptr);
    EXPECT_NE(it->Help, nullptr);
    currentFound = currentFound || it == s->CurrentItem;
    ExpectConsistent(it->Child, depth + 1);
    prev = it;
  }
  // After the loop prev is the last item reached, or null for an empty list, so this one check
  // covers both.
  EXPECT_EQ(s->LastItem, prev);
  EXPECT_TRUE(currentFound);
}

struct OomCase {
  const char* name;
  std::function<void(HeadlessHost&)> setup;    // keys up to the edit
  std::function<void(HeadlessHost&)> trigger;  // the key that does it
  // Compared without its closing request for Esc, which the test adds. An empty string means that
  // the edit has no words of its own to look for.
  const char* message;                         // words of the edit's own failure
  bool allocates = true;                       // false: the edit needs no memory
};

void PrintTo(const OomCase& c, std::ostream* os) { *os << c.name; }

class OutOfMemory : public StructEditTest, public ::testing::WithParamInterface<OomCase> {};

// Runs the same edit again and again in a fresh editor, with allocation n failing in round n. The
// loop ends at the first n that is not reached; an edit with five allocations would take rounds 1
// to 5 and stop in round 6. Each round checks the exit, the links of the tree, the message and the
// heap.
TEST_P(OutOfMemory, EveryAllocationOfTheEdit) {
  const OomCase& c = GetParam();
  bool ownWordsSeen = false;
  LongInt n = 1;
  for (; n < 400; ++n) {
    // The framework has called this once already. It is called again because every round needs the
    // fixture's starting state and not what the last round left.
    SetUp();
    HeadlessHost h;
    // Stays negative if the script never reaches the check that arms the heap, and such a round
    // then counts as not fired.
    LongInt armedAt = -1;
    std::vector<std::string> messages;
    bool quitting = false;
    c.setup(h);
    // Queued between the setup keys and the trigger, so the allocations of the editor's start and
    // of the typing are neither counted nor made to fail.
    h.Check([&] {
      armedAt = HeapAllocCalls();
      HeapFailAfter(n);
    });
    c.trigger(h);
    // Takes over when the script is used up, since what the editor asks next depends on which
    // allocation failed. Messages get Esc, the question about changes gets y, and otherwise the
    // editor is told to quit, once.
    h.onWait = [&](HeadlessHost& host) {
      if (!host.ScriptEmpty()) return;
      std::string row = host.Row(25);
      if (row.find("Press <Esc> to continue") != std::string::npos) {
        row.erase(row.find_last_not_of(' ') + 1);
        messages.push_back(row);
        host.Key(keys::kEsc);
      } else if (row.find("Abandon changes?") != std::string::npos) {
        host.Key(keys::OfChar('y'));
      } else if (!quitting) {
        quitting = true;
        host.Key(keys::Ctrl('q'));
      }
    };
    HeadlessRun r = RunHeadless(h, [] { return MakerMain({}); });
    // Allocation n failed if at least n calls were made after arming. The heap stays armed until
    // the editor has returned, so allocations during the exit count too.
    const bool fired = armedAt >= 0 && HeapAllocCalls() - armedAt >= n;
    HeapFailAfter(0);
    EXPECT_TRUE(r.returned) << c.name << " n=" << n;
    ASSERT_NE(UserMenu, nullptr);
    ExpectConsistent(UserMenu->Root);
    if (fired) {
      EXPECT_FALSE(messages.empty()) << c.name << ": allocation " << n << " failed unseen";
      // Failures in the steps around the edit may be reported in other words, so it is enough that
      // the edit's own message turns up in one of the rounds.
      for (const std::string& m : messages)
        ownWordsSeen = ownWordsSeen || m == std::string(c.message) + " Press <Esc> to continue";
    }
    EraseMenu(UserMenu, false);
    FreeMakerState();
    ClearSavedUserPath();
    EXPECT_EQ(HeapBlocksInUse(), 0) << c.name << " n=" << n;
    if (!fired) break;
  }
  // The value of n at the break tells how much was allocated: 1 means that the very first round
  // met no allocation at all, and anything higher means that at least one failure was forced.
  if (c.allocates) {
    EXPECT_GT(n, 1) << "the edit allocates nothing";
  } else {
    EXPECT_EQ(n, 1) << "the edit allocates";
  }
  if (c.message[0]) {
    EXPECT_TRUE(ownWordsSeen) << c.message;
  }
}

// The counterpart of AddItemByKeys for the table below, whose functions get a host passed in and
// have no fixture to call on.
void Add(HeadlessHost& h, const std::string& name) {
  h.Key(keys::Ctrl('i')).TypeText(name).Key(keys::kEnter).TypeText("help").Key(keys::kEnter);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, OutOfMemory,
    ::testing::Values(
        OomCase{"ItemAdd",
                [](HeadlessHost& h) {
                  Add(h, "One");
                  // Each setup stops one key short of the edit. Here the name is entered and the
                  // help line typed, and only the Enter that stores both comes after arming.
                  h.Key(keys::Ctrl('i')).TypeText("Two").Key(keys::kEnter).TypeText("h");
                },
                [](HeadlessHost& h) { h.Key(keys::kEnter); }, "Unable to add new item."},
        OomCase{"SubmenuAdd", [](HeadlessHost& h) { Add(h, "One"); },
                [](HeadlessHost& h) { h.Key(keys::Ctrl('s')); }, "Unable to add submenu."},
        OomCase{"ItemEdit",
                [](HeadlessHost& h) {
                  Add(h, "One");
                  h.Key(keys::Ctrl('e')).TypeText("A longer name");
                },
                [](HeadlessHost& h) { h.Key(keys::kEnter); }, "Unable to store name string."},
        OomCase{"HelpExecCmd",
                [](HeadlessHost& h) {
                  Add(h, "One");
                  h.TypeText("h").TypeText("run.bat");
                },
                [](HeadlessHost& h) { h.Key(keys::kEnter); }, "Unable to store help string."},
        OomCase{"Title",
                [](HeadlessHost& h) {
                  Add(h, "One");
                  h.Key(keys::kLeft).TypeText("t").TypeText("Main");
                },
                [](HeadlessHost& h) { h.Key(keys::kEnter); }, "Unable to store header string."},
        OomCase{"Key",
                [](HeadlessHost& h) {
                  // The key is a plain number and needs no copy, yet the case keeps allocates at
                  // true: the edit's other steps take memory, and a failure there still has to be
                  // shown.
                  Add(h, "One");
                  h.TypeText("k").TypeText("77");
                },
                [](HeadlessHost& h) { h.Key(keys::kEnter); }, ""},
        OomCase{"Remove",
                [](HeadlessHost& h) {
                  Add(h, "One");
                  Add(h, "Two");
                  h.TypeText("r");
                },
                [](HeadlessHost& h) { h.TypeText("y"); }, ""},
        OomCase{"Kill",
                [](HeadlessHost& h) {
                  Add(h, "One");
                  h.Key(keys::Ctrl('s'));
                  Add(h, "Sub");
                  // The level has to be closed while the editor runs, so it is done as a step of
                  // the script, between the keys that fill the submenu and those that ask to kill
                  // it.
                  h.Check([] { BackToParent(); });
                  h.Key(keys::kLeft).TypeText("k");
                },
                [](HeadlessHost& h) { h.TypeText("y"); }, "", false},
        OomCase{"NoFrame",
                [](HeadlessHost& h) {
                  Add(h, "One");
                  h.Key(keys::kLeft).TypeText("sf");
                },
                [](HeadlessHost& h) { h.TypeText("3"); }, ""},
        OomCase{"Horizontal",
                [](HeadlessHost& h) {
                  Add(h, "One");
                  Add(h, "Two");
                  h.Key(keys::kLeft).TypeText("so");
                },
                [](HeadlessHost& h) { h.TypeText("h"); }, ""}),
    [](const ::testing::TestParamInfo<OomCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tdms
