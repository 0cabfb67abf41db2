/*
 * Checks how a terminal's name, its terminfo entry and the COLORTERM text become the TerminalCaps
 * the writer works from. Tables cover installed entries and the COLORTERM request, while entries
 * compiled on the spot cover the extended flags. The tests that change TERMINFO or NO_COLOR put
 * the old value back, since the environment is shared by the whole process.
 */
#include "platform/terminal_caps.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tdms {
namespace {

// Entries every Debian system has (ncurses-base), as the terminfo library
// reads them, and what the writer makes of them.
TEST(TerminalCaps, EntriesGiveEraseAndColours) {
  struct Case {
    const char* term;
    bool bce;
    int colours;  // what the writer uses: 16, 8 or 0
    bool trueColour;
  };
  const Case cases[] = {
      {"xterm-256color", true, 16, false},
      {"xterm", true, 16, false},  // the plain entry names 8; every xterm has 16
      {"screen", false, 8, false},
      {"screen-256color", false, 16, false},
      {"tmux-256color", false, 16, false},
      {"linux", true, 8, false},
      {"vt220", false, 0, false},
      {"no-such-terminal-anywhere", true, 16, false},  // taken as an xterm
      {nullptr, true, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "(unset)");
    const TerminalCaps caps = TerminalCapsFor(c.term, nullptr, true);
    EXPECT_EQ(caps.bce, c.bce);
    EXPECT_EQ(caps.colours, c.colours);
    EXPECT_EQ(caps.trueColor, c.trueColour);
    EXPECT_TRUE(caps.utf8);
  }
  // The unknown name counts as not found here, yet the table above expects an xterm's values for
  // it: the fallback is made in TerminalCapsFor, not in reading the entry.
  EXPECT_TRUE(ReadTerminalEntry("screen").found);
  EXPECT_FALSE(ReadTerminalEntry("no-such-terminal-anywhere").found);
  EXPECT_TRUE(TerminalCapsFor("linux", nullptr, false).linuxConsole);
}

// Direct colour named by the entry's extended flags (ncurses' RGB, tmux's
// Tc): entries compiled here with tic, as a user's own ~/.terminfo has them.
TEST(TerminalCaps, ExtendedFlagsNameTrueColour) {
  if (std::system("command -v tic >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tic";
  char dir[] = "/tmp/tdms-tic-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string src = std::string(dir) + "/fake.src";
  FILE* f = std::fopen(src.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // tdms-plain has 256 colours but no flag, so its false result below shows that such a colour
  // count alone does not bring true colour.
  std::fputs("tdms-rgb|direct colour,\n\tbce, RGB, colors#0x1000000, cup=\\E[%i%p1%d;%p2%dH,\n"
             "tdms-tc|tmux's flag,\n\tTc, colors#256, cup=\\E[%i%p1%d;%p2%dH,\n"
             "tdms-plain|no flag,\n\tcolors#256, cup=\\E[%i%p1%d;%p2%dH,\n",
             f);
  std::fclose(f);
  // With -x tic keeps capability names it does not know, such as Tc; without it they would be
  // missing from the compiled entry.
  ASSERT_EQ(std::system(("tic -x -o " + std::string(dir) + " " + src + " 2>/dev/null").c_str()), 0);
  const char* old = std::getenv("TERMINFO");
  // Copied because setenv may invalidate the pointer getenv gave; afterwards old only tells
  // whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("TERMINFO", dir, 1);
  EXPECT_TRUE(TerminalCapsFor("tdms-rgb", nullptr, true).trueColor);
  EXPECT_TRUE(TerminalCapsFor("tdms-rgb", nullptr, true).bce);
  EXPECT_TRUE(TerminalCapsFor("tdms-tc", nullptr, true).trueColor);
  EXPECT_FALSE(TerminalCapsFor("tdms-tc", nullptr, true).bce);
  EXPECT_FALSE(TerminalCapsFor("tdms-plain", nullptr, true).trueColor);
  if (old) setenv("TERMINFO", saved.c_str(), 1); else unsetenv("TERMINFO");
  std::system(("rm -rf " + std::string(dir)).c_str());
}

TEST(TerminalCaps, ColortermAsksForTrueColourWhereThereAreColours) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool trueColour;
  };
  // screen has 8 colours in the first table and is raised to true colour by 24bit, while vt220 has
  // 0 and stays without it.
  const Case cases[] = {
      {"xterm-256color", "truecolor", true}, {"screen", "24bit", true},
      {"xterm-256color", "yes", false},      {"xterm-256color", "", false},
      {"vt220", "truecolor", false},  // no colours at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.colorterm);
    EXPECT_EQ(TerminalCapsFor(c.term, c.colorterm, true).trueColor, c.trueColour);
  }
}

TEST(TerminalCaps, NoColorCountsWhenSetAndNotEmpty) {
  const char* old = std::getenv("NO_COLOR");
  const std::string saved = old ? old : "";
  unsetenv("NO_COLOR");
  EXPECT_FALSE(NoColorAsked());
  // Set but empty is a case of its own: getenv then gives a pointer to an empty string, so a test
  // for null alone would answer true.
  setenv("NO_COLOR", "", 1);
  EXPECT_FALSE(NoColorAsked());
  setenv("NO_COLOR", "1", 1);
  EXPECT_TRUE(NoColorAsked());
  if (old) setenv("NO_COLOR", saved.c_str(), 1); else unsetenv("NO_COLOR");
}

}  // namespace
}  // namespace tdms
