// The Global commands, the default settings, the plain submenu settings and
// Quit, driven by keys through the command menu of the running maker.
#include "maker/global_cmds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/menu_model.h"
#include "maker/commands.h"
#include "maker/maker_state.h"
#include "maker/struct_edit.h"
#include "maker_fixture.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "user_tree_fixture.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {
namespace {

constexpr const char kAbandonQuestion[] =
    "Current menu not written to library. Abandon changes? [N] ";

// Calls f for every submenu of the user's menu.
void ForEachUserSubmenu(const std::function<void(SubMenuDesc*)>& f) {
  std::function<void(SubMenuDesc*)> walk = [&](SubMenuDesc* s) {
    if (!s) return;
    f(s);
    for (ItemDesc* i = s->FirstItem; i; i = i->Next) walk(i->Child);
  };
  walk(UserMenu ? UserMenu->Root : nullptr);
}

bool WriteLibOffered() {
  ItemDesc* item = nullptr;
  return FindMenuItem(CommandMenu, Cmd::WriteLib, item) && item->Selectable &&
         CommandExitKeys.Has(kCtrlW);
}

class GlobalCmdsTest : public MakerTest {
 protected:
  // From the Item pull-down (where the maker starts and where a command
  // leaves it) to the Global pull-down, then to the Defaults submenu.
  void OpenGlobal() { host.Key(keys::kEsc).TypeText("g"); }
  void OpenDefaults() {
    OpenGlobal();
    host.TypeText("d");
  }
  // The current submenu's Settings.
  void OpenSettings() { host.Key(keys::kEsc).TypeText("ss"); }

