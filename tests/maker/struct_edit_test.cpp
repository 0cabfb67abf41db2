#include "maker/struct_edit.h"

#include <gtest/gtest.h>

#include "engine/menu_model.h"
#include "maker/maker_state.h"
#include "maker_state_fixture.h"
#include "util/heap.h"

namespace tdms {
namespace {

constexpr FrameArray kNoFrame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The user's menu with a root built by AddSubmenu and, optionally, items.
class AddSubmenuTest : public ::testing::Test {
 protected:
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
    EXPECT_EQ(HeapBlocksInUse(), 0);
  }
};

TEST_F(AddSubmenuTest, FirstSubmenuIsTheRootAtRootRow) {
  EditorSettings.RootRow = 4;
  EditorSettings.Explode = true;
  EditorSettings.Shadow = true;
  EditorSettings.ShadowMode = 0;
  EditorSettings.Delay = 33;
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  SubMenuDesc* s = UserMenu->Root;
  ASSERT_NE(s, nullptr);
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
  EXPECT_EQ(s->Draw.Right, s->Right);
  EXPECT_EQ(s->Draw.Bottom, s->Bottom);
}

TEST_F(AddSubmenuTest, AddsToTheUsersMenuAfterAnotherMenuWasMade) {
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  BuildMenu = UserMenu;
  MenuItem("One", 1, 1, 1, "");
  Menu other = NewMenu(CharSet{}, nullptr);  // a helper menu or a library read
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(BuildMenu, other);
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  ASSERT_NE(UserMenu->Root->FirstItem, nullptr);
  SubMenuDesc* child = UserMenu->Root->FirstItem->Child;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(UserMenu->Current, child);
  EXPECT_EQ(other->Root, nullptr);
  DisposeMenu(other);
}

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
  Byte parentLeft, parentTop;
  int itemCount;       // items of four letters, current on the last
  bool noFrameDefault;
  Byte left, top;      // where the child lands
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class AddSubmenuPlacement : public AddSubmenuTest,
                            public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(AddSubmenuPlacement, LandsBesideTheCurrentItem) {
  const PlaceCase& c = GetParam();
  SubMenu(c.parentLeft, c.parentTop, 1, c.parentOrientation, kEditorSettingsStart.Frame,
          kEditorSettingsStart.Colors, "");
  for (int i = 0; i < c.itemCount; ++i)
    MenuItem("Item", Byte(c.parentOrientation == Horizontal ? 2 + 6 * i : 1 + i), 1,
             100 + i, "");
  ASSERT_EQ(MenuStatus(), 0);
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

TEST_F(AddSubmenuTest, RefusalsLeaveTheTreeAlone) {
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  // An empty current submenu has no item to hang a child on.
  EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuNoItem);
  MenuItem("One", 1, 1, 1, "");
  ASSERT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAdded);
  SubMenuDesc* child = UserMenu->Current;
  PopSublevel();
  EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuAlreadyAttached);
  EXPECT_EQ(UserMenu->Root->CurrentItem->Child, child);
  EXPECT_EQ(UserMenu->Current, UserMenu->Root);
  EXPECT_EQ(AddSubmenuMessage(AddSubmenuResult::SubmenuAlreadyAttached),
            "Submenu already attached.");
}

TEST_F(AddSubmenuTest, NoMemoryIsReportedAndClearsTheStatus) {
  HeapFailAfter(1);
  EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuNoMemory);
  EXPECT_EQ(UserMenu->Root, nullptr);
  EXPECT_EQ(MenuStatus(), 0);
  EXPECT_EQ(AddSubmenuMessage(AddSubmenuResult::SubmenuNoMemory), "Unable to add submenu.");
}

TEST(AddSubmenuNoMenu, WithoutAUsersMenuNothingHappens) {
  UserMenu = nullptr;
  EXPECT_EQ(AddSubmenu(), AddSubmenuResult::SubmenuNoMenu);
}

}  // namespace
}  // namespace tdms
