// menurun's session on the headless screen: choosing, leaving, and the
// launcher running an item's command and bringing the menu back.
#include "cli/menu_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_test_util.h"
#include "common/scratch_folder.h"
#include "engine/library_io.h"
#include "engine/library_test_util.h"
#include "engine/menu_screen.h"
#include "util/heap.h"
#include "util/reset.h"

namespace tdms {
namespace {

using clitest::Captured;
using libtest::Slurp;

// Runs each test in a scratch folder, where the commands leave their files, and checks at the end
// that no heap block is left.
class MenuRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Enter("menurun")); }
  // The menu has to be disposed of before the heap blocks are counted, or its own blocks would
  // fail the check. It is still null when Start stopped early.
  void TearDown() override {
    StopMenuScreen();
    if (m_ != nullptr) DisposeMenu(m_);
    EXPECT_EQ(HeapBlocksInUse(), 0);
    scratch_.Leave();
  }

  // The screen started headless on these keys, and a box of four items:
  // a plain one, a launcher item, one of a launcher key with a blank help
  // line, and a launcher item whose command fails.
  void Start(const std::string& keyNames) {
    clitest::StartHeadlessScreen(keyNames);
    // A failed ASSERT in the helper returns from the helper alone, so the failure is looked up
    // here before a menu is built on a screen that did not start.
    if (::testing::Test::HasFatalFailure()) return;
    m_ = NewMenu(CharSet{}, nullptr);
    SubMenu(5, 5, 0, Vertical, libtest::kDouble, libtest::kColorsA, "");
    // The fourth argument is the key. Plain has 1, below the launcher's 151, so its help line is
    // never run as a command.
    MenuItem("  Plain  ", 1, 3, 1, "a plain item");
    // The command appends, so the number of lines in log.txt tells how often it ran.
    MenuItem("Run", 2, 1, 151, "echo ran >> log.txt");
    MenuItem("Blank", 3, 1, 152, "   ");
    MenuItem("Fail", 4, 1, 160, "exit 3");
    PopSublevel();
    ResetMenu(m_);
    ASSERT_EQ(MenuStatus(), 0);
  }

  // Builds fresh options on each call, so no setting carries over between runs. With verbose
  // given, the launcher's messages go to that capture's error stream.
  RunOutcome Run(bool exec, const ItemDesc*& chosen, Captured* verbose = nullptr) {
    RunOptions o;
    o.exec = exec;
    if (verbose != nullptr) {
      o.launcher.verbose = true;
      o.launcher.err = verbose->io.err;
    }
    std::string error;
    RunOutcome outcome = RunMenu(m_, o, chosen, error);
    EXPECT_EQ(error, "");
    return outcome;
  }

  testing_support::ScratchFolder scratch_;
  Menu m_ = nullptr;
};

TEST_F(MenuRunTest, EnterChoosesAndEscLeaves) {
  Start("Enter");
  const ItemDesc* chosen = nullptr;
  ASSERT_EQ(Run(true, chosen), RunOutcome::Chosen);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(ChoiceText(chosen, PrintWhat::Key), "1");
  EXPECT_EQ(ChoiceText(chosen, PrintWhat::Name), "Plain");
  EXPECT_EQ(ChoiceText(chosen, PrintWhat::Help), "a plain item");

  // The same menu is run again without a new start, and chosen must be cleared rather than keep
  // the item of the first run.
  EXPECT_EQ(Run(true, chosen), RunOutcome::Left);  // the keys are used up: Esc
  EXPECT_EQ(chosen, nullptr);
}

TEST_F(MenuRunTest, WithoutExecALauncherItemIsChosen) {
  Start("Down Enter");
  const ItemDesc* chosen = nullptr;
  ASSERT_EQ(Run(false, chosen), RunOutcome::Chosen);
  EXPECT_EQ(chosen->Key, 151);
  // The missing log shows that the item was handed back without its command being run.
  EXPECT_FALSE(libtest::fs::exists("log.txt"));
}