  void Snap(ScreenSnapshot& s) {
    Expect([&] { s = host.Snapshot(); });
  }
  void ExpectSameScreenAs(const ScreenSnapshot& s) {
    Expect([&] { EXPECT_TRUE(ScreenDiff(s, host.Snapshot()).empty()); });
  }
  // The Defaults submenu's rows 13 to 20 (inner columns 15 to 29).
  std::string DefaultsRow(int row) { return At(15, row, 29); }
};

// ---------------------------------------------------------------------------
// Info, and a message waiting for Esc alone.

TEST_F(GlobalCmdsTest, InfoShowsEveryDigitOfTheFreeBytesAndWaitsForEscAlone) {
  InitHeap(2'000'000'000);  // a ten-digit count
  ScreenSnapshot before;
  OpenGlobal();  // Defaults is current while the menu is empty
  host.Key(keys::kDown).Key(keys::kDown);
  Expect([&] { EXPECT_TRUE(HelpRowIs(" Show information about menu system")); });
  Snap(before);
  host.Key(keys::kEnter);
  auto expectMessage = [&] {
    std::string count = LongToText(MemAvail());
    EXPECT_EQ(count.size(), 10u);
    EXPECT_TRUE(HelpRowIs(count + " RAM bytes free. Press <Esc> to continue"));
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
  };
  Expect(expectMessage);
  for (Word k : {keys::kEnter, keys::kSpace, keys::OfChar('y'), keys::F(1), keys::kUp}) {
    host.Key(k);
    Expect(expectMessage);
  }
  host.Key(keys::kEsc);
  ExpectSameScreenAs(before);
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// Quit and New with the abandon question.

TEST_F(GlobalCmdsTest, QuitOnAChangedMenuAsksAndOnlyYesEnds) {
  ScreenSnapshot before;
  Expect([&] { BuildUserTree(false); });
  Snap(before);
  auto expectQuestion = [&] {
    EXPECT_TRUE(HelpRowIs(kAbandonQuestion));
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
  };
  // n and Enter answer no; the screen is as before the question.
  for (Word answer : {keys::OfChar('n'), keys::kEnter, keys::OfChar('N')}) {
    host.Key(keys::Ctrl('q'));
    Expect(expectQuestion);
    host.Key(answer);
    ExpectSameScreenAs(before);
  }
  // Keys outside y, n and Enter are ignored.
  host.Key(keys::Ctrl('q'));
  host.Key(keys::kEsc).Key(keys::kSpace);
  Expect(expectQuestion);
  host.Key(keys::OfChar('y'));
  HeadlessRun r = Run();
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(GlobalCmdsTest, NewOnAChangedMenuAnsweredNoChangesNothing) {
  ScreenSnapshot before;
  Menu menu = nullptr;
  Expect([&] {
    BuildUserTree(false);
    menu = UserMenu;
  });
  Snap(before);
  host.Key(keys::Ctrl('n'));
  Expect([&] { EXPECT_TRUE(HelpRowIs(kAbandonQuestion)); });
  host.Key(keys::OfChar('n'));
  ExpectSameScreenAs(before);
  Expect([&] {
    EXPECT_EQ(UserMenu, menu);
    ASSERT_NE(UserMenu->Root->FirstItem, nullptr);
    EXPECT_EQ(UserMenu->Root->FirstItem->Key, kA1);
    EXPECT_FALSE(MenuWritten);
    EXPECT_FALSE(MenuEmpty);
  });
  AbandonAndExpectExit();
}

TEST_F(GlobalCmdsTest, NewAnsweredYesStartsAnEmptyWrittenMenu) {
  Expect([&] { BuildUserTree(false); });
  host.Key(keys::Ctrl('n'));
  host.Key(keys::OfChar('y'));
  Expect([&] {
    // The old boxes are gone; the new root is the empty box at column 1.
    EXPECT_EQ(At(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(At(1, 2, 5), "╔══╗ ");
    EXPECT_EQ(At(1, 3, 5), "╚══╝ ");
    EXPECT_EQ(At(1, 4, 6), "      ");
    EXPECT_TRUE(AttrRun(1, 2, 4, 0x0E));
    EXPECT_EQ(At(1, 24, 80), std::string(80, ' '));
    ASSERT_NE(UserMenu, nullptr);
    EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
    EXPECT_TRUE(MenuEmpty);
    EXPECT_TRUE(MenuWritten);
    EXPECT_FALSE(WriteLibOffered());
    // The command menu is back, its Item pull-down in the empty state.
    EXPECT_EQ(At(7, 6, 9), "╔══");
    EXPECT_EQ(At(44, 10, 58), " Edit      ^E  ");
    EXPECT_TRUE(AttrRun(44, 10, 58, 0x17));
  });
  QuitAndExpectExit();  // written: no question
}

// The default settings survive New, and the new root is made with them.
TEST_F(GlobalCmdsTest, NewKeepsTheDefaultSettings) {
  Expect([&] { BuildUserTree(true); });
  OpenDefaults();
  host.TypeText("s");                     // shadow on
  host.TypeText("f2").Key(keys::kEsc);    // the single frame
  host.TypeText("d").Key(keys::kBackspace).Key(keys::kBackspace).TypeText("33").Key(
      keys::kEnter);
  EditorSettingsRec settings{};
  Expect([&] { settings = EditorSettings; });
  host.Key(keys::Ctrl('n'));
  host.Key(keys::OfChar('y'));  // the frame changed the menu
  Expect([&] {
    EXPECT_TRUE(EditorSettings == settings);
    EXPECT_TRUE(EditorSettings.Shadow);
    EXPECT_EQ(EditorSettings.Frame, kFrameTable[1]);
    EXPECT_EQ(EditorSettings.Delay, 33);
    ASSERT_NE(UserMenu, nullptr);
    EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);  // a new menu
    EXPECT_EQ(UserMenu->Root->Frame, kFrameTable[1]);
    EXPECT_TRUE(UserMenu->Root->Draw.Shadowed);
    EXPECT_EQ(At(1, 2, 4), "┌──┐");
    EXPECT_TRUE(MenuWritten);
  });
  QuitAndExpectExit();
}

TEST_F(GlobalCmdsTest, NewOnAWrittenMenuAsksNothing) {
  Expect([&] { BuildUserTree(true); });
  host.Key(keys::Ctrl('n'));
  Expect([&] {
    EXPECT_FALSE(HelpRowIs(kAbandonQuestion));
    EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
    EXPECT_EQ(At(1, 2, 5), "╔══╗ ");
    EXPECT_TRUE(MenuEmpty);
  });
  QuitAndExpectExit();
}

// ^N from the Item pull-down: the command bar's two levels and the user's
// root are kept in level lists (three blocks); the new menu's record is the
// fourth block asked for, its root submenu's record the fifth.
class NewWithoutMemory : public GlobalCmdsTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(MenuOrItsRoot, NewWithoutMemory, ::testing::Values(4, 5));

TEST_P(NewWithoutMemory, CarriesOnWithoutAUsersMenu) {
  Expect([&] { BuildUserTree(true); });
  Expect([&] { HeapFailAfter(GetParam()); });
  host.Key(keys::Ctrl('n'));
  // One message: New's own, or the one AddSubmenu gave for the root.
  std::string message = GetParam() == 4
                            ? "Unable to create new menu."
                            : AddSubmenuMessage(AddSubmenuResult::SubmenuNoMemory);
  Expect([&, message] {
    EXPECT_TRUE(HelpRowIs(message + " Press <Esc> to continue")) << At(1, 25, 80);
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
  });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(UserMenu, nullptr);
    // The user's boxes are gone, the command menu is back.
    EXPECT_EQ(At(1, 2, 6), "      ");
    EXPECT_EQ(At(43, 8, 43), "╦");
    EXPECT_TRUE(HelpRowIs(" Add a new item to the current submenu"));
  });
  // Commands needing a menu stop at their guard.
  host.Key(keys::Ctrl('c'));
  Expect([&] { EXPECT_TRUE(HelpRowIs("Create new menu first. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  // The default settings change only the settings.
  OpenDefaults();
  host.TypeText("s");
  Expect([&] {
    EXPECT_TRUE(EditorSettings.Shadow);
    EXPECT_EQ(DefaultsRow(17), " Shadow      On");
  });
  host.TypeText("e");
  Expect([&] {
    EXPECT_TRUE(EditorSettings.Explode);
    EXPECT_EQ(DefaultsRow(16), " Explode     On");
  });
  // The orientation's guard speaks, the default is set all the same and
  // shows beside its item once the message is gone.
  host.TypeText("oh");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Create new menu first. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(EditorSettings.Orientation, Horizontal);
    EXPECT_EQ(DefaultsRow(15), " Orientation  H");
  });
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// Default explode, shadow and delay reach every submenu.

TEST_F(GlobalCmdsTest, DefaultExplodeTurnsEverySubmenuOnWithTheDefaultDelay) {
  Expect([&] {
    BuildUserTree(true);
    EditorSettings.Delay = 30;
  });
  OpenDefaults();
  host.TypeText("e");
  Expect([&] {
    EXPECT_TRUE(EditorSettings.Explode);
    int seen = 0;
    ForEachUserSubmenu([&](SubMenuDesc* s) {
      EXPECT_TRUE(s->Draw.Exploding);
      EXPECT_EQ(s->Draw.ExplodeDelay, 30);
      ++seen;
    });
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(SavedUserDelay, 30);
    EXPECT_EQ(DefaultsRow(16), " Explode     On");
    EXPECT_TRUE(AttrRun(15, 16, 29, 0x7E));
    EXPECT_TRUE(MenuWritten);
    EXPECT_FALSE(WriteLibOffered());
  });
  host.TypeText("e");
  Expect([&] {
    EXPECT_FALSE(EditorSettings.Explode);
    ForEachUserSubmenu([&](SubMenuDesc* s) { EXPECT_FALSE(s->Draw.Exploding); });
    EXPECT_EQ(DefaultsRow(16), " Explode    Off");
  });
  QuitAndExpectExit();
}

TEST_F(GlobalCmdsTest, DefaultShadowTurnsEverySubmenusShadowOnAndOff) {
  ScreenSnapshot before;
  Expect([&] { BuildUserTree(true); });
  OpenDefaults();
  for (int i = 0; i < 4; ++i) host.Key(keys::kDown);  // Frame to Shadow
  Snap(before);
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(EditorSettings.Shadow);
    ForEachUserSubmenu([&](SubMenuDesc* s) {
      EXPECT_TRUE(s->Draw.Shadowed);
      EXPECT_EQ(s->Draw.ShadowMode, 1);
    });
    // The root (columns 1 to 6, rows 2 to 6) casts an attribute shadow:
    // two columns on the right from row 3, the row below from column 3.
    for (int row = 3; row <= 5; ++row) EXPECT_TRUE(AttrRun(7, row, 8, 0x78)) << row;
    EXPECT_TRUE(AttrRun(3, 7, 6, 0x78));
    EXPECT_EQ(host.AttrAt(2, 7), 0x07);
    EXPECT_EQ(host.AttrAt(7, 2), 0x07);
    EXPECT_EQ(DefaultsRow(17), " Shadow      On");
    EXPECT_TRUE(MenuWritten);
  });
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_FALSE(EditorSettings.Shadow);
    ForEachUserSubmenu([&](SubMenuDesc* s) { EXPECT_FALSE(s->Draw.Shadowed); });
    EXPECT_TRUE(ScreenDiff(before, host.Snapshot()).empty());
  });
  QuitAndExpectExit();
}

TEST_F(GlobalCmdsTest, DefaultDelayReachesEverySubmenuWithoutAChange) {
  Expect([&] { BuildUserTree(true); });
  OpenDefaults();
  host.TypeText("d");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Delay per stage in milliseconds: 10")); });
  host.Key(keys::kBackspace).Key(keys::kBackspace).TypeText("250").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(EditorSettings.Delay, 250);
    int seen = 0;
    ForEachUserSubmenu([&](SubMenuDesc* s) {
      EXPECT_EQ(s->Draw.ExplodeDelay, 250);
      ++seen;
    });
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(DefaultsRow(18), " Delay      250");
    EXPECT_TRUE(MenuWritten);
    EXPECT_FALSE(WriteLibOffered());
  });
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// Help rows: the default one reaches the current submenu and everything
// below it without counting as a change; the submenu's own is one change.

TEST_F(GlobalCmdsTest, DefaultHelpRowReachesTheCurrentSubmenuAndItsDescendantsOnly) {
  Expect([&] { BuildUserTree(true); });
  // Browse into B2's child and pick Alpha: that child is current.
  host.Key(keys::Ctrl('c')).Key(keys::kDown).Key(keys::kEnter).Key(keys::kSpace);
  OpenDefaults();
  host.TypeText("h");
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Row number for help: 1"));
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
  });
  host.Key(keys::kBackspace).TypeText("20").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(EditorSettings.HelpRow, 20);
    EXPECT_EQ(UserMenu->Root->HelpRow, kTreeHelpRow);
    EXPECT_EQ(ChildOf(kB2)->HelpRow, 20);
    EXPECT_EQ(ChildOf(kBeta)->HelpRow, 20);
    EXPECT_EQ(ChildOf(kC3)->HelpRow, kTreeHelpRow);
    // Alpha's help line is now on row 20; the Defaults box covers the rest.
    EXPECT_EQ(At(1, 20, 13), "alpha        ");
    EXPECT_EQ(host.AttrAt(1, 20), 0x0E);
    EXPECT_EQ(DefaultsRow(14), " Help row    20");
    EXPECT_TRUE(MenuWritten);
    EXPECT_FALSE(WriteLibOffered());
  });
  QuitAndExpectExit();
}

