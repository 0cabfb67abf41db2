/*
 * Queues keys, mouse steps, waits and checks on a scripted host, then runs a small program against
 * it and compares what the program saw with what was expected. Control passes through Idle: the
 * program calls it to wait, and there the host hands over the next steps, moves its virtual clock
 * and presents the screen. A wait that finds the script empty ends the run from inside the call,
 * which is why many of the programs loop forever. Results are therefore kept in variables outside
 * the lambda and examined once RunHeadless comes back. The emulated PC is global, so it is powered
 * on afresh before each test and the script is queued before the run.
 */
#include "platform/headless_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.h"

namespace tdms {
namespace {

// A program that reads every key it is given until the script runs dry.
std::vector<Word> ReadAllKeys(HeadlessHost& host) {
  std::vector<Word> got;
  HeadlessRun run = RunHeadless(host, [&] {
    for (;;) {
      // No deadline: this comes back when input arrives, and does not come back once the script is
      // dry, so it is the loop's only way out.
      ActiveHost()->Idle(-1);
      while (PcKeyWaiting()) got.push_back(PcKeyRead());
    }
  });
  EXPECT_TRUE(run.scriptExhausted);
  EXPECT_FALSE(run.runaway);
  return got;
}

// Row and column count from 1, cells from 0: row 3, column 10 starts at cell 2 * 80 + 9 = 169.
// Each character goes through Byte because a plain char may be signed, and 0xC9 would then be
// sign-extended and overwrite the attribute in the high byte.
void PutText(int row, int col, const std::string& text, Byte attr) {
  for (std::size_t i = 0; i < text.size(); ++i)
    PcWriteCell(kColorSeg, LongInt((row - 1) * 80 + col - 1 + int(i)),
                Word(attr << 8 | Byte(text[i])));
}

class HeadlessHostTest : public ::testing::Test {
 protected:
  void SetUp() override { PcPowerOn(); }
  // The host is a member and dies with the fixture, so the global pointer must not be left aimed
  // at it.
  void TearDown() override { SetActiveHost(nullptr); }
  HeadlessHost host;
};

TEST_F(HeadlessHostTest, KeysArriveInOrderOnePerWait) {
  host.Key(keys::F(1)).TypeText("aZ\r\t").Key(keys::Ctrl('q')).Key(keys::kCtrlLeft);
  std::vector<Word> got = ReadAllKeys(host);
  // The high byte is the scan code and the low byte the character, as in 0x1E61 for 'a'; F1 and
  // Ctrl-Left have no character, so their low byte is 0.
  EXPECT_EQ(got, (std::vector<Word>{0x3B00, 0x1E61, 0x2C5A, 0x1C0D, 0x0F09, 0x1011, 0x7300}));
  // One wait per key, plus the one that found the script empty.
  EXPECT_EQ(host.waits, 8);
}

TEST_F(HeadlessHostTest, QueuedKeysAreReadBeforeScriptedOnes) {
  // Whenever the scripted Esc is delivered, it lands behind these two in the ring.
  PcKeyPush(0x0012);
  PcKeyPush(0x000D);
  host.Key(keys::kEsc);
  EXPECT_EQ(ReadAllKeys(host), (std::vector<Word>{0x0012, 0x000D, 0x011B}));
}

TEST_F(HeadlessHostTest, FullRingDropsKeysTypedDuringAPause) {
  // Sixteen keys each arriving 1 ms apart while the program pauses for 100
  // ms without reading: the ring keeps 15.
  for (int i = 0; i < 16; ++i) host.Wait(1).Key(keys::OfChar(Byte('a' + i)));
  // Idle can come back early when a key arrives, so the pause has to loop on the clock rather than
  // trust one call.
  RunHeadless(host, [&] {
    while (host.NowMs() < 100) ActiveHost()->Idle(100);
  });
  EXPECT_EQ(host.NowMs(), 100);
  EXPECT_EQ(PcKeyCount(), 15);
}

TEST_F(HeadlessHostTest, VirtualTime) {
  struct Case {
    const char* name;
    std::int64_t wait;       // script: Wait(wait) then a key
    // Idle takes a point on the clock, not a length of time, hence now + pause.
    std::int64_t pause;      // program: Idle(now + pause) once, then waits for input
    std::int64_t afterPause; // clock after the pause
    bool keyDuringPause;
    std::int64_t atKey;      // clock when the key was read
  };
  // With a wait of 40 and a pause of 100, the first Idle comes back at 40 with the key in the
  // ring, and the program reads it at 100 when its pause is over. A key with no wait before it is
  // not delivered during a pause, only once the program waits for input.
  const Case cases[] = {
      {"wait longer than the pause", 300, 100, 100, false, 300},
      {"wait ends inside the pause", 40, 100, 40, true, 100},
      {"no wait: key waits for the program", 0, 100, 100, false, 100},
      {"zero pause", 50, 0, 0, false, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcPowerOn();
    HeadlessHost h;
    if (c.wait) h.Wait(c.wait);
    h.Key(keys::kEnter);
    // The -1 stays, and fails the comparison, if the run ends before the program gets this far.
    std::int64_t afterPause = -1, atKey = -1;
    bool during = false;
    RunHeadless(h, [&] {
      h.Idle(h.NowMs() + c.pause);
      afterPause = h.NowMs();
      during = PcKeyWaiting();
      while (h.NowMs() < c.pause) h.Idle(c.pause);
      while (!PcKeyWaiting()) h.Idle(-1);
      atKey = h.NowMs();
      PcKeyRead();
      h.Idle(-1);
    });
    EXPECT_EQ(afterPause, c.afterPause);
    EXPECT_EQ(during, c.keyDuringPause);
    EXPECT_EQ(atKey, c.atKey);
  }
}

// A check runs when the program waits, after it has finished drawing. The first sees "one"; the
// second is queued behind the key, so it runs at the wait after "two" was drawn.
TEST_F(HeadlessHostTest, ChecksSeeTheSettledScreenAndCursor) {
  std::vector<std::string> seen;
  host.Check([&] { seen.push_back(host.Row(1).substr(0, 3)); })
      .Key(keys::kDown)
      .Check([&] {
        seen.push_back(host.Row(1).substr(0, 3));
        // The host counts from 1 and the video service from 0, so row 1, column 4 below reads as
        // row 2, column 5; the shape's lines are not shifted.
        EXPECT_EQ(host.CursorCol(), 5);
        EXPECT_EQ(host.CursorRow(), 2);
        EXPECT_EQ(host.CursorFirstLine(), 5);
        EXPECT_EQ(host.CursorLastLine(), 7);
      });
  RunHeadless(host, [&] {
    PutText(1, 1, "one", 0x1F);
    for (;;) {
      host.Idle(-1);
      if (PcKeyWaiting()) {
        PcKeyRead();
        PutText(1, 1, "two", 0x1F);
        PcVideoSetCursorPos(0, 1, 4);
        PcVideoSetCursorShape(5, 7);
      }
    }
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
}

TEST_F(HeadlessHostTest, ScreenReadsGlyphsAttributesAndSnapshots) {
  PutText(3, 10, "\xC9\xCD A", 0x4E);
  // Row gives UTF-8: the two box glyphs take three bytes each, so four cells are 3 + 3 + 1 + 1 = 8
  // bytes. RowBytes keeps one byte per cell.
  EXPECT_EQ(host.Row(3).substr(9, 8), "╔═ A");
  EXPECT_EQ(host.RowBytes(3).substr(9, 4), "\xC9\xCD A");
  EXPECT_EQ(host.CharAt(12, 3), ' ');
  EXPECT_EQ(host.AttrAt(13, 3), 0x4E);
  EXPECT_EQ(host.AttrAt(14, 3), 0x07);
  EXPECT_EQ(host.AttrAt(0, 3), 0x07);     // outside reads blank
  EXPECT_EQ(host.CharAt(81, 3), ' ');
  EXPECT_EQ(host.Row(26), "");
  // Blank rows 1 and 2 come out as bare newlines, while the leading spaces of row 3 are kept.
  EXPECT_EQ(host.ScreenText().substr(0, 4), "\n\n  ");

  host.recordSnapshots = true;
  host.Key(keys::kEsc);
  RunHeadless(host, [&] {
    host.Idle(-1);
    PcKeyRead();
    PutText(3, 10, "B", 0x70);
    host.Idle(-1);
  });
  // One snapshot per wait, including the last wait that finds no more script and ends the run.
  ASSERT_EQ(host.snapshots.size(), 2u);
  EXPECT_EQ(host.snapshots[0].CharAt(10, 3), 0xC9);
  EXPECT_EQ(host.snapshots[1].CharAt(10, 3), 'B');
  EXPECT_EQ(host.snapshots[1].AttrAt(10, 3), 0x70);
  EXPECT_EQ(host.snapshots[1].Row(3).substr(9, 1), "B");
}

TEST_F(HeadlessHostTest, MeasuresWhatATerminalWouldBeSent) {
  host.measureTerminalBytes = true;
  host.Keys({keys::kDown, keys::kDown, keys::kDown});
  std::vector<std::uint64_t> perKey;
  RunHeadless(host, [&] {
    for (;;) {
      // Presenting happens inside Idle, so the difference across the call is what that one wait
      // sent. The fourth wait does not return, which leaves three entries for three keys.
      std::uint64_t before = host.terminalBytes;
      host.Idle(-1);
      perKey.push_back(host.terminalBytes - before);
      if (PcKeyWaiting()) {
        PcKeyRead();
        PutText(1, 1, "x", 0x1F);  // one cell changes, then stays
      }
    }
  });
  ASSERT_EQ(perKey.size(), 3u);
  EXPECT_GT(perKey[0], 0u);     // the first present clears and draws the screen
  EXPECT_GT(perKey[1], 0u);     // one cell
  EXPECT_LT(perKey[1], 30u);
  EXPECT_EQ(perKey[2], 0u);     // the same cell again: nothing to send
}

// The driver calls a plain function pointer that carries no context, so the record has to be
// global and is cleared before use.
std::vector<Word> gEvents;  // conditions << 8 | buttons, one per event
std::vector<int> gEventX, gEventY;
void RecordEvent(Word conditions, Word buttons, int x, int y) {
  gEvents.push_back(Word(conditions << 8 | buttons));
  gEventX.push_back(x);
  gEventY.push_back(y);
}

TEST_F(HeadlessHostTest, MouseStepsReachTheDriver) {
  gEvents.clear();
  gEventX.clear();
  gEventY.clear();
  PcMouseSetHandler(0x7F, &RecordEvent);
  host.MouseMove(10, 5)
      .MousePress(kLeftButton, 10, 5)
      .MousePress(kRightButton, 10, 5)
      .MouseRelease(kRightButton, 11, 5)
      .MouseRelease(kLeftButton, 11, 5)
      .MousePixels(0, 192, kMiddleButton);
  RunHeadless(host, [&] {
    for (;;) host.Idle(-1);
  });
  // conditions: 01 moved, 02 left down, 04 left up, 08 right down, 10 right up, 20 middle down
  EXPECT_EQ(gEvents, (std::vector<Word>{0x0100, 0x0201, 0x0803, 0x1101, 0x0400, 0x2104}));
  // Cells become the pixel of their corner, 8 to a cell: column 10 gives 9 * 8 = 72 and row 5
  // gives 4 * 8 = 32. MousePixels passes its numbers straight through.
  EXPECT_EQ(gEventX, (std::vector<int>{72, 72, 72, 80, 80, 0}));
  EXPECT_EQ(gEventY, (std::vector<int>{32, 32, 32, 32, 32, 192}));
}

TEST_F(HeadlessHostTest, AProgramWaitingForTheMouseGetsItWhileKeysWait) {
  // The program waits for a press and a release and reads no keys meanwhile
  // (as the chord wait does); a key typed first must not block the script.
  host.Key(keys::kEnter).MousePress(kLeftButton, 3, 3).MouseRelease(kLeftButton, 3, 3);
  bool sawPress = false, sawRelease = false;
  // Press and release must come at separate waits; delivered together, the buttons would already
  // read 0 again and the first loop would miss the press.
  HeadlessRun run = RunHeadless(host, [&] {
    while (PcMouse().buttons == 0) host.Idle(-1);
    sawPress = true;
    while (PcMouse().buttons != 0) host.Idle(-1);
    sawRelease = true;
  });
  EXPECT_TRUE(run.returned);
  EXPECT_TRUE(sawPress && sawRelease);
  // Enter was delivered but not read, so it is still in the ring.
  EXPECT_EQ(PcKeyCount(), 1);
}

bool gBroke = false;
void NoteBreak() { gBroke = true; }

TEST_F(HeadlessHostTest, BreakRunsTheBreakVectorAndStoresKeyWordZero) {
  gBroke = false;
  PcSetBreakVector(&NoteBreak);
  host.Break();
  std::vector<Word> got = ReadAllKeys(host);
  EXPECT_TRUE(gBroke);
  // PcKeyRead also gives 0 for an empty ring, so only PcKeyWaiting can tell this stored zero from
  // no key at all.
  EXPECT_EQ(got, (std::vector<Word>{0x0000}));
}

TEST_F(HeadlessHostTest, RunEndsCleanlyByEveryRoute) {
  HeadlessRun returned = RunHeadless(host, [] { return 7; });
  EXPECT_TRUE(returned.returned);
  EXPECT_EQ(returned.exitCode, 7);

  HeadlessRun exited = RunHeadless(host, [] { PcRaiseDosBreak(); });
  EXPECT_TRUE(exited.exited);
  EXPECT_EQ(exited.exitCode, 255);

  HeadlessRun dry = RunHeadless(host, [&] { host.Idle(-1); });
  EXPECT_TRUE(dry.scriptExhausted);
  EXPECT_FALSE(dry.runaway);

  // A deadline of now never moves the virtual clock, so nothing in the script or the time can end
  // this loop; the host has to notice the spinning itself.
  HeadlessRun spinning = RunHeadless(host, [&] {
    for (;;) host.Idle(host.NowMs());
  });
  EXPECT_TRUE(spinning.scriptExhausted);
  EXPECT_TRUE(spinning.runaway);

  // The host and the break vector are put back.
  EXPECT_EQ(ActiveHost(), nullptr);
  EXPECT_NE(PcGetDosBreakVector(), nullptr);
}

}  // namespace
}  // namespace tdms
