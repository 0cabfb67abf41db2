#include "maker/maker_main.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/line_editor.h"
#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "maker/maker_state.h"
#include "maker_fixture.h"
#include "maker_state_fixture.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/heap.h"

namespace tdms {
namespace {

class MakerMainTest : public MakerTest {
 protected:
  void ExpectItemPullDownOpen() {
    EXPECT_EQ(At(43, 8, 59), "╦═══════════════╦");
    EXPECT_EQ(At(43, 9, 59), "║ Add       ^I  ║");
    EXPECT_EQ(At(43, 17, 59), "╚═══════════════╝");
  }
};

// ---------------------------------------------------------------------------
// The start-up screen.

TEST_F(MakerMainTest, StartUpScreen) {
  Expect([&] {
    // The command bar, rows 6 to 8, columns 7 to 75, the title centred.
    EXPECT_EQ(At(7, 6, 75),
              "╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗");
    EXPECT_EQ(At(7, 7, 75),
              "║  Global             Submenu             Item                File  ║");
    EXPECT_EQ(At(7, 8, 43), "╚" + Rep("═", 35) + "╦");
    EXPECT_EQ(At(59, 8, 75), "╦═══════════════╝");
    EXPECT_EQ(At(1, 6, 6), "      ");
    // The Item pull-down at column 43, row 8.
    ExpectItemPullDownOpen();
    const char* items[] = {"Add       ^I", "Edit      ^E", "Move      ^A", "Order     ^O",
                           "Key",          "Help/Exec Cmd", "Select char", "Remove"};
    for (int i = 0; i < 8; ++i) {
      std::string text = std::string(" ") + items[i];
      text.resize(15, ' ');
      EXPECT_EQ(At(44, 9 + i, 58), text) << i;
    }
    // Its help line on the last row, the user's empty box at column 1, row 2.
    EXPECT_TRUE(HelpRowIs(" Add a new item to the current submenu"));
    EXPECT_EQ(At(1, 2, 5), "╔══╗ ");
    EXPECT_EQ(At(1, 3, 5), "╚══╝ ");
    EXPECT_EQ(At(1, 4, 5), "     ");
    EXPECT_FALSE(host.CursorVisible());

    // Colours: frame 17, header 4E, body 1B, current 7E, selection character
    // 1E, help row 0E, disabled 17; the user's frame 0E.
    EXPECT_TRUE(AttrRun(7, 6, 26, 0x17));
    EXPECT_TRUE(AttrRun(27, 6, 55, 0x4E));
    EXPECT_TRUE(AttrRun(48, 7, 53, 0x7E));               // " Item " is current
    EXPECT_EQ(host.AttrAt(9, 7), 0x1B);                  // " Global "
    EXPECT_EQ(host.AttrAt(10, 7), 0x1E);                 // its 'G'
    EXPECT_TRUE(AttrRun(28, 7, 36, 0x17));               // " Submenu " disabled
    EXPECT_TRUE(AttrRun(44, 9, 58, 0x7E));               // "Add" highlighted
    EXPECT_TRUE(AttrRun(44, 10, 58, 0x17));              // "Edit" disabled
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
    EXPECT_TRUE(AttrRun(1, 2, 4, 0x0E));
  });
  QuitAndExpectExit();
}

// Colours and mouse pointer by screen kind, with and without a mouse.
struct ScreenKindCase {
  const char* name;
  PcMachine machine;
  bool mouse;
  Byte frame, header, body, select, selChar, help, disabled;
  Word screenMask, cursorMask;
};

void PrintTo(const ScreenKindCase& c, std::ostream* os) { *os << c.name; }

class MakerStartUpKinds : public MakerMainTest,
                          public ::testing::WithParamInterface<ScreenKindCase> {};

TEST_P(MakerStartUpKinds, ColoursAndPointer) {
  const ScreenKindCase& c = GetParam();
  ResetMaker(c.machine, 25, c.mouse);
  Expect([&] {
    EXPECT_TRUE(AttrRun(7, 6, 26, c.frame));
    EXPECT_TRUE(AttrRun(27, 6, 55, c.header));
    EXPECT_EQ(host.AttrAt(9, 7), c.body);
    EXPECT_EQ(host.AttrAt(10, 7), c.selChar);
    EXPECT_TRUE(AttrRun(48, 7, 53, c.select));
    EXPECT_TRUE(AttrRun(44, 9, 58, c.select));
    EXPECT_TRUE(AttrRun(44, 10, 58, c.disabled));
    EXPECT_TRUE(AttrRun(1, 25, 80, c.help));
    EXPECT_EQ(PcMouse().shown, c.mouse);
    // The menu engine and the line editor read clicks only with a mouse.
    EXPECT_EQ(MenuMouseEnabled, c.mouse);
    EXPECT_EQ(EditOptions.mouseEnabled, c.mouse);
    if (c.mouse) {
      EXPECT_EQ(PcMouse().screenMask, c.screenMask);
      EXPECT_EQ(PcMouse().cursorMask, c.cursorMask);
    }
  });
  QuitAndExpectExit();
  EXPECT_FALSE(PcMouse().shown) << "the pointer stays on after the exit";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MakerStartUpKinds,
    ::testing::Values(
        ScreenKindCase{"ColourWithMouse", PcMachine::kVga, true, 0x17, 0x4E, 0x1B, 0x7E, 0x1E,
                       0x0E, 0x17, 0x00FF, 0x4F00},
        ScreenKindCase{"MonochromeWithMouse", PcMachine::kMda, true, 0x07, 0x70, 0x07, 0x70,
                       0x09, 0x07, 0x07, 0x0000, 0x0F04},
        ScreenKindCase{"ColourWithoutMouse", PcMachine::kVga, false, 0x17, 0x4E, 0x1B, 0x7E,
                       0x1E, 0x0E, 0x17, 0, 0}),
    [](const ::testing::TestParamInfo<ScreenKindCase>& i) { return std::string(i.param.name); });

TEST_F(MakerMainTest, QuitLeavesTheUsersMenuAndPutsTheCursorOnRow25) {
  QuitAndExpectExit();
  for (int row = 6; row <= 17; ++row)
    EXPECT_EQ(At(1, row, 80), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(At(1, 2, 4), "╔══╗");
  EXPECT_EQ(At(1, 3, 4), "╚══╝");
  EXPECT_EQ(host.CursorCol(), 1);
  EXPECT_EQ(host.CursorRow(), 25);
}

// The cursor hidden for the run comes back at exit with the shape it had
// when the maker started.
TEST_F(MakerMainTest, QuitGivesTheCursorBackItsStartShape) {
  PcVideoSetCursorShape(2, 7);
  Expect([&] { EXPECT_FALSE(host.CursorVisible()); });
  QuitAndExpectExit();
  EXPECT_TRUE(host.CursorVisible());
  EXPECT_EQ(host.CursorFirstLine(), 2);
  EXPECT_EQ(host.CursorLastLine(), 7);
}

// The command menu's boxes cast block shadows in its shadow colour: a row
// of upper halves below, offset one column, and a full block at the right
// of every row but the top one.
TEST_F(MakerMainTest, CommandMenuCastsBlockShadows) {
  Expect([&] {
    // The bar (columns 7 to 75, rows 6 to 8): right band at column 76,
    // bottom band on row 9 from column 8 to 76, under the pull-down's box.
    for (int row : {7, 8}) EXPECT_EQ(At(76, row, 76), "█") << row;
    EXPECT_EQ(At(76, 6, 76), " ");
    EXPECT_EQ(At(7, 9, 42), " " + Rep("▀", 35));
    EXPECT_EQ(At(61, 9, 77), Rep("▀", 16) + " ");
    // The Item pull-down (columns 43 to 59, rows 8 to 17).
    for (int row = 9; row <= 17; ++row) EXPECT_EQ(At(60, row, 60), "█") << row;
    EXPECT_EQ(At(43, 18, 61), " " + Rep("▀", 17) + " ");
    EXPECT_TRUE(AttrRun(8, 9, 42, 0x03));
    EXPECT_TRUE(AttrRun(60, 9, 76, 0x03));
    EXPECT_TRUE(AttrRun(44, 18, 60, 0x03));
    EXPECT_EQ(host.AttrAt(76, 7), 0x03);
  });
  QuitAndExpectExit();
}

TEST_F(MakerMainTest, QuitOnA50RowScreenStillLeavesTheCursorOnRow25) {
  ResetMaker(PcMachine::kVga, 50);
  Expect([&] { EXPECT_TRUE(HelpRowIs(" Add a new item to the current submenu", 50)); });
  QuitAndExpectExit();
  EXPECT_EQ(host.CursorRow(), 25);
  EXPECT_EQ(host.CursorCol(), 1);
}

// ---------------------------------------------------------------------------
// Walking the command menu.

TEST_F(MakerMainTest, DisabledItemsAreSkippedInTheItemPullDown) {
  // Everything below Add is disabled while the menu is empty.
  for (Word k : {keys::kDown, keys::kUp, keys::kEnd, keys::kHome}) {
    host.Key(k);
    Expect([&] {
      EXPECT_TRUE(AttrRun(44, 9, 58, 0x7E));
      EXPECT_TRUE(HelpRowIs(" Add a new item to the current submenu"));
    });
  }
  QuitAndExpectExit();
}

TEST_F(MakerMainTest, LeftAndRightMoveAlongTheBar) {
  // Right: the Item pull-down closes, File's opens with Read lib current.
  host.Key(keys::kRight);
  Expect([&] {
    EXPECT_EQ(At(45, 12, 50), "      ");
    EXPECT_EQ(At(53, 8, 53), "╦");
    EXPECT_EQ(At(54, 9, 73), " Read lib        ^R ");
    EXPECT_TRUE(AttrRun(54, 9, 73, 0x7E));
    EXPECT_TRUE(AttrRun(68, 7, 73, 0x7E));  // " File " current on the bar
    EXPECT_TRUE(HelpRowIs(" Read a menu from a menu library"));
  });
  // Right again wraps to Global; its first two items are disabled, so
  // Defaults comes up current.
  host.Key(keys::kRight);
  Expect([&] {
    EXPECT_EQ(At(60, 10, 62), "   ");
    EXPECT_EQ(At(8, 8, 8), "╦");
    EXPECT_EQ(At(9, 11, 19), " Defaults  ");
    EXPECT_TRUE(AttrRun(9, 11, 19, 0x7E));
    EXPECT_TRUE(AttrRun(9, 9, 19, 0x17));  // Choose disabled
    EXPECT_TRUE(HelpRowIs(" Select default colors, frame, orientation and help row"));
  });
  // Left from Global wraps back to File, then reaches Item.
  host.Key(keys::kLeft);
  Expect([&] { EXPECT_TRUE(AttrRun(54, 9, 73, 0x7E)); });
  host.Key(keys::kLeft);
  Expect([&] { ExpectItemPullDownOpen(); });
  // From Item, Left passes the disabled Submenu and lands on Global.
  host.Key(keys::kLeft);
  Expect([&] {
    EXPECT_TRUE(AttrRun(9, 7, 16, 0x7E));
    EXPECT_TRUE(AttrRun(9, 11, 19, 0x7E));
  });
  QuitAndExpectExit();
}

TEST_F(MakerMainTest, HomeEndAndEscInTheGlobalPullDown) {
  host.Key(keys::kLeft);  // Global pull-down, Defaults current
  host.Key(keys::kEnd);   // Keys is disabled: Info is the last selectable
  Expect([&] {
    EXPECT_TRUE(AttrRun(9, 13, 19, 0x7E));
    EXPECT_TRUE(HelpRowIs(" Show information about menu system"));
  });
  host.Key(keys::kHome);  // Choose and New are disabled: back on Defaults
  Expect([&] { EXPECT_TRUE(AttrRun(9, 11, 19, 0x7E)); });
  host.Key(keys::kEsc);  // closes the pull-down; the bar stays
  Expect([&] {
    EXPECT_EQ(At(8, 11, 20), std::string(13, ' '));
    EXPECT_TRUE(AttrRun(9, 7, 16, 0x7E));
    EXPECT_TRUE(
        HelpRowIs(" Create a new menu, choose item to edit, or select default settings"));
  });
  host.Key(keys::kEsc);  // Esc on the bar ends a choice that runs no command
  Expect([&] { EXPECT_TRUE(AttrRun(9, 7, 16, 0x7E)); });
  host.Key(keys::kDown);  // opens Global again
  Expect([&] { EXPECT_TRUE(AttrRun(9, 11, 19, 0x7E)); });
  QuitAndExpectExit();
}

TEST_F(MakerMainTest, DefaultsOpensItsSubmenuWithValuesAtTheRightEdge) {
  host.Key(keys::kLeft).Key(keys::kEnter);
  Expect([&] {
    // The Defaults box: column 14, row 12, inner columns 15 to 29.
    EXPECT_EQ(At(14, 12, 30), "╔═══════════════╗");
    EXPECT_EQ(At(15, 13, 29), " Frame         ");
    EXPECT_EQ(At(15, 14, 29), " Help row     1");
    EXPECT_EQ(At(15, 15, 29), " Orientation  V");
    EXPECT_EQ(At(15, 16, 29), " Explode    Off");
    EXPECT_EQ(At(15, 17, 29), " Shadow     Off");
    EXPECT_EQ(At(15, 18, 29), " Delay       10");
    EXPECT_EQ(At(15, 19, 29), " Map        Off");
    EXPECT_EQ(At(15, 20, 29), " Restore       ");
    EXPECT_TRUE(AttrRun(15, 13, 29, 0x7E));
    EXPECT_TRUE(HelpRowIs(" Choose default type of frame for submenus"));
  });
  // Enter on Frame opens the frame list beside it; Esc twice goes back.
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_EQ(At(22, 13, 22), "╔"); });
  host.Key(keys::kEsc).Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(At(14, 18, 30), std::string(17, ' '));
    EXPECT_TRUE(AttrRun(9, 11, 19, 0x7E));
  });
  QuitAndExpectExit();
}