// Escape keeps the proposed default, which still reaches the current
// submenu and everything below it.
TEST_F(GlobalCmdsTest, DefaultHelpRowEscapedStillGivesTheDefaultToTheSubtree) {
  Expect([&] { BuildUserTree(true); });
  OpenDefaults();
  host.TypeText("h");
  host.TypeText("7").Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(EditorSettings.HelpRow, 1);
    int seen = 0;
    ForEachUserSubmenu([&](SubMenuDesc* s) {
      EXPECT_EQ(s->HelpRow, 1);
      ++seen;
    });
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(DefaultsRow(14), " Help row     1");
    EXPECT_TRUE(MenuWritten);
  });
  QuitAndExpectExit();
}

TEST_F(GlobalCmdsTest, SubmenuHelpRowChangesOneSubmenuAndOffersWriteLib) {
  Expect([&] { BuildUserTree(true); });
  OpenSettings();
  host.TypeText("h");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Row number for help: 24")); });
  host.Key(keys::kBackspace).Key(keys::kBackspace).TypeText("22").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(UserMenu->Root->HelpRow, 22);
    ForEachUserSubmenu([&](SubMenuDesc* s) {
      if (s != UserMenu->Root) {
        EXPECT_EQ(s->HelpRow, kTreeHelpRow);
      }
    });
    EXPECT_EQ(EditorSettings.HelpRow, 1);
    EXPECT_EQ(At(1, 22, 6), "first ");
    EXPECT_EQ(At(1, 24, 6), "      ");
    EXPECT_FALSE(MenuWritten);
    EXPECT_TRUE(WriteLibOffered());
  });
  AbandonAndExpectExit();
}

