/*
 * Checks what a changed frame or orientation does to a submenu's size, item places and screen
 * cells. The first tests queue keys for the running maker and put Expect checks between them, so
 * each check sees the state left by the keys before it. The later ones build menu records with
 * engine calls and run the frame code on them directly, using a headless host only where the
 * screen or a key wait matters. Both kinds work on the global UserMenu, EditorSettings and
 * MenuWritten.
 */
#include "maker/frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/dialogs.h"
#include "maker/global_cmds.h"
#include "maker/maker_state.h"
#include "maker_fixture.h"
#include "maker_state_fixture.h"
#include "platform/headless_host.h"
#include "user_screen.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {
namespace {

// The high four bits are the background and the low four the foreground, so 0x1E is yellow on
// blue.
constexpr Byte kUFrame = 0x0E, kUBody = 0x03, kUSelect = 0x1E, kUSelChar = 0x0B,
               kUHelp = 0x0E;
// Keys 1, 2 and 3 in the Frame submenu pick these in the same order.
constexpr FrameArray kDouble = kFrameTable[0], kSingle = kFrameTable[1],
                     kNone = kFrameTable[2];

// Left, top, right and bottom of the maker's own open boxes, which hide parts of the user's menu
// and are not in the wanted picture.
const std::vector<CellRect> kFramesOpen = {
    {7, 6, 77, 9}, {27, 8, 40, 17}, {34, 12, 50, 19}, {42, 13, 55, 22}};
const std::vector<CellRect> kOrientationOpen = {
    {7, 6, 77, 9}, {27, 8, 40, 17}, {34, 12, 50, 19}, {42, 17, 57, 21}};

class FramesTest : public MakerTest {
 protected:
  // Only queues keys: the item exists once the run has read them, so its record can be looked at
  // only inside a later Expect. The first Enter ends the name, the second the help line.
  void AddItemByKeys(const std::string& name, const std::string& help) {
    host.Key(keys::Ctrl('i')).TypeText(name).Key(keys::kEnter);
    host.TypeText(help).Key(keys::kEnter);
  }
  // Three items in the root: One, Three, Six (current).
  void ThreeItems() {
    AddItemByKeys("One", "1");
    AddItemByKeys("Three", "3");
    AddItemByKeys("Six", "6");
  }
  // Counts from 1: n = 3 takes two steps. Gives null when the list is shorter, which the callers
  // do not test for.
  ItemDesc* Item(int n) {
    ItemDesc* it = UserMenu->Root->FirstItem;
    while (it && n-- > 1) it = it->Next;
    return it;
  }
};

TEST_F(FramesTest, DoubleToNoFrameReplacesTheItemsAndShrinksTheBox) {
  ThreeItems();
  Expect([&] {
    // Five characters for Three, a blank on each side and two frame columns make 9; three items
    // and two frame rows from row 2 end at row 6.
    EXPECT_EQ(UserMenu->Root->Right, 9);
    EXPECT_EQ(UserMenu->Root->Bottom, 6);
  });
  // Submenu, Settings, Frame, "3 none  ".
  host.Key(keys::kLeft).TypeText("sf3");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_TRUE(root->NoFrame);
    EXPECT_FALSE(root->Draw.Framed);
    EXPECT_EQ(root->Frame, kNone);
    EXPECT_EQ(root->Right, 5);  // the longest name
    EXPECT_EQ(root->Bottom, 4);
    EXPECT_EQ(root->Draw.Right, 5);
    EXPECT_EQ(root->Draw.Bottom, 4);
    // Pos counts rows inside the box, so it stays 1 to 3 although the names move up from row 3 to
    // row 2 on the screen.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Item(i)->Pos, i);
    EXPECT_FALSE(MenuWritten);
    ScreenPicture want;
    // Later puts overwrite earlier ones: each name goes down in the body colour, then its first
    // letter in its own. The selected item has one colour throughout.
    want.HelpRow(1, "6", kUHelp)
        .Put(1, 2, "One  ", kUBody)
        .Put(1, 2, "O", kUSelChar)
        .Put(1, 3, "Three", kUBody)
        .Put(1, 3, "T", kUSelChar)
        .Put(1, 4, "Six  ", kUSelect)
        .HelpRow(25, " Select no border (Lotus style menus)", 0x0E);
    want.ExpectOn(host, kFramesOpen);
  });
  // And back to a frame: the box is laid out afresh around the items.
  host.TypeText("1");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_FALSE(root->NoFrame);
    EXPECT_TRUE(root->Draw.Framed);
    EXPECT_EQ(root->Right, 9);
    EXPECT_EQ(root->Bottom, 6);
  });
  AbandonAndExpectExit();
}

