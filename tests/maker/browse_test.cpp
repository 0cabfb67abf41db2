// Browsing the user's menu with Choose (^C): the engine's own choice loop on
// the user's menu, ended by Space, F1 to F10 or both mouse buttons, with the
// command menu off the screen meanwhile.
#include "maker/browse.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/menu_model.h"
#include "maker/maker_state.h"
#include "maker/struct_edit.h"
#include "maker_fixture.h"
#include "platform/terminal_keys.h"
#include "user_tree_fixture.h"
#include "util/heap.h"

namespace tdms {
namespace {

class BrowseTest : public MakerTest {
 protected:
  void SetUp() override {
    MakerTest::SetUp();
    Expect([&] { BuildUserTree(true); });
  }

  // While browsing: the command menu is off the screen and the browsing
  // help text is on the last row.
  void ExpectBrowsing() {
    Expect([&] {
      // The text in the prompt colour; the erased command menu gave back
      // the plain row beyond it.
      EXPECT_TRUE(HelpRowIs(kBrowseHelpText));
      EXPECT_TRUE(AttrRun(1, 25, 75, 0x0E));
      EXPECT_TRUE(AttrRun(76, 25, 80, 0x07));
      for (int row = 6; row <= 23; ++row)
        EXPECT_EQ(At(9, row, 80), std::string(72, ' ')) << "row " << row;
    });
  }
  // After browsing: the command menu is back where it was (the Item
  // pull-down), and its Key item shows the key of the user's current item.
  void ExpectBackOnItem(LongInt key) {
    Expect([&, key] {
      EXPECT_EQ(At(7, 6, 9), "╔══");
      EXPECT_TRUE(HelpRowIs(" Add a new item to the current submenu"));
      std::string value = " Key" + std::string(11 - std::to_string(key).size(), ' ') +
                          std::to_string(key);
      EXPECT_EQ(At(44, 13, 58), value);
      ASSERT_NE(UserMenu->Current, nullptr);
      ASSERT_NE(UserMenu->Current->CurrentItem, nullptr);
      EXPECT_EQ(UserMenu->Current->CurrentItem->Key, key);
    });
  }
};

TEST_F(BrowseTest, SpaceOnTheFirstItemEndsAtOnce) {
  ScreenSnapshot before;
  Expect([&] { before = host.Snapshot(); });
  host.Key(keys::Ctrl('c'));
  ExpectBrowsing();
  Expect([&] {
    EXPECT_EQ(At(1, 2, 6), "╔════╗");
    EXPECT_EQ(At(1, 3, 6), "║ A1 ║");
    EXPECT_TRUE(AttrRun(2, 3, 5, 0x1E));  // A1 current
    EXPECT_EQ(host.AttrAt(3, 4), 0x0B);  // B2's selection character
    EXPECT_TRUE(AttrRun(4, 4, 5, 0x03));
    EXPECT_EQ(At(1, 24, 6), "first ");
  });
  host.Key(keys::kSpace);
  ExpectBackOnItem(kA1);
  Expect([&] { EXPECT_TRUE(ScreenDiff(before, host.Snapshot()).empty()); });
  QuitAndExpectExit();  // browsing changes nothing
}

TEST_F(BrowseTest, EnterOpensAChildAndEscClosesOnlyTheChild) {
  host.Key(keys::Ctrl('c')).Key(keys::kDown).Key(keys::kEnter);
  ExpectBrowsing();
  Expect([&] {
    EXPECT_EQ(At(40, 1, 48), "╔═══════╗");
    EXPECT_EQ(At(40, 2, 48), "║ Alpha ║");
    EXPECT_TRUE(AttrRun(41, 2, 47, 0x1E));
    EXPECT_EQ(At(1, 24, 6), "alpha ");
  });
  host.Key(keys::kEsc);
  ExpectBrowsing();
  Expect([&] {
    EXPECT_EQ(At(40, 1, 48), std::string(9, ' '));
    EXPECT_EQ(At(40, 2, 48), std::string(9, ' '));
    EXPECT_TRUE(AttrRun(2, 4, 5, 0x1E));  // back on B2
    EXPECT_EQ(At(1, 24, 7), "second ");
  });
  // Esc on the root ends one choice; the next one goes on where it stands.
  for (int i = 0; i < 3; ++i) {
    host.Key(keys::kEsc);
    ExpectBrowsing();
    Expect([&] { EXPECT_TRUE(AttrRun(2, 4, 5, 0x1E)); });
  }
  // Enter on an item without a child ends one choice, not the browsing.
  host.Key(keys::kUp).Key(keys::kEnter);
  ExpectBrowsing();
  Expect([&] { EXPECT_TRUE(AttrRun(2, 3, 5, 0x1E)); });
  host.Key(keys::kDown).Key(keys::kEnter).Key(keys::kDown).Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(At(60, 2, 67), "║ Deep ║"); });
  host.Key(keys::kSpace);
  ExpectBackOnItem(kDeep);
  Expect([&] {
    // The path to the current submenu stays drawn.
    EXPECT_EQ(At(40, 2, 48), "║ Alpha ║");
    EXPECT_EQ(At(60, 2, 67), "║ Deep ║");
    EXPECT_EQ(UserMenu->Current, ChildOf(kBeta));
  });
  QuitAndExpectExit();
}