TEST_F(GlobalCmdsTest, SubmenuHelpRowEscapedKeepsTheRowButStillCountsAsAChange) {
  Expect([&] { BuildUserTree(true); });
  OpenSettings();
  host.TypeText("h");
  host.TypeText("9").Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(UserMenu->Root->HelpRow, kTreeHelpRow);
    EXPECT_FALSE(MenuWritten);
  });
  AbandonAndExpectExit();
}

// ---------------------------------------------------------------------------
// The current submenu's explode and shadow.

TEST_F(GlobalCmdsTest, SubmenuExplodeAndShadowChangeTheCurrentSubmenuAlone) {
  Expect([&] {
    BuildUserTree(true);
    // No delay anywhere yet: turning explode on brings the default one.
    SetMenuDelay(UserMenu, 0);
    EditorSettings.Delay = 40;
  });
  OpenSettings();
  host.TypeText("e");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_TRUE(root->Draw.Exploding);
    ForEachUserSubmenu([&](SubMenuDesc* s) {
      if (s != root) {
        EXPECT_FALSE(s->Draw.Exploding);
      }
      // The redraw gave the default delay to every submenu.
      EXPECT_EQ(s->Draw.ExplodeDelay, 40);
    });
    EXPECT_EQ(At(35, 16, 47), " Explode   On");
    EXPECT_TRUE(MenuWritten);
  });
  host.TypeText("s");
  Expect([&] {
    SubMenuDesc* root = UserMenu->Root;
    EXPECT_TRUE(root->Draw.Shadowed);
    ForEachUserSubmenu([&](SubMenuDesc* s) {
      if (s != root) {
        EXPECT_FALSE(s->Draw.Shadowed);
      }
    });
    EXPECT_TRUE(AttrRun(7, 3, 8, 0x78));
    EXPECT_EQ(At(35, 17, 47), " Shadow    On");
    EXPECT_TRUE(MenuWritten);
  });
  host.TypeText("e");
  Expect([&] {
    EXPECT_FALSE(UserMenu->Root->Draw.Exploding);
    EXPECT_EQ(At(35, 16, 47), " Explode  Off");
  });
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// Orientation, Map, Restore, Redraw.

