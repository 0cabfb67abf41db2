// Hiding and showing the menus when a level node cannot be had: the menu
// must end up all open or all saved, never half of each (a box left on the
// screen while a command resizes it is later restored past its buffer).
#include <gtest/gtest.h>

#include <vector>

#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/command_menu.h"
#include "maker/dialogs.h"
#include "maker/global_cmds.h"
#include "maker/maker_state.h"
#include "maker/struct_edit.h"
#include "maker_state_fixture.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "util/heap.h"

namespace tdms {
namespace {

std::vector<SubMenuDesc*> OuterFirst(const LevelNode* list, bool innermostFirst) {
  std::vector<SubMenuDesc*> out;
  for (; list; list = list->Next) {
    if (innermostFirst)
      out.insert(out.begin(), list->Sub);
    else
      out.push_back(list->Sub);
  }
  return out;
}

std::vector<Word> Screen() {
  std::vector<Word> cells;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) cells.push_back(PcVisibleCell(row, col));
  return cells;
}

// The user's menu with a root and a child below its only item, both drawn.
class HideLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLayers(PcMachine::kVga);
    ASSERT_TRUE(InitMaker());
    ASSERT_TRUE(BuildCommandMenu());
    UserMenu = NewMenu(UserExitKeys(), nullptr);
    ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
    BuildMenu = UserMenu;
    MenuItem("One", 1, 1, 1, "");
    ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
    BuildMenu = UserMenu;
    MenuItem("Two", 1, 1, 2, "");
    ASSERT_EQ(MenuStatus(), 0);
    root = UserMenu->Root;
    child = root->FirstItem->Child;
    DrawSubMenu(*root, nullptr);
    DrawSubMenu(*child, nullptr);
    UserMenu->Displayed = true;
    drawn = Screen();
  }
  void TearDown() override {
    HeapFailAfter(0);
    MenuStatus();
    ClearSavedUserPath();
    // The root New draws is on the screen without a choice: take it off.
    if (UserMenu) EraseMenu(UserMenu, false);
    FreeMakerState();
  }

  void ExpectAllOpen() {
    EXPECT_EQ(SavedUserPath, nullptr);
    EXPECT_EQ(OuterFirst(UserMenu->Levels, true), (std::vector<SubMenuDesc*>{root, child}));
    EXPECT_EQ(UserMenu->Current, child);
    EXPECT_NE(child->Draw.Covers, nullptr);
    EXPECT_EQ(Screen(), drawn);
  }

  SubMenuDesc* root = nullptr;
  SubMenuDesc* child = nullptr;
  std::vector<Word> drawn;
};

TEST_F(HideLevelsTest, HidingWithoutALevelNodeStillTakesEveryLevelOff) {
  HeapFailAfter(2);  // the node for the root, after the child's
  HideMenus();
  EXPECT_EQ(MenuStatus(), 1);
  EXPECT_EQ(UserMenu->Levels, nullptr);
  EXPECT_EQ(OuterFirst(SavedUserPath, false), (std::vector<SubMenuDesc*>{root, child}));
  EXPECT_EQ(UserMenu->Current, child);
  EXPECT_EQ(root->Draw.Covers, nullptr);
  EXPECT_EQ(child->Draw.Covers, nullptr);
  ShowMenus();
  ExpectAllOpen();
}

TEST_F(HideLevelsTest, ShowingWithoutALevelNodeStillBringsEveryLevelBack) {
  HideMenus();
  ASSERT_EQ(MenuStatus(), 0);
  HeapFailAfter(1);  // the first node of the redraw
  ShowMenus();
  EXPECT_EQ(MenuStatus(), 1);
  ExpectAllOpen();
}

TEST_F(HideLevelsTest, NewAfterAFailedHideFreesTheOldMenu) {
  MarkWritten();  // no abandon question
  HeapFailAfter(2);
  // No message may come up: the script is empty.
  HeadlessHost host;
  HeadlessRun r = RunHeadless(host, [] { NewCommand(Cmd::New); });
  EXPECT_TRUE(r.returned) << "New stopped at a message";
  // The old tree is gone (the test guard finds any block left behind) and
  // the new menu is the empty one New makes.
  ASSERT_NE(UserMenu, nullptr);
  ASSERT_NE(UserMenu->Root, nullptr);
  EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
  EXPECT_EQ(MenuStatus(), 0);
}

}  // namespace
}  // namespace tdms