TEST_F(BrowseTest, FunctionKeysEndBrowsingLikeSpace) {
  // Each browse moves one item down the root, wrapping.
  const LongInt keysInTurn[] = {kB2, kC3, kA1};
  for (int n = 2; n <= 10; ++n) {
    host.Key(keys::Ctrl('c')).Key(keys::kDown).Key(keys::F(n));
    ExpectBackOnItem(keysInTurn[(n - 2) % 3]);
  }
  // F1 is an exit key of the user's menu too, before the engine's help.
  host.Key(keys::Ctrl('c')).Key(keys::F(1));
  ExpectBackOnItem(kA1);
  QuitAndExpectExit();
}

TEST_F(BrowseTest, BothMouseButtonsEndBrowsingOnTheSelectedItem) {
  host.Key(keys::Ctrl('c')).Key(keys::kDown).Key(keys::kDown);
  host.MousePress(kLeftButton, 30, 20).MousePress(kRightButton, 30, 20);
  host.MouseRelease(kLeftButton, 30, 20).MouseRelease(kRightButton, 30, 20);
  ExpectBackOnItem(kC3);
  QuitAndExpectExit();
}

TEST_F(BrowseTest, TheRightButtonAloneIsEscAndDoesNotEndBrowsing) {
  host.Key(keys::Ctrl('c')).Key(keys::kDown).Key(keys::kEnter);
  host.Click(kRightButton, 30, 20);
  ExpectBrowsing();
  Expect([&] { EXPECT_EQ(At(40, 2, 48), std::string(9, ' ')); });
  host.Click(kRightButton, 30, 20);
  ExpectBrowsing();
  host.Key(keys::kSpace);
  ExpectBackOnItem(kB2);
  QuitAndExpectExit();
}

TEST_F(BrowseTest, TheBrowsedItemIsCurrentForTheNextCommand) {
  // Pick Gamma, then turn its submenu's shadow on through Settings.
  host.Key(keys::Ctrl('c')).Key(keys::kEnd).Key(keys::kEnter).Key(keys::kSpace);
  ExpectBackOnItem(kGamma);
  host.Key(keys::kEsc).TypeText("ss").TypeText("s");
  Expect([&] {
    EXPECT_TRUE(ChildOf(kC3)->Draw.Shadowed);
    EXPECT_FALSE(UserMenu->Root->Draw.Shadowed);
  });
  QuitAndExpectExit();
}