TEST_F(GlobalCmdsTest, DefaultOrientationShowsTheNewValueAsSoonAsTheCommandEnds) {
  OpenDefaults();
  host.TypeText("o");
  Expect([&] {
    EXPECT_EQ(At(23, 18, 34), " Horizontal ");
    EXPECT_EQ(DefaultsRow(15), " Orientation  V");
  });
  host.TypeText("h");
  Expect([&] {
    EXPECT_EQ(EditorSettings.Orientation, Horizontal);
    EXPECT_EQ(DefaultsRow(15), " Orientation  H");
    EXPECT_TRUE(HelpRowIs(" Menus scroll horizontally"));
    EXPECT_EQ(UserMenu->Root->Orientation, Horizontal);
  });
  host.TypeText("v");
  Expect([&] {
    EXPECT_EQ(EditorSettings.Orientation, Vertical);
    EXPECT_EQ(DefaultsRow(15), " Orientation  V");
    EXPECT_TRUE(AttrRun(23, 19, 34, 0x7E));
    EXPECT_TRUE(HelpRowIs(" Menus scroll vertically"));
    // The user's current submenu took it too, which is a change.
    EXPECT_EQ(UserMenu->Root->Orientation, Vertical);
    EXPECT_FALSE(MenuWritten);
  });
  AbandonAndExpectExit();
}