TEST_F(FramesTest, SingleToDoubleKeepsSizeAndPlaces) {
  ThreeItems();
  host.Key(keys::kLeft).TypeText("sf2");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(root->Frame, kSingle);
    EXPECT_EQ(root->Right, 9);
    EXPECT_EQ(root->Bottom, 6);
    // A box larger than its items, as Resize leaves it.
    HideMenus();
    // Changed while the menus are hidden, so the box on the screen never disagrees with its
    // record. The items need only 9 columns, so a box still 12 wide later shows that the frame
    // change did not lay it out afresh.
    root->Right = 12;
    ShowMenus();
  });
  host.TypeText("1");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(root->Frame, kDouble);
    EXPECT_EQ(root->Right, 12);
    EXPECT_EQ(root->Bottom, 6);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Item(i)->Pos, i);
    ScreenPicture want;
    want.HelpRow(1, "6", kUHelp)
        .Box(1, 2, 12, 6, kDoubleGlyphs, kUFrame, kUBody)
        .Put(2, 3, " One      ", kUBody)
        .Put(3, 3, "O", kUSelChar)
        .Put(2, 4, " Three    ", kUBody)
        .Put(3, 4, "T", kUSelChar)
        .Put(2, 5, " Six      ", kUSelect)
        .HelpRow(25, " Select double bar border", 0x0E);
    // Row 6 from column 7 lies under the command bar.
    want.ExpectOn(host, kFramesOpen);
  });
  AbandonAndExpectExit();
}

TEST_F(FramesTest, HorizontalAndBackToVerticalPlaceTheItemsAfresh) {
  ThreeItems();
  host.Key(keys::kLeft).TypeText("soh");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(root->Orientation, Horizontal);
    // Pos is now a column offset: 2, then 2 + 3 + 2 = 7, then 7 + 5 + 2 = 14, with two blanks
    // between names. Added to the left column 1, this gives screen columns 3, 8 and 15.
    EXPECT_EQ(Item(1)->Pos, 2);
    EXPECT_EQ(Item(2)->Pos, 7);
    EXPECT_EQ(Item(3)->Pos, 14);
    EXPECT_EQ(root->Right, 19);  // collapsed first: 1 + 14 + 3 + 1
    EXPECT_EQ(root->Bottom, 4);
    ScreenPicture want;
    want.HelpRow(1, "6", kUHelp)
        .Box(1, 2, 19, 4, kDoubleGlyphs, kUFrame, kUBody)
        .Put(3, 3, "O", kUSelChar)
        .Put(4, 3, "ne", kUBody)
        .Put(8, 3, "T", kUSelChar)
        .Put(9, 3, "hree", kUBody)
        .Put(15, 3, "Six", kUSelect)
        .HelpRow(25, " Menus scroll horizontally", 0x0E);
    want.ExpectOn(host, kOrientationOpen);
  });
  host.TypeText("v");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_EQ(root->Orientation, Vertical);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Item(i)->Pos, i);
    EXPECT_EQ(root->Right, 9);
    EXPECT_EQ(root->Bottom, 6);
    EXPECT_EQ(At(1, 4, 9), "║ Three ║");
    EXPECT_EQ(At(1, 2, 9), "╔═══════╗");
    EXPECT_EQ(At(10, 2, 19), std::string(10, ' '));  // the bar's cells are given back
  });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// On records: the default frame, a submenu tree built with the engine's calls.

class FrameRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLayers(PcMachine::kVga);
    EditorSettings = kEditorSettingsStart;
    UserMenu = NewMenu(UserExitKeys(), nullptr);
    ASSERT_NE(UserMenu, nullptr);
  }
  void TearDown() override {
    MenuStatus();
    // The menu and the saved path, with the node a test may have linked in, go before the heap
    // count, which must come to zero. UserMenu is null here after the test that disposes of it
    // itself.
    if (UserMenu) EraseMenu(UserMenu, false);
    DisposeMenu(UserMenu);
    UserMenu = nullptr;
    ClearSavedUserPath();
    EXPECT_EQ(HeapBlocksInUse(), 0);
  }
};