TEST_F(BrowseTest, AnEngineFailureEndsBrowsingWithAMessage) {
  host.Key(keys::Ctrl('c')).Key(keys::kDown);
  // Opening B2's child cannot get its level.
  Expect([] { HeapFailAfter(1); });
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Out of memory. Press <Esc> to continue"));
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
    EXPECT_EQ(MenuErrorCode, 0);
  });
  host.Key(keys::kEsc);
  ExpectBackOnItem(kB2);
  // Browsing works again.
  host.Key(keys::Ctrl('c')).Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(At(40, 2, 48), "║ Alpha ║"); });
  host.Key(keys::kSpace);
  ExpectBackOnItem(kAlpha);
  QuitAndExpectExit();
}

// A new submenu without items is current until the user browses away: Esc
// closes it, and Space then picks the parent's item.
TEST_F(BrowseTest, AnEmptySubmenuIsLeftWithEsc) {
  host.Key(keys::Ctrl('s'));  // under A1
  Expect([&] {
    ASSERT_NE(ChildOf(kA1), nullptr);
    EXPECT_EQ(UserMenu->Current, ChildOf(kA1));
  });
  host.Key(keys::Ctrl('c'));
  ExpectBrowsing();
  host.Key(keys::kEsc);
  ExpectBrowsing();
  Expect([&] { EXPECT_TRUE(AttrRun(2, 3, 5, 0x1E)); });  // A1 current again
  host.Key(keys::kSpace);
  Expect([&] {
    EXPECT_EQ(UserMenu->Current, UserMenu->Root);
    EXPECT_EQ(UserMenu->Root->CurrentItem->Key, kA1);
    EXPECT_NE(ChildOf(kA1), nullptr);  // still attached, without items
  });
  AbandonAndExpectExit();
}

// A root whose items were all removed can still be browsed; each key waits
// for the next and Space ends it.
TEST_F(BrowseTest, ARootWithoutItemsIsBrowsedUntilSpace) {
  Expect([&] {
    while (UserMenu->Root->FirstItem) RemoveItem(*UserMenu->Root);
  });
  Expect([&] { ASSERT_EQ(UserMenu->Root->FirstItem, nullptr); });
  host.Key(keys::Ctrl('c'));
  ExpectBrowsing();
  host.Key(keys::kEsc).Key(keys::kEnter).Key(keys::kDown);
  ExpectBrowsing();
  host.Key(keys::kSpace);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs(" Add a new item to the current submenu"));
    EXPECT_EQ(UserMenu->Current, UserMenu->Root);
    EXPECT_EQ(UserMenu->Root->CurrentItem, nullptr);
  });
  QuitAndExpectExit();
}

// The explosion delay of the submenu current when browsing began is the one
// every submenu has afterwards, wherever browsing ended.
TEST_F(BrowseTest, EverySubmenuGetsTheDelayOfTheSubmenuBrowsingStartedIn) {
  Expect([&] {
    UserMenu->Root->Draw.ExplodeDelay = 40;
    ChildOf(kB2)->Draw.ExplodeDelay = 77;
    ChildOf(kC3)->Draw.ExplodeDelay = 0;
  });
  host.Key(keys::Ctrl('c')).Key(keys::kDown).Key(keys::kEnter).Key(keys::kSpace);
  ExpectBackOnItem(kAlpha);
  Expect([&] {
    for (SubMenuDesc* s : {UserMenu->Root, ChildOf(kB2), ChildOf(kBeta), ChildOf(kC3)})
      EXPECT_EQ(s->Draw.ExplodeDelay, 40);
    ChildOf(kB2)->Draw.ExplodeDelay = 77;
  });
  // Now from Alpha's submenu back to the root.
  host.Key(keys::Ctrl('c')).Key(keys::kEsc).Key(keys::kSpace);
  ExpectBackOnItem(kB2);
  Expect([&] {
    for (SubMenuDesc* s : {UserMenu->Root, ChildOf(kB2), ChildOf(kBeta), ChildOf(kC3)})
      EXPECT_EQ(s->Draw.ExplodeDelay, 77);
  });
  QuitAndExpectExit();
}

}  // namespace
}  // namespace tdms