TEST_F(GlobalCmdsTest, MapTogglesTheMonochromeLook) {
  ResetMaker(PcMachine::kMda);
  OpenDefaults();
  Expect([&] {
    EXPECT_EQ(host.AttrAt(1, 2), 0x0E);   // the user's frame, raw
    EXPECT_EQ(host.AttrAt(16, 14), 0x09);  // "Help row"'s H, raw
    EXPECT_EQ(DefaultsRow(19), " Map        Off");
  });
  host.TypeText("m");
  Expect([&] {
    EXPECT_TRUE(ColorMapping);
    EXPECT_EQ(host.AttrAt(1, 2), 0x0F);
    EXPECT_TRUE(AttrRun(1, 2, 4, 0x0F));
    EXPECT_EQ(host.AttrAt(16, 14), 0x07);
    EXPECT_EQ(DefaultsRow(19), " Map         On");
  });
  host.TypeText("m");
  Expect([&] {
    EXPECT_FALSE(ColorMapping);
    EXPECT_EQ(host.AttrAt(1, 2), 0x0E);
    EXPECT_EQ(host.AttrAt(16, 14), 0x09);
    EXPECT_EQ(DefaultsRow(19), " Map        Off");
  });
  QuitAndExpectExit();
}

TEST_F(GlobalCmdsTest, RestoreBringsBackEveryStartValueAndTheShownValuesFollow) {
  Expect([&] { BuildUserTree(true); });
  OpenDefaults();
  host.TypeText("esoh").Key(keys::kEsc);  // explode, shadow, Horizontal
  host.TypeText("f2").Key(keys::kEsc);    // the single frame
  host.TypeText("d").Key(keys::kBackspace).Key(keys::kBackspace).TypeText("99").Key(keys::kEnter);
  host.TypeText("h").Key(keys::kBackspace).TypeText("5").Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(DefaultsRow(14), " Help row     5");
    EXPECT_EQ(DefaultsRow(15), " Orientation  H");
    EXPECT_EQ(DefaultsRow(16), " Explode     On");
    EXPECT_EQ(DefaultsRow(17), " Shadow      On");
    EXPECT_EQ(DefaultsRow(18), " Delay       99");
    EXPECT_EQ(EditorSettings.Frame, kFrameTable[1]);
    EXPECT_FALSE(EditorSettings == kEditorSettingsStart);
    EditorSettings.Colors.BodyColor = 0x47;
    EditorSettings.RootRow = 9;
    EditorSettings.ShadowMode = 0;
  });
  host.TypeText("r");
  Expect([&] {
    EXPECT_TRUE(EditorSettings == kEditorSettingsStart);
    EXPECT_EQ(DefaultsRow(13), " Frame         ");
    EXPECT_EQ(DefaultsRow(14), " Help row     1");
    EXPECT_EQ(DefaultsRow(15), " Orientation  V");
    EXPECT_EQ(DefaultsRow(16), " Explode    Off");
    EXPECT_EQ(DefaultsRow(17), " Shadow     Off");
    EXPECT_EQ(DefaultsRow(18), " Delay       10");
    EXPECT_EQ(DefaultsRow(20), " Restore       ");
    EXPECT_TRUE(AttrRun(15, 20, 29, 0x7E));
    EXPECT_TRUE(HelpRowIs("Restore default settings to original values"));
    // The user's menu keeps what the defaults gave it.
    EXPECT_TRUE(UserMenu->Root->Draw.Exploding);
    EXPECT_TRUE(UserMenu->Root->Draw.Shadowed);
    EXPECT_EQ(UserMenu->Root->Orientation, Horizontal);
    EXPECT_FALSE(MenuWritten);  // the frame and the orientation changed it
  });
  AbandonAndExpectExit();
}

