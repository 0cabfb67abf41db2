// Type-ahead ring, key stuffing, key reading, break key, tone and pause.
#include <iostream>

#include "screen_fixture.h"

namespace tdms {
namespace {

std::vector<Word> DrainKeys() {
  std::vector<Word> out;
  while (KeyWaiting()) out.push_back(NextKeyWord());
  return out;
}

std::vector<Word> Chars(const std::string& s) {
  std::vector<Word> out;
  for (char c : s) out.push_back(Byte(c));
  return out;
}

TEST(QueueKeys, CutsToFifteenAndToWhatTheRingHolds) {
  struct Case {
    int already;  // keys in the ring before
    std::string s;
    std::string queued;
  } cases[] = {
      {0, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
      {0, "", ""},
      {0, "hello", "hello"},
      {10, "ABCDEFGHIJ", "ABCDE"},
      {15, "AB", ""},
      {14, "AB", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.already << " " << c.s);
    StartScreenLayer();
    std::vector<Word> want;
    for (int i = 0; i < c.already; ++i) {
      QueueKey(Word(0x3B00 + i));
      want.push_back(Word(0x3B00 + i));
    }
    QueueKeys(c.s);
    for (Word w : Chars(c.queued)) want.push_back(w);
    EXPECT_EQ(DrainKeys(), want);
  }
}

TEST(QueueKey, TailAtTheLastSlotWrapsToTheFirst) {
  StartScreenLayer();
  PcSetBiosWord(kBiosKbdHead, 0x3A);
  PcSetBiosWord(kBiosKbdTail, 0x3C);
  PcSetBiosWord(0x3A, 0x1C0D);  // one key already waiting
  QueueKey(0x011B);
  EXPECT_EQ(PcBiosWord(0x3C), 0x011B);
  EXPECT_EQ(PcBiosWord(kBiosKbdTail), 0x1E);
  QueueKey(0x4800);
  EXPECT_EQ(PcBiosWord(0x1E), 0x4800);
  EXPECT_EQ(PcBiosWord(kBiosKbdTail), 0x20);
  EXPECT_EQ(DrainKeys(), (std::vector<Word>{0x1C0D, 0x011B, 0x4800}));
  EXPECT_EQ(PcBiosWord(kBiosKbdHead), 0x20);
}

TEST(QueueKey, FullRingDropsAndKeepsItsContents) {
  StartScreenLayer();
  // Start part-way round so the ring is full across the wrap.
  PcSetBiosWord(kBiosKbdHead, 0x30);
  PcSetBiosWord(kBiosKbdTail, 0x30);
  std::vector<Word> want;
  for (int i = 0; i < 16; ++i) {
    QueueKey(Word(0x1E61 + i));
    if (i < 15) want.push_back(Word(0x1E61 + i));
  }
  EXPECT_EQ(PcBiosWord(kBiosKbdTail), 0x2E);  // one behind the head
  QueueKey(0xFFFF);
  EXPECT_EQ(DrainKeys(), want);
}

TEST(NextKeyWord, ReturnsWordsUnchangedInOrder) {
  StartScreenLayer();
  ScriptHost host;
  host.steps.push_back([] { PcKeyPush(0x3B00); });
  host.steps.push_back([] {});  // an idle that brings nothing
  host.steps.push_back([] {
    PcKeyPush(0x1E01);
    PcKeyPush(0x7300);
  });
  SetActiveHost(&host);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(NextKeyWord(), 0x3B00);
  EXPECT_EQ(NextKeyWord(), 0x1E01);
  EXPECT_EQ(host.idles, 3);
  // A key already waiting is taken without idling.
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(NextKeyWord(), 0x7300);
  EXPECT_EQ(host.idles, 3);
  SetActiveHost(nullptr);
}

TEST(NextKeyWord, WithoutAHostNothingCanArrive) {
  StartScreenLayer();
  EXPECT_EQ(NextKeyWord(), 0);
  QueueKey(0x1C0D);
  EXPECT_EQ(NextKeyWord(), 0x1C0D);
}

TEST(InsertState, BitSevenOfTheKeyboardFlags) {
  StartScreenLayer();
  PcSetBiosByte(kBiosKbdFlags, 0x03);
  SetInsertState(true);
  EXPECT_EQ(PcBiosByte(kBiosKbdFlags), 0x83);
  EXPECT_TRUE(InsertStateOn());
  SetInsertState(false);
  EXPECT_EQ(PcBiosByte(kBiosKbdFlags), 0x03);
  EXPECT_FALSE(InsertStateOn());
}

TEST(Tone, DivisorsAndGate) {
  struct Case {
    Word hz;
    bool on;
    Word divisor;
  } cases[] = {
      {18, false, 0}, {0, false, 0},       {19, true, 62798},
      {1000, true, 1193}, {440, true, 2711}, {65535, true, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    StartScreenLayer();
    ToneOn(c.hz);
    EXPECT_EQ(PcSpeaker().gateOn, c.on);
    EXPECT_EQ(PcSpeaker().divisor, c.divisor);
    ToneOff();
    EXPECT_FALSE(PcSpeaker().gateOn);
  }
}

TEST(Tone, ANewToneWhileSoundingReloadsTheDivisorOnly) {
  StartScreenLayer();
  PcOutPort(0x61, 0x30);  // other bits of the port survive
  ToneOn(1000);
  EXPECT_EQ(PcInPort(0x61), 0x33);
  ToneOn(500);
  EXPECT_EQ(PcSpeaker().divisor, 2386);
  EXPECT_TRUE(PcSpeaker().gateOn);
  ToneOff();
  EXPECT_EQ(PcInPort(0x61), 0x30);
}

TEST(Pause, PresentsThenWaitsOnTheHostClock) {
  StartScreenLayer();
  ScriptHost host;
  host.now = 1000;
  // Input arriving during the pause ends one wait but not the pause, and is
  // not read.
  host.steps.push_back([&] {
    host.now += 30;
    PcKeyPush(0x1C0D);
  });
  SetActiveHost(&host);
  Pause(100);
  EXPECT_EQ(host.now, 1100);
  EXPECT_GE(host.presents, 1);
  EXPECT_EQ(PcKeyCount(), 1);
  const int presents = host.presents, idles = host.idles;
  Pause(0);
  EXPECT_EQ(host.now, 1100);
  EXPECT_EQ(host.presents, presents);
  EXPECT_EQ(host.idles, idles);
  SetActiveHost(nullptr);
}

// A host clock that counts its reads.
class CountingHost : public ScriptHost {
 public:
  int clockReads = 0;
  std::int64_t NowMs() override {
    ++clockReads;
    return now;
  }
};

TEST(Calibration, RunsOnModelTimeWithoutSpinningOnTheHostClock) {
  for (bool withHost : {false, true}) {
    SCOPED_TRACE(withHost);
    StartScreenLayer();
    CountingHost host;
    host.now = 5000;
    if (withHost) SetActiveHost(&host);
    PcSetTick(1000);
    LoopsPerMs = 0;
    CalibrateDelay();
    // A wait pass is far shorter than a tick / 65535: the pass bound ends
    // the count, as on any fast PC.
    EXPECT_EQ(LoopsPerMs, 65535 / 55);
    EXPECT_LE(host.clockReads, 4);
    // The tick went on (one edge was waited for) and keeps following time.
    EXPECT_EQ(PcTick(), 1001u);
    host.now += 1100;
    EXPECT_EQ(PcTick(), withHost ? 1021u : 1001u);
    SetActiveHost(nullptr);
  }
}

// The DOS break interrupt as a test sees it.
int gDosBreaks = 0;
void CountDosBreak() { ++gDosBreaks; }

TEST(BreakKey, IgnoredWhileDisabledActedOnAtTheNextWrite) {
  StartScreenLayer();
  PcSetDosBreakVector(CountDosBreak);
  gDosBreaks = 0;

  BreakEnabled = false;
  PcKeyboardBreak();
  EXPECT_FALSE(BreakPending);
  ServiceBreak();
  EXPECT_EQ(gDosBreaks, 0);

  BreakEnabled = true;
  PcKeyboardBreak();
  EXPECT_TRUE(BreakPending);
  QueueKeys("abc");
  CursorToAbs(5, 3);
  ConsoleOutput("\a", 1);  // the prompt's bell
  EXPECT_EQ(gDosBreaks, 1);
  EXPECT_FALSE(BreakPending);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(RowText(3, 5, 2), "^C");
  EXPECT_EQ(CursorRowAbs(), 4);
  EXPECT_EQ(CursorColAbs(), 1);
  // Nothing pending: a write does not break.
  ConsoleOutput("x", 1);
  EXPECT_EQ(gDosBreaks, 1);
}

TEST(BreakKey, ProgramEndsWithExitCode255) {
  StartScreenLayer();
  EXPECT_EXIT(
      {
        PcKeyboardBreak();
        ServiceBreak();
        std::exit(0);
      },
      ::testing::ExitedWithCode(255), "");
}

TEST(BreakKey, StillPendingWhenTheProgramEndsItEndsOnce) {
  StartScreenLayer();
  EXPECT_EXIT(
      {
        PcKeyboardBreak();
        std::cout << "x";  // flushed by the exit processing
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tdms