TEST_F(FrameRecordsTest, DefaultFrameReachesTheCurrentSubmenuAndItsDescendantsOnly) {
  // root (bar): R1 -> A (box): A1 -> G; R2 -> B (sibling of A).
  SubMenu(1, 2, 1, Horizontal, kDouble, kEditorSettingsStart.Colors, "");
  SubMenuDesc* root = UserMenu->Current;
  MenuItem("R1", 2, 1, 1, "");
  SubMenu(2, 4, 1, Vertical, kDouble, kEditorSettingsStart.Colors, "");
  SubMenuDesc* a = UserMenu->Current;
  MenuItem("A1", 1, 1, 2, "");
  MenuItem("A2", 2, 1, 3, "");
  SubMenu(10, 8, 1, Vertical, kDouble, kEditorSettingsStart.Colors, "");
  SubMenuDesc* g = UserMenu->Current;
  MenuItem("G1", 1, 1, 4, "");
  // Closes G and then A, so that R2 joins the root again.
  PopSublevel();
  PopSublevel();
  MenuItem("R2", 6, 1, 5, "");
  SubMenu(6, 4, 1, Vertical, kDouble, kEditorSettingsStart.Colors, "");
  SubMenuDesc* b = UserMenu->Current;
  MenuItem("B1", 1, 1, 6, "");
  PopSublevel();
  PopSublevel();
  ASSERT_EQ(MenuStatus(), 0);
  // A is current, on the path from the root.
  SetSavedUserPathToRoot();
  LevelNode* second = nullptr;
  // Taken from the counted heap because ClearSavedUserPath releases it in TearDown.
  ASSERT_TRUE(GetMemCheck(second, Word(sizeof(LevelNode))));
  second->Sub = a;
  second->Next = nullptr;
  SavedUserPath->Next = second;
  root->CurrentItem = root->FirstItem;
  ShowMenus();
  ASSERT_EQ(UserMenu->Current, a);
  // Set by hand so that the false expected below can only come from applying the frame.
  MenuWritten = true;

  EditorSettings.Frame = kNone;
  ApplyDefaultFrame();
  for (SubMenuDesc* s : {a, g}) {
    EXPECT_EQ(s->Frame, kNone);
    EXPECT_TRUE(s->NoFrame);
    EXPECT_FALSE(s->Draw.Framed);
    EXPECT_EQ(s->Right, s->Left + 1);  // two-letter names fill the box
  }
  // Top row 4 and two items without frame rows end at row 5.
  EXPECT_EQ(a->Bottom, 5);
  for (SubMenuDesc* s : {root, b}) {
    EXPECT_EQ(s->Frame, kDouble);
    EXPECT_FALSE(s->NoFrame);
    EXPECT_TRUE(s->Draw.Framed);
  }
  EXPECT_FALSE(MenuWritten);
  EXPECT_EQ(UserMenu->Current, a);  // drawn again, A still current
  EXPECT_TRUE(UserMenu->Displayed);
}

TEST_F(FrameRecordsTest, OrientationWithoutAMenuSaysSo) {
  DisposeMenu(UserMenu);
  UserMenu = nullptr;
  HeadlessHost host;
  std::string seen;
  // Reads the message once the script is empty, then queues the Esc that lets the command return.
  host.onWait = [&](HeadlessHost& h) {
    if (!h.ScriptEmpty()) return;
    seen = h.Row(25);
    h.Key(keys::kEsc);
  };
  RunHeadless(host, [] { SetSubmenuOrientation(Horizontal); });
  // The row is padded with blanks. If it held nothing else, npos + 1 would wrap to 0 and leave an
  // empty string.
  seen.erase(seen.find_last_not_of(' ') + 1);
  EXPECT_EQ(seen, "Create new menu first. Press <Esc> to continue");
}

// Looks at the screen at every explosion stage (each stage pauses).
class StageWatcher : public HeadlessHost {
 public:
  int stages = 0;
  int ffCells = 0;
  void Idle(std::int64_t untilMs) override {
    // A deadline marks a timed pause, which is a stage; a negative value is not counted. The
    // screen is scanned before the base class does the pausing.
    if (untilMs >= 0) {
      ++stages;
      for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
          if (CharAt(c, r) == 0xFF) ++ffCells;
    }
    HeadlessHost::Idle(untilMs);
  }
};

TEST_F(FrameRecordsTest, ARemovedFrameExplodesWithoutFrameCharacters) {
  SubMenu(10, 5, 1, Vertical, kDouble, kEditorSettingsStart.Colors, "");
  SubMenuDesc* s = UserMenu->Current;
  MenuItem("First item", 1, 1, 1, "");
  MenuItem("Second", 2, 1, 2, "");
  ASSERT_EQ(MenuStatus(), 0);
  StageWatcher host;
  host.Key(keys::kEsc);  // never read; keeps the script from running dry
  HeadlessRun r = RunHeadless(host, [&] {
    DrawSubMenu(*s, nullptr);
    SetSubmenuFrame(kNone, *s);
    EXPECT_FALSE(s->Draw.Framed);
    // Turned on only after the frame change, and with a delay, so that the erase and redraw below
    // pause at their stages.
    s->Draw.Exploding = true;
    s->Draw.ExplodeDelay = 10;
    LevelNode* saved = nullptr;
    // Fills the saved level list that the redraw then takes, so the order matters.
    EraseMenuLevels(UserMenu, saved);  // implodes
    RedrawMenuLevels(UserMenu, saved);  // explodes
  });
  EXPECT_TRUE(r.returned) << "the run stopped before the explosion";
  // Without this, a run with no stages would pass the next check having looked at nothing.
  EXPECT_GT(host.stages, 4) << "no explosion stages were seen";
  EXPECT_EQ(host.ffCells, 0);
  // The frameless box starts right at column 10, and the ten letters of First item reach column
  // 19.
  for (int c = 10; c <= 19; ++c) EXPECT_NE(host.CharAt(c, 5), 0xFF);
}

}  // namespace
}  // namespace tdms