TEST_F(GlobalCmdsTest, DefaultFrameSetsTheFrameOfNewSubmenus) {
  const char* items = "1234567";
  OpenDefaults();
  host.TypeText("f");
  for (int i = 0; i < 7; ++i) {
    host.TypeText(std::string(1, items[i]));
    Expect([&, i] { EXPECT_EQ(EditorSettings.Frame, kFrameTable[i]) << i; });
  }
  Expect([&] {
    // The user's root took the last one (double bar attached to a pull-down)
    // and the menu counts as changed.
    EXPECT_EQ(UserMenu->Root->Frame, kFrameTable[6]);
    EXPECT_EQ(At(1, 2, 4), "╤══╤");
    EXPECT_FALSE(MenuWritten);
  });
  AbandonAndExpectExit();
}

TEST_F(GlobalCmdsTest, RedrawPutsBackTheScreenAfterVideoMemoryWasSpoilt) {
  ScreenSnapshot before;
  Expect([&] { BuildUserTree(true); });
  OpenGlobal();
  host.TypeText("c").Key(keys::kSpace);  // browse and pick A1 right away
  OpenGlobal();
  host.Key(keys::kDown).Key(keys::kDown).Key(keys::kDown);  // Choose to Redraw
  Expect([&] { EXPECT_TRUE(HelpRowIs(" Redraw screen if it becomes corrupted")); });
  Snap(before);
  Expect([&] {
    // Garbage in the open, inside the user's box, on the command bar, in a
    // shadow and on the help row.
    for (int cell : {0, 79, 81, 160 + 2, 5 * 80 + 30, 6 * 80 + 10, 8 * 80 + 40, 24 * 80 + 3,
                     1999})
      PcWriteCell(VideoSeg, cell, 0x4F23);
  });
  host.Key(keys::kEnter);
  ExpectSameScreenAs(before);
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// Codes that name no command.

TEST_F(GlobalCmdsTest, CodesWithoutACommandDoNothing) {
  Expect([&] { BuildUserTree(false); });
  Expect([&] {
    ScreenSnapshot before = host.Snapshot();
    EditorSettingsRec settings = EditorSettings;
    for (CommandCode code : {0, 1, 4, 14, 23, 34, 38, 48, 57, 65, 74, 77, 80, 200, 255}) {
      EXPECT_FALSE(RunCommand(code)) << int(code);
      EXPECT_TRUE(ScreenDiff(before, host.Snapshot()).empty()) << int(code);
    }
    EXPECT_TRUE(EditorSettings == settings);
    EXPECT_FALSE(MenuWritten);
    EXPECT_FALSE(MenuEmpty);
  });
  AbandonAndExpectExit();
}

}  // namespace
}  // namespace tdms