TEST_F(MenuRunTest, ExecRunsCommandsAndComesBackToTheMenu) {
  // Run twice, the failing one, then the blank one, which is chosen.
  Start("Down Enter Enter Down Down Enter Up Enter");
  const ItemDesc* chosen = nullptr;
  Captured verbose;
  // The bar stays on an item after its command: Down and two Enters run Run twice, two Downs pass
  // Blank and reach Fail, Up goes back to Blank. Its help line holds only blanks, so it is chosen
  // and ends the session.
  ASSERT_EQ(Run(true, chosen, &verbose), RunOutcome::Chosen);
  EXPECT_EQ(chosen->Key, 152);
  EXPECT_EQ(Slurp("log.txt"), "ran\nran\n");
  EXPECT_EQ(verbose.Err(),
            "menurun: running: echo ran >> log.txt\nmenurun: exit status 0\n"
            "menurun: running: echo ran >> log.txt\nmenurun: exit status 0\n"
            "menurun: running: exit 3\nmenurun: exit status 3\n");
  EXPECT_TRUE(MenuScreenActive());
}

TEST_F(MenuRunTest, ReadFailuresNameTheLibraryAsTyped) {
  Start("");
  WriteMenu(m_, "MENUS.LIB", "100");
  ASSERT_EQ(MenuStatus(), 0);
  const std::string whole = Slurp("MENUS.LIB");
  // The menu is the only one in the library, so the missing 5 bytes belong to it: the library
  // still opens and the error names menu 100.
  libtest::Spit("CUT.LIB", whole.substr(0, whole.size() - 5));
  libtest::Spit("JUNK.LIB", std::string(300, 'j'));
  struct Case {
    const char* lib;
    const char* menu;
    const char* error;
  };
  const Case cases[] = {
      {"MENUS.LIB", "100", ""},
      {"NONE.LIB", "100", "typed: the library cannot be opened"},
      {"JUNK.LIB", "100", "typed: not a menu library (unknown signature)"},
      {"MENUS.LIB", "200", "typed has no menu named 200"},
      {"CUT.LIB", "100", "typed: menu 100: read error: data missing or out of place"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The path and the name for messages are passed separately; \"typed\" differs from each path,
    // so a message built from the path would fail.
    Menu m = ReadMenuToRun(c.lib, "typed", c.menu, error);
    EXPECT_EQ(error, c.error) << c.lib;
    // An empty expected text means success: a menu comes back exactly when there is no error.
    EXPECT_EQ(m != nullptr, *c.error == 0) << c.lib;
    if (m != nullptr) DisposeMenu(m);
    // A failed read must not leave its status behind for the next case.
    EXPECT_EQ(MenuStatus(), 0);
  }
}

TEST(LauncherTest, ShellStatuses) {
  struct Case {
    const char* command;
    int status;
  };
  // A shell killed by signal 9 counts as 128 + 9 = 137, and a program that is not found as 127. $$
  // is the shell's own process number, so it kills itself.
  const Case cases[] = {{"true", 0}, {"exit 7", 7}, {"kill -9 $$", 128 + 9}, {"exec /nonexistent/x 2>/dev/null", 127}};
  for (const Case& c : cases) EXPECT_EQ(RunShellCommand(c.command), c.status) << c.command;
}

TEST(LauncherTest, OnlyKeysFrom151WithAHelpLineCarryACommand) {
  // There is no fixture here, so the test resets the heap's layer itself before it puts strings
  // there.
  ResetUtil();
  struct Case {
    LongInt key;
    const char* help;
    const char* command;
  };
  // 150 and 151 lie on either side of the limit. A help line of blanks counts as none, but blanks
  // around a command are kept.
  const Case cases[] = {
      {150, "ls", ""}, {151, "ls -l", "ls -l"}, {151, "", ""}, {200, "  ", ""}, {999, " who ", " who "}};
  for (const Case& c : cases) {
    ItemDesc item{};
    item.Key = c.key;
    item.Help = StringToHeap(c.help);
    EXPECT_EQ(ItemCommand(&item), c.command) << c.key << c.help;
    DisposeString(item.Help);
  }
  EXPECT_EQ(ItemCommand(nullptr), "");
}

}  // namespace
}  // namespace tdms
