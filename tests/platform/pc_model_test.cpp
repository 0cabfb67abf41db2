// The emulated PC on its own: memory safety, change tracking, the
// type-ahead ring, the video services, timer, speaker and mouse driver.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"
#include "platform/pc.h"

namespace tdms {
namespace {

// Starting at the mono segment, 0x8000 cells cover both buffers, since the colour buffer begins at
// mono cell 0x4000. Comparing two of these copies shows a stray write in either.
std::vector<Word> AllVideoMemory() {
  std::vector<Word> v;
  for (LongInt i = 0; i < 0x8000; ++i) v.push_back(PcReadCell(kMonoSeg, i));
  return v;
}

TEST(PcMemory, OutsideReadsBlankAndWritesAreDropped) {
  PcPowerOn();
  // 7 is odd, so i * 7 + 1 gives a different word in each of the 0x8000 cells and a read from the
  // wrong address cannot pass by luck.
  for (LongInt i = 0; i < 0x8000; ++i) PcWriteCell(kMonoSeg, i, Word(i * 7 + 1));
  const std::vector<Word> before = AllVideoMemory();
  const std::uint64_t gen = PcGeneration();
  // An address is seg * 16 + cell * 2. 0xAFFF:7 is the last word below the window and colour cell
  // 0x4000 the first above it. The huge cells guard the arithmetic: in 32 bits, -0x7FFFFFFF * 2
  // wraps to 2 and would land on colour cell 1.
  struct Addr {
    Word seg;
    LongInt cell;
  } outside[] = {
      {0x0000, 0},       {0xAFFF, 7},        {kMonoSeg, -1},
      {kColorSeg, 0x4000}, {0xC000, 0},      {0xFFFF, 0x7FFFFFFF},
      {kColorSeg, -0x7FFFFFFF}, {kMonoSeg, 0x10000},
  };
  for (const Addr& a : outside) {
    SCOPED_TRACE(::testing::Message() << std::hex << a.seg << ":" << a.cell);
    EXPECT_EQ(PcReadCell(a.seg, a.cell), kBlankCell);
    PcWriteCell(a.seg, a.cell, 0x4E41);
    PcWriteAttr(a.seg, a.cell, 0x4E);
  }
  EXPECT_EQ(AllVideoMemory(), before);
  EXPECT_EQ(PcGeneration(), gen);
  // The last cell of each buffer is inside.
  EXPECT_EQ(PcReadCell(kColorSeg, 0x3FFF), before[0x7FFF]);
  // 0xB7FF0 + 16 is 0xB8000, the first colour cell: what counts is the resulting address, not
  // which segment was named.
  EXPECT_EQ(PcReadCell(0xB7FF, 8), before[0x4000]);
}

TEST(PcMemory, TheTwoBuffersAreOneWindowOfMemory) {
  PcPowerOn();
  PcWriteCell(kColorSeg, 0, 0x1234);
  EXPECT_EQ(PcReadCell(kMonoSeg, 0x4000), 0x1234);
  // Only the high byte is replaced; the character 0x34 stays.
  PcWriteAttr(kMonoSeg, 0x4000, 0x70);
  EXPECT_EQ(PcReadCell(kColorSeg, 0), 0x7034);
}

TEST(PcMemory, BiosDataAreaIsBoundedToo) {
  PcPowerOn();
  PcSetBiosWord(0xFF, 0xABCD);  // high byte falls off the end
  EXPECT_EQ(PcBiosByte(0xFF), 0xCD);
  EXPECT_EQ(PcBiosByte(0x100), 0);
  // Both bytes lie outside the area. The offset of the second must not wrap from 0xFFFF round to
  // 0, which is inside.
  EXPECT_EQ(PcBiosWord(0xFFFF), 0);
}

TEST(PcGeneration, GrowsOnlyWhenSomethingShownChanges) {
  PcPowerOn();
  // Only growth is compared, so nothing here depends on the value the counter starts from.
  std::uint64_t g = PcGeneration();
  PcWriteCell(kColorSeg, 5, kBlankCell);  // same value
  EXPECT_EQ(PcGeneration(), g);
  PcWriteCell(kColorSeg, 5, 0x0741);
  EXPECT_GT(PcGeneration(), g);
  g = PcGeneration();
  // The cell already has attribute 07, so an attribute write that changes nothing must not count
  // as a change either.
  PcWriteAttr(kColorSeg, 5, 0x07);
  EXPECT_EQ(PcGeneration(), g);
  PcVideoSetCursorPos(0, 3, 3);
  EXPECT_GT(PcGeneration(), g);
  g = PcGeneration();
  PcMouseShow();
  EXPECT_GT(PcGeneration(), g);
  g = PcGeneration();
  PcMouseInputCell(10, 10, 0);
  EXPECT_GT(PcGeneration(), g);
  g = PcGeneration();
  PcMouseInputCell(10, 10, 1);  // a press alone shows nothing new
  EXPECT_EQ(PcGeneration(), g);
}

TEST(PcKeyboard, RingHoldsFifteenKeysInOrder) {
  PcPowerOn();
  EXPECT_FALSE(PcKeyWaiting());
  EXPECT_EQ(PcKeyRead(), 0);
  // Each round moves the ring's ends on by 15, so the later rounds cross its wrap point.
  for (int round = 0; round < 3; ++round) {  // goes round the ring
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(PcKeyPush(Word(0x1000 + i)));
    // The refused key must leave the ring alone: the reads below still find the fifteen earlier
    // keys, in order.
    EXPECT_FALSE(PcKeyPush(0xFFFF));
    EXPECT_EQ(PcKeyCount(), 15);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(PcKeyRead(), 0x1000 + i);
    EXPECT_EQ(PcKeyCount(), 8);
    for (int i = 7; i < 15; ++i) EXPECT_EQ(PcKeyRead(), 0x1000 + i);
    EXPECT_FALSE(PcKeyWaiting());
  }
}

TEST(PcVideo, ScrollClipsToTheScreenAndIgnoresInvertedRegions) {
  PcPowerOn();
  // Each row gets its own letter in the last column, 'A' for row 0 to 'Y' for row 24, so a moved
  // row can be recognised.
  for (int r = 0; r < 25; ++r) PcWriteCell(kColorSeg, r * 80 + 79, Word(0x0700 | ('A' + r)));
  const std::vector<Word> before = AllVideoMemory();
  // Top 10 lies below bottom 5 here, and left 50 is right of 40 in the next call; both must do
  // nothing.
  PcVideoScrollUp(1, 0x1E, 10, 0, 5, 79);
  PcVideoScrollUp(1, 0x1E, 0, 50, 24, 40);
  EXPECT_EQ(AllVideoMemory(), before);
  // Clipped to rows 20 to 24 of column 79. Moving up by two puts row 22's 'W' in row 20 and row
  // 24's 'Y' in row 22, and rows 23 and 24 are filled with blanks in attribute 1E.
  PcVideoScrollUp(2, 0x1E, 20, 79, 200, 250);
  EXPECT_EQ(PcVisibleCell(20, 79), 0x0700 | 'W');
  EXPECT_EQ(PcVisibleCell(22, 79), 0x0700 | 'Y');
  EXPECT_EQ(PcVisibleCell(23, 79), 0x1E20);
  EXPECT_EQ(PcVisibleCell(24, 79), 0x1E20);
  EXPECT_EQ(PcVisibleCell(19, 79), 0x0700 | 'T');
  // This cell is just below the screen; a scroll that did not clip the bottom row would have
  // touched it.
  EXPECT_EQ(PcReadCell(kColorSeg, 25 * 80 + 79), kBlankCell);
}

TEST(PcVideo, WriteCharAttrStopsAtTheEndOfTheScreen) {
  PcPowerOn();
  PcVideoSetCursorPos(0, 24, 78);
  // Only two cells are left from column 78 of the last row, so 2 of the 500 are written. Cell 2000
  // is the first past 25 * 80, and the cursor stays where it was.
  PcVideoWriteCharAttr(0, 'x', 0x4F, 500);
  EXPECT_EQ(PcVisibleCell(24, 78), 0x4F00 | 'x');
  EXPECT_EQ(PcVisibleCell(24, 79), 0x4F00 | 'x');
  EXPECT_EQ(PcReadCell(kColorSeg, 2000), kBlankCell);
  EXPECT_EQ(PcCursor().row, 24);
  EXPECT_EQ(PcCursor().col, 78);
}

TEST(PcVideo, TeletypeWrapsScrollsAndRingsTheBell) {
  PcPowerOn();
  PcWriteCell(kColorSeg, 0, 0x0741);
  PcVideoSetCursorPos(0, 24, 79);
  // Writing in the last cell moves the cursor past the bottom row, so the screen scrolls by one
  // and the Z ends up in row 23.
  PcVideoTeletype('Z');
  EXPECT_EQ(PcVisibleCell(23, 79) & 0xFF, 'Z');
  EXPECT_EQ(PcCursor().row, 24);
  EXPECT_EQ(PcCursor().col, 0);
  EXPECT_EQ(PcVisibleCell(0, 0), kBlankCell);  // scrolled off the top
  const std::uint32_t bells = PcBellCount();
  PcVideoTeletype(7);
  EXPECT_EQ(PcBellCount(), bells + 1);
  EXPECT_EQ(PcCursor().col, 0);
}

TEST(PcVideo, VisibleBufferFollowsTheMode) {
  PcPowerOn(PcMachine::kMda);
  // Cell 81 is row 1, column 1 in either buffer, so the two different words tell which buffer the
  // mode shows.
  PcWriteCell(kMonoSeg, 81, 0x0F4D);
  PcWriteCell(kColorSeg, 81, 0x1F43);
  EXPECT_EQ(PcVisibleCell(1, 1), 0x0F4D);
  PcPowerOn(PcMachine::kVga, 50);
  PcWriteCell(kColorSeg, 49 * 80 + 79, 0x1F43);
  EXPECT_EQ(PcScreenRows(), 50);
  EXPECT_EQ(PcVisibleCell(49, 79), 0x1F43);
  EXPECT_EQ(PcVisibleCell(50, 0), kBlankCell);
  EXPECT_EQ(PcVisibleCell(0, 80), kBlankCell);
  EXPECT_EQ(PcVisibleCell(-1, 0), kBlankCell);
}

TEST(PcVideo, ShadowBufferIsShownOnceHandedOut) {
  PcPowerOn();
  PcWriteCell(kColorSeg, 0, 0x0741);
  PcDetectAnswers().shadowSeg = 0x9000;
  EXPECT_EQ(PcVideoShadowQuery(kColorSeg), 0x9000);
  // The shadow buffer has to begin with what the screen held, or showing it would lose the 'A'
  // written before.
  EXPECT_EQ(PcVisibleCell(0, 0), 0x0741);  // a copy of the screen
  PcWriteCell(0x9000, 1, 0x0742);
  EXPECT_EQ(PcVisibleCell(0, 1), 0x0742);
  PcDetectAnswers().shadowSeg = 0;
  EXPECT_EQ(PcVideoShadowQuery(kColorSeg), kColorSeg);
}

TEST(PcVideo, CursorShapeVisibility) {
  PcPowerOn();
  // A first line with bit 0x20 set hides the cursor even when its low bits make a valid range, as
  // 0x26 to 7 does. A first line after the last hides it too.
  struct Case {
    Byte first, last;
    bool visible;
  } cases[] = {{6, 7, true}, {0, 7, true}, {0x20, 0, false}, {0x26, 7, false},
               {7, 6, false}};
  for (const Case& c : cases) {
    PcVideoSetCursorShape(c.first, c.last);
    EXPECT_EQ(PcCursor().visible, c.visible) << int(c.first) << "-" << int(c.last);
  }
}

// Time stands still until a test sets now, and waiting does not advance it, so each expected tick
// follows from numbers in the test.
class Clock : public Host {
 public:
  std::int64_t now = 0;
  void Idle(std::int64_t) override {}
  std::int64_t NowMs() override { return now; }
  void Present() override {}
};

TEST(PcTimer, TickFollowsTheHostClock) {
  Clock clock;
  SetActiveHost(&clock);
  PcPowerOn();
  EXPECT_EQ(PcTick(), 0u);
  clock.now = 10000;
  EXPECT_EQ(PcTick(), 182u);  // 18.2 a second
  // Setting the tick changes the count but not its pace. The next 55 ms hold one tick of about
  // 54.9 ms, so 0x1FFFF becomes 0x20000 and the carry must reach the high word in the BIOS data
  // area.
  PcSetTick(0x1FFFF);
  clock.now = 10055;
  EXPECT_EQ(PcTick(), 0x20000u);
  EXPECT_EQ(PcBiosWord(kBiosTick + 2), 2);
  SetActiveHost(nullptr);
  EXPECT_EQ(PcTick(), 0x20000u);  // no clock: it stays
}

// Counts the calls so that a test can prove the clock was not consulted.
class CountingClock : public Clock {
 public:
  int reads = 0;
  std::int64_t NowMs() override {
    ++reads;
    return now;
  }
};

TEST(PcTimer, ModelTimeTicksByReadsWithoutTheHostClockAndNeverGoesBack) {
  // Each read adds stepNs to model time, and a tick comes when the sum reaches a tick's length:
  // 54925439 / 100000 is 549.25, so the 550th read brings it. A step longer than a tick still
  // advances one tick per read here.
  struct Case {
    std::uint32_t stepNs;
    int readsPerTick;  // one tick is 54925439 ns
  } cases[] = {{100000, 550}, {1000000, 55}, {54925439, 1}, {60000000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepNs);
    CountingClock clock;
    SetActiveHost(&clock);
    PcPowerOn();
    clock.now = 10000;
    PcTickModelOn(c.stepNs);
    // Taken after model time is switched on, so that a clock read made by the switch itself is not
    // counted.
    const int clockReads = clock.reads;
    EXPECT_EQ(PcTick(), 183u);  // the first read meets an edge
    // The read that ends the loop is not counted, hence reads + 1 below. The limit keeps a tick
    // that never moves from hanging the test.
    int reads = 0;
    while (PcTick() == 183u && reads < 100000) ++reads;
    EXPECT_EQ(reads + 1, c.readsPerTick);
    EXPECT_EQ(clock.reads, clockReads);  // no clock read while on
    EXPECT_EQ(PcBiosWord(kBiosTick), 184);
    PcTickModelOff();
    // The host clock says 182: the tick holds until the clock passes it.
    EXPECT_EQ(PcTick(), 184u);
    // 55 ms is just over one tick, so the count moves on by one from the 184 it held.
    clock.now += 55;
    EXPECT_EQ(PcTick(), 185u);
  }
  // Model time behind the host clock: the clock's tick wins again.
  Clock clock;
  SetActiveHost(&clock);
  PcPowerOn();
  // At 1 ns a read, model time hardly moves, so ten seconds on the host clock put it well ahead.
  PcTickModelOn(1);
  PcTick();
  clock.now = 10000;
  PcTickModelOff();
  EXPECT_EQ(PcTick(), 182u);
  SetActiveHost(nullptr);
}

// Working out a run of reads gives what doing them one by one gives: the
// same count, the same tick and the same model time after it.
TEST(PcTimer, ReadsUntilChangeMatchesReadingOneByOne) {
  // The limits 549, 550 and 551 lie on both sides of the read that brings the tick, the 550th.
  // With a step of 0 time never moves and the whole limit is used up; a limit of 0 does no reads.
  // With no warm reads, the very first read meets the edge.
  struct Case {
    std::uint32_t stepNs;
    std::uint32_t limit;
    int warmReads;  // reads done before the run
  } cases[] = {{2, 65535, 1},        {100000, 65535, 1}, {100000, 100, 1},
               {100000, 549, 1},     {100000, 550, 1},   {100000, 551, 1},
               {1000000, 55, 10},    {54925439, 3, 1},   {60000000, 5, 1},
               {0, 1000, 1},         {100000, 0, 1},     {7, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stepNs << " " << c.limit << " " << c.warmReads);
    std::uint32_t counted = 0, tickAfter = 0, nextTick = 0;
    // The order matters: the first pass reads one by one and stores the expected values, the
    // second works them out and is compared.
    for (bool worked : {false, true}) {
      Clock clock;
      SetActiveHost(&clock);
      PcPowerOn();
      PcTickModelOn(c.stepNs);
      for (int i = 0; i < c.warmReads; ++i) PcTick();
      const std::uint32_t before = PcBiosWord(kBiosTick);
      std::uint32_t reads = 0;
      if (worked) {
        reads = PcTickModelReadsUntilChange(c.limit);
      } else {
        while (reads < c.limit) {
          ++reads;
          if (PcTick() != before) break;
        }
      }
      // Looked up in the BIOS data area because PcTick would itself be a read and move model time
      // on.
      const std::uint32_t after = PcBiosWord(kBiosTick);
      // The next read shows where model time stands.
      const std::uint32_t next = PcTick();
      PcTickModelOff();
      // The clock is local to this pass, so the host pointer must be cleared before it goes out of
      // scope.
      SetActiveHost(nullptr);
      if (!worked) {
        counted = reads;
        tickAfter = after;
        nextTick = next;
      } else {
        EXPECT_EQ(reads, counted);
        EXPECT_EQ(after, tickAfter);
        EXPECT_EQ(next, nextTick);
      }
    }
  }
}

TEST(PcSpeaker, ChannelTwoTakesLowThenHighByte) {
  PcPowerOn();
  PcOutPort(0x43, 0xB6);
  PcOutPort(0x42, 0x34);
  // The second write to the same port is the high byte, so 0x34 then 0x12 makes 0x1234.
  PcOutPort(0x42, 0x12);
  EXPECT_EQ(PcSpeaker().divisor, 0x1234);
  EXPECT_FALSE(PcSpeaker().gateOn);
  PcOutPort(0x61, 0x01);
  EXPECT_FALSE(PcSpeaker().gateOn);  // both gate bits are needed
  PcOutPort(0x61, 0x03);
  EXPECT_TRUE(PcSpeaker().gateOn);
}

// Pairs of conditions and buttons; the handler ignores the position.
std::vector<std::pair<Word, Word>> gEvents;
void Record(Word conditions, Word buttons, int, int) {
  gEvents.push_back({conditions, buttons});
}

TEST(PcMouseDriver, ConditionBitsAndTheHandlerMask) {
  PcPowerOn();
  EXPECT_EQ(PcMouseReset(), 0xFFFF);
  gEvents.clear();
  PcMouseSetHandler(0x7F, Record);
  PcMouseInputCell(3, 3, 1);        // moved, left pressed
  PcMouseInputCell(3, 3, 3);        // right pressed
  // Three changes in one call are reported as one event: 0x04 and 0x10 for the releases plus 0x20
  // for the press make 0x34. The same input again makes no event.
  PcMouseInputCell(3, 3, 4);        // left and right released, middle pressed
  PcMouseInputCell(3, 3, 4);        // nothing happened
  PcMouseInputCell(4, 3, 0);        // moved, middle released
  EXPECT_EQ(gEvents, (std::vector<std::pair<Word, Word>>{
                         {0x03, 1}, {0x08, 3}, {0x34, 4}, {0x41, 0}}));
  gEvents.clear();
  // The mask picks which conditions cause a call, but the buttons passed are the full state: the
  // left press arrives with 3 because the right button was already down.
  PcMouseSetHandler(0x02, Record);  // left presses only
  PcMouseInputCell(9, 9, 0);
  PcMouseInputCell(9, 9, 2);
  PcMouseInputCell(9, 9, 3);
  EXPECT_EQ(gEvents, (std::vector<std::pair<Word, Word>>{{0x02, 3}}));
}

TEST(PcMouseDriver, RangesClampAndShowLevelsCount) {
  PcPowerOn();
  PcMouseReset();
  PcMouseHRange(200, 40);  // swapped
  PcMouseVRange(16, 80);
  EXPECT_EQ(PcMouse().xMin, 40);
  EXPECT_EQ(PcMouse().xMax, 200);
  // Both axes are clamped: 639 comes down to 200 and 0 goes up to 16.
  PcMouseInput(639, 0, 0);
  EXPECT_EQ(PcMouse().x, 200);
  EXPECT_EQ(PcMouse().y, 16);
  PcMouseSetPos(-5, 1000);
  EXPECT_EQ(PcMouse().x, 40);
  EXPECT_EQ(PcMouse().y, 80);
  // The driver's own counter nests; show never goes above visible.
  PcMouseShow();
  PcMouseShow();
  EXPECT_TRUE(PcMouse().shown);
  PcMouseHide();
  EXPECT_FALSE(PcMouse().shown);
  // This second hide goes one level deeper, so the single show after it is not enough and it takes
  // another to bring the pointer back.
  PcMouseHide();
  PcMouseShow();
  EXPECT_FALSE(PcMouse().shown);
  PcMouseShow();
  EXPECT_TRUE(PcMouse().shown);
  // Reset hides the pointer and drops the handler.
  PcMouseSetHandler(0x7F, Record);
  PcMouseReset();
  EXPECT_FALSE(PcMouse().shown);
  EXPECT_EQ(PcMouse().handler, nullptr);
}

// Without a driver, reset answers 0 instead of 0xFFFF, and setting a handler, showing the pointer
// and feeding input are all accepted but have no effect.
TEST(PcMouseDriver, NotInstalledAnswersNothing) {
  PcPowerOn();
  PcSetMouseInstalled(false);
  EXPECT_TRUE(PcMouseVectorNull());
  EXPECT_EQ(PcMouseReset(), 0);
  gEvents.clear();
  PcMouseSetHandler(0x7F, Record);
  PcMouseShow();
  PcMouseInputCell(5, 5, 1);
  EXPECT_TRUE(gEvents.empty());
  int col, row;
  EXPECT_FALSE(PcPointerCell(col, row));
}

}  // namespace
}  // namespace tdms
