/*
 * Drives the key test screen with a scripted headless host and compares the log it draws, row by
 * row, with the expected text. A test first queues keys, mouse events and Check callbacks, and
 * nothing is played until RunHeadless starts the screen. The callbacks run at their place in the
 * script, so they must come before the closing Esc pair to see the log still up. The last test
 * calls the line formatter directly, without a host.
 */
#include "maker/keytest.h"
#include "maker/reset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "screen/screen.h"

namespace tdms {
namespace {

// Trailing blanks cut.
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class KeyTestScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMaker();
  }
  // GoogleTest builds a new fixture for each test, so no script or screen contents carry over.
  HeadlessHost host;
};

TEST_F(KeyTestScreen, ShowsEachKeyAndClickUntilEscTwice) {
  host.Key(keys::F(1))
      .TypeText("a")
      .Key(keys::kCtrlLeft)
      .Key(keys::kEsc)          // one Esc alone does not end it
      .Key(keys::Alt('x'))
      .Click(kLeftButton, 10, 5)
      .MousePress(kLeftButton, 7, 20)
      .MousePress(kRightButton, 7, 20)
      .MouseRelease(kRightButton, 7, 20)
      .MouseRelease(kLeftButton, 7, 20)
      .Click(kMiddleButton, 80, 25)
      .Break()
      .Check([&] {
        EXPECT_EQ(Trim(host.Row(3)), " 3B00h  F1");
        EXPECT_EQ(Trim(host.Row(4)), " 1E61h  'a'");
        EXPECT_EQ(Trim(host.Row(5)), " 7300h  Ctrl-Left");
        EXPECT_EQ(Trim(host.Row(6)), " 011Bh  Esc");
        EXPECT_EQ(Trim(host.Row(7)), " 2D00h  Alt-X");
        EXPECT_EQ(Trim(host.Row(8)), " EF00h  Mouse left          cell 10,5  buttons left");
        // The four press and release events of the two buttons leave just this one row; the middle
        // click follows directly on row 10.
        EXPECT_EQ(Trim(host.Row(9)), " ED00h  Mouse both          cell 7,20  buttons left+right");
        EXPECT_EQ(Trim(host.Row(10)), " EC00h  Mouse middle        cell 80,25  buttons middle");
        EXPECT_EQ(Trim(host.Row(11)), " 0000h  Ctrl-Break");
        EXPECT_EQ(host.AttrAt(2, 3), 0x0E);  // the word stands out
        EXPECT_EQ(host.AttrAt(9, 3), 0x07);
        EXPECT_FALSE(host.CursorVisible());
      })
      .Key(keys::kEsc)
      .Key(keys::kEsc);
  HeadlessRun run = RunHeadless(host, [] { return RunKeyTest(); });
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.exitCode, 0);
  // Had the earlier lone Esc counted towards the pair, the run would have ended with one Esc still
  // queued.
  EXPECT_TRUE(host.ScriptEmpty());
  EXPECT_TRUE(BreakEnabled);  // put back after the screen
}

TEST_F(KeyTestScreen, LogScrollsKeepingTheNewestAtTheBottom) {
  for (int i = 0; i < 30; ++i) host.TypeText(std::string(1, char('A' + i % 26)));
  host.Check([&] {
    // 21 log rows (3-23); the last of the 30 keys is 'D' on row 23.
    EXPECT_EQ(Trim(host.Row(23)), " 2044h  'D'");
    EXPECT_EQ(Trim(host.Row(22)), " 2E43h  'C'");
    // Nine of the 30 keys have scrolled off (30 - 21), so the top row shows i = 9, 'J'.
    EXPECT_EQ(Trim(host.Row(3)), " 244Ah  'J'");
  });
  host.Keys({keys::kEsc, keys::kEsc});
  EXPECT_TRUE(RunHeadless(host, [] { return RunKeyTest(); }).returned);
}

TEST(KeyTestLine, Formats) {
  // A key gets no cell or buttons text; the zeros passed for its position do not show.
  EXPECT_EQ(KeyTestLine(0x3B00, 0, 0), "3B00h  F1");
  EXPECT_EQ(KeyTestLine(0xEE00, 33, 12), "EE00h  Mouse right         cell 33,12  buttons right");
  EXPECT_EQ(KeyTestLine(0xE900, 1, 1), "E900h  Mouse all three     cell 1,1  buttons left+right+middle");
}

}  // namespace
}  // namespace tdms