TEST_F(MakerMainTest, SelectionCharactersAndEnterEndInQuit) {
  host.TypeText("f");  // not an item of the Item pull-down: nothing
  Expect([&] { ExpectItemPullDownOpen(); });
  host.Key(keys::kEsc).TypeText("F");  // on the bar: opens File
  Expect([&] { EXPECT_TRUE(AttrRun(54, 9, 73, 0x7E)); });
  host.TypeText("q");  // Quit chosen by its letter
  HeadlessRun r = Run();
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(MakerMainTest, EnterOnQuitEnds) {
  host.Key(keys::kRight).Key(keys::kEnd).Key(keys::kEnter);
  HeadlessRun r = Run();
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(MakerMainTest, MouseClicksOpenAndChoose) {
  // Click " File " on the bar: its pull-down opens; click Quit (row 13).
  host.Click(kLeftButton, 70, 7);
  Expect([&] {
    EXPECT_TRUE(AttrRun(54, 9, 73, 0x7E));
    EXPECT_EQ(At(45, 12, 50), "      ");
  });
  // A click on a disabled item (Write lib) does nothing.
  host.Click(kLeftButton, 60, 10);
  Expect([&] { EXPECT_TRUE(AttrRun(54, 9, 73, 0x7E)); });
  // The right button closes the pull-down like Esc.
  host.Click(kRightButton, 30, 20);
  Expect([&] { EXPECT_EQ(At(53, 10, 74), std::string(22, ' ')); });
  host.Click(kLeftButton, 70, 7);
  host.Click(kLeftButton, 60, 13);
  HeadlessRun r = Run();
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(MakerMainTest, ControlKeysThatAreNoExitCharsInTheEmptyStateDoNothing) {
  // ^E, ^S and ^D are neither exit characters nor bindings while the menu
  // is empty; ^W is no exit character while the menu counts as written.
  ScreenSnapshot start;
  Expect([&] { start = host.Snapshot(); });
  for (char c : {'e', 's', 'd', 'w', 'a', 'o', 'c', 'n'}) {
    host.Key(keys::Ctrl(c));
    Expect([&, c] {
      EXPECT_EQ(host.Snapshot().cells, start.cells) << "^" << c;
      EXPECT_TRUE(MenuEmpty);
    });
  }
  Expect([&] { ExpectItemPullDownOpen(); });
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// The command line.

TEST_F(MakerMainTest, SecondArgumentIsTypedAlone) {
  // No first argument: the second one is still typed, then Enter; here it
  // holds ^Q and ends the program without a scripted key.
  HeadlessRun r = Run({"", "7\x11"});
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(MakerMainTest, SecondArgumentsEnterReachesTheCommandMenu) {
  // "x" matches no item of the Item pull-down; the Enter after it chooses
  // Add, the current item, whose prompt then waits.
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Item name: "));
    EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
  });
  host.Key(keys::kEsc);
  Expect([&] { ExpectItemPullDownOpen(); });
  QuitAndExpectExit({"", "x"});
}

struct ArgCase {
  std::string second;
  bool quits;
};

TEST_F(MakerMainTest, ArgumentsReachTheProgramWholeUpToThePromptLength) {
  // More keys than the type-ahead ring holds all arrive; an argument is cut
  // where the name prompt would stop taking characters (125). Digits match
  // no item, so only a ^Q that gets through quits.
  for (const ArgCase& c : {ArgCase{"12345678901234\x11", true},
                           ArgCase{std::string(124, '5') + "\x11", true},
                           ArgCase{std::string(125, '5') + "\x11", false}}) {
    SetUp();
    HeadlessHost fresh;
    HeadlessRun r = RunHeadless(fresh, [&] { return MakerMain({"", c.second}); });
    EXPECT_EQ(r.returned, c.quits) << c.second.size();
    EXPECT_EQ(r.scriptExhausted, !c.quits);
    TearDown();
  }
}

// ---------------------------------------------------------------------------
// Failures.

TEST_F(MakerMainTest, EngineFailureIsReportedInsteadOfSpinning) {
  // The level of the Global pull-down cannot be allocated.
  Expect([] { HeapFailAfter(1); });
  host.Key(keys::kLeft);
  Expect([&] {
    EXPECT_EQ(At(1, 25, 38), "Out of memory. Press <Esc> to continue");
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
  });
  host.Key(keys::kEnter);  // only Esc goes on
  Expect([&] { EXPECT_EQ(At(1, 25, 14), "Out of memory."); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_TRUE(AttrRun(9, 7, 16, 0x7E));
    EXPECT_TRUE(
        HelpRowIs(" Create a new menu, choose item to edit, or select default settings"));
  });
  host.Key(keys::kEnter);  // the pull-down opens now
  Expect([&] { EXPECT_TRUE(AttrRun(9, 11, 19, 0x7E)); });
  QuitAndExpectExit();
}

TEST_F(MakerMainTest, NoMemoryForTheMenusEndsWithAMessage) {
  InitHeap(2000);
  Expect([&] { EXPECT_EQ(At(1, 25, 42), "Not enough memory to start the menu maker."); });
  host.Key(keys::kEsc);
  HeadlessRun r = Run();
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(At(1, 25, 42), "Not enough memory to start the menu maker.");
}

// ---------------------------------------------------------------------------
// The fixture itself: a program that ends before its checks ran fails.

TEST_F(MakerMainTest, ARunThatEndsBeforeItsScriptIsUsedUpFails) {
  host.Key(keys::Ctrl('q'));  // quits at once: the menu counts as written
  bool checked = false;
  Expect([&] { checked = true; });
  host.Key(keys::kEsc);
  EXPECT_NONFATAL_FAILURE(Run(), "ended before its script was used up");
  EXPECT_FALSE(checked);
}

}  // namespace
}  // namespace tdms
