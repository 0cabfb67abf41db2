// Detection of adapter kind, rows, Hercules card, snow rule and buffer, and
// the start-up of the layer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "screen_fixture.h"

namespace tdms {
namespace {

// One emulated machine and what detection must find on it.
struct MachineCase {
  const char* name;
  PcMachine machine;
  Byte rows;
  // The adapter in use and the best one present: 0 is mono, 1 CGA, 2 MCGA, 3 EGA and 4 VGA. A CGA
  // does not count for best, which is then 0.
  Byte kind, best;
  Word height;
  // Expected for 50 rows on a VGA and 43 on an EGA, but not for 43 on a VGA, so the row count
  // alone does not decide it.
  bool font8x8;
  Byte hercules;
  bool avoidSnow;
  Word seg;
};

class DetectMachines : public ::testing::TestWithParam<MachineCase> {};

TEST_P(DetectMachines, AnswersOfEachMachine) {
  const MachineCase& m = GetParam();
  // Start-up runs the detection itself, so the answers are checked without another DetectScreen.
  StartScreenLayer(m.machine, m.rows);
  EXPECT_EQ(DisplayKind, m.kind);
  EXPECT_EQ(BestDisplay, m.best);
  EXPECT_EQ(ScreenHeight, m.height);
  EXPECT_EQ(LastRowIndex, m.height - 1);
  EXPECT_EQ((VideoMode & Font8x8Bit) != 0, m.font8x8);
  // The low byte holds the plain BIOS mode, 7 for mono and 3 for colour; the font bit sits above
  // it and has to be masked off.
  EXPECT_EQ(VideoMode & 0xFF, (m.seg == kMonoSeg) ? 7 : 3);
  EXPECT_EQ(HerculesKind, m.hercules);
  EXPECT_EQ(AvoidSnow, m.avoidSnow);
  EXPECT_EQ(VideoSeg, m.seg);
  EXPECT_EQ(WriteSeg, m.seg);
  EXPECT_EQ(ScreenWidth, 80);
  EXPECT_EQ(WriteWidth, 80);
  EXPECT_TRUE(InTextMode);
  EXPECT_FALSE(ShadowBufferOn);
  EXPECT_TRUE(DirectCursorOk);
  // The text window is the whole screen.
  EXPECT_EQ(WinMinCol, 0);
  EXPECT_EQ(WinMinRow, 0);
  EXPECT_EQ(WinMaxCol, 79);
  EXPECT_EQ(WinMaxRow, m.height - 1);
}

// The CGA rows are the ones that expect snow avoidance, and the Hercules rows the ones with a card
// number from 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    Machines, DetectMachines,
    ::testing::Values(
        MachineCase{"Vga25", PcMachine::kVga, 25, 4, 4, 25, false, 0, false, kColorSeg},
        MachineCase{"Vga43", PcMachine::kVga, 43, 4, 4, 43, false, 0, false, kColorSeg},
        MachineCase{"Vga50", PcMachine::kVga, 50, 4, 4, 50, true, 0, false, kColorSeg},
        MachineCase{"VgaMono", PcMachine::kVgaMono, 25, 4, 4, 25, false, 0, false, kMonoSeg},
        MachineCase{"Ega25", PcMachine::kEga, 25, 3, 3, 25, false, 0, false, kColorSeg},
        MachineCase{"Ega43", PcMachine::kEga, 43, 3, 3, 43, true, 0, false, kColorSeg},
        MachineCase{"EgaMono", PcMachine::kEgaMono, 25, 3, 3, 25, false, 0, false, kMonoSeg},
        MachineCase{"Mcga", PcMachine::kMcga, 25, 2, 2, 25, false, 0, false, kColorSeg},
        MachineCase{"Cga", PcMachine::kCga, 25, 1, 0, 25, false, 0, true, kColorSeg},
        // A CGA has no row count of its own: whatever the byte says, 25.
        MachineCase{"CgaRowsByte", PcMachine::kCga, 43, 1, 0, 25, false, 0, true, kColorSeg},
        MachineCase{"Mda", PcMachine::kMda, 25, 0, 0, 25, false, 0, false, kMonoSeg},
        MachineCase{"Hercules", PcMachine::kHercules, 25, 0, 0, 25, false, 1, false, kMonoSeg},
        MachineCase{"HerculesPlus", PcMachine::kHerculesPlus, 25, 0, 0, 25, false, 2, false, kMonoSeg},
        MachineCase{"HerculesInColor", PcMachine::kHerculesInColor, 25, 0, 0, 25, false, 3, false, kMonoSeg}),
    [](const auto& info) { return std::string(info.param.name); });

// Single answers changed on a VGA, then detected again.
struct AnswerCase {
  const char* name;
  // Whether the BIOS reports display combination codes. If not, or if the active code is unusable,
  // the EGA answers below decide.
  bool dcc;
  Byte active, alternate;
  // 0xFFFF stands for no EGA answer.
  Word egaCount;
  // 0 is a colour monitor and 1 a mono one; 2 is invalid and makes the EGA answer count for
  // nothing.
  Byte egaMonitor;
  Byte mode;
  Byte kind, best;
  Word height;  // rows byte is 43 throughout
};

class DetectAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DetectAnswers, KindBestAndRows) {
  const AnswerCase& a = GetParam();
  StartScreenLayer(PcMachine::kVga, 43);
  // The answers are changed after start-up, so the second DetectScreen must replace everything the
  // first one found on the VGA.
  PcAnswers& ans = PcDetectAnswers();
  ans.dccSupported = a.dcc;
  ans.dccActive = a.active;
  ans.dccAlternate = a.alternate;
  ans.egaCount = a.egaCount;
  ans.egaMonitor = a.egaMonitor;
  PcSetVideoMode(a.mode, 80, 43);
  DetectScreen();
  EXPECT_EQ(DisplayKind, a.kind);
  EXPECT_EQ(BestDisplay, a.best);
  EXPECT_EQ(ScreenHeight, a.height);
}

// With valid codes, kind follows the active code and best the higher of the two: 0x02 with 0x05 is
// a CGA in use beside an EGA, so 1 and 3. An EGA whose monitor does not fit the current mode is
// present but not in use, so it raises best and leaves kind at 0 or 1. In the five rows without
// codes no EGA drives the screen, and the height is 25 although the rows byte says 43.
INSTANTIATE_TEST_SUITE_P(
    Answers, DetectAnswers,
    ::testing::Values(
        AnswerCase{"MonoVgaWithColourVga", true, 0x07, 0x08, 9, 1, 7, 4, 4, 43},
        AnswerCase{"CgaWithMonoEga", true, 0x02, 0x05, 9, 0, 3, 1, 3, 43},
        AnswerCase{"AlternateBelowActive", true, 0x08, 0x04, 9, 0, 3, 4, 4, 43},
        AnswerCase{"AlternateInvalid", true, 0x04, 0x0D, 9, 0, 3, 3, 3, 43},
        AnswerCase{"ReservedCodeFallsToEga", true, 0x03, 0x00, 9, 0, 3, 3, 3, 43},
        AnswerCase{"CodeAboveTableFallsToEga", true, 0x0D, 0x00, 9, 0, 3, 3, 3, 43},
        AnswerCase{"NoCodeFallsToEga", true, 0x00, 0x00, 9, 0, 3, 3, 3, 43},
        AnswerCase{"ColourEgaMonoModeActive", false, 0, 0, 9, 0, 7, 0, 3, 25},
        AnswerCase{"MonoEgaColourModeActive", false, 0, 0, 9, 1, 3, 1, 3, 25},
        AnswerCase{"NoEgaAnswer", false, 0, 0, 0xFFFF, 0, 3, 1, 0, 25},
        AnswerCase{"NoEgaAnswerMode7", false, 0, 0, 0xFFFF, 0, 7, 0, 0, 25},
        AnswerCase{"EgaMonitorValueBad", false, 0, 0, 9, 2, 3, 1, 0, 25}),
    [](const auto& info) { return std::string(info.param.name); });

// Forcing 0 or 1 rules out the newer adapters, but the current mode still picks between them: 1 on
// a mono screen becomes 0, and 0 on a colour screen becomes 1. Both also bring the height back to
// 25.
TEST(DetectForced, ForcedKinds) {
  struct Case {
    Byte forced;
    PcMachine machine;
    Byte kind, best;
    Word height;
    bool font8x8;
  } cases[] = {
      {1, PcMachine::kVgaMono, 0, 0, 25, false},  // mono mode: MonoDisplay
      {0, PcMachine::kVga, 1, 0, 25, false},      // colour mode: CgaDisplay
      {2, PcMachine::kVga, 2, 2, 50, false},
      {3, PcMachine::kVga, 3, 3, 50, false},      // 50 rows is no EGA layout
      {4, PcMachine::kVga, 4, 4, 50, true},
      {5, PcMachine::kEga, 3, 3, 50, false},      // 5-254 detect
      {254, PcMachine::kMcga, 2, 2, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.forced));
    StartScreenLayer(c.machine, 50);
    // Set after start-up, which has already detected once, so the DetectScreen below is the call
    // that has to obey it.
    ForcedDisplay = c.forced;
    DetectScreen();
    EXPECT_EQ(DisplayKind, c.kind);
    EXPECT_EQ(BestDisplay, c.best);
    EXPECT_EQ(ScreenHeight, c.height);
    EXPECT_EQ((VideoMode & Font8x8Bit) != 0, c.font8x8);
  }
}

// The same rows at 80 columns do set the bit, as the Ega43 machine shows.
TEST(DetectMode, FortyColumnEgaAt43RowsHasNo8x8Bit) {
  StartScreenLayer(PcMachine::kEga, 43);
  PcSetVideoMode(1, 40, 43);
  DetectScreen();
  EXPECT_EQ(ScreenWidth, 40);
  EXPECT_EQ(ScreenHeight, 43);
  EXPECT_EQ(VideoMode, 1);
  EXPECT_EQ(WinMaxCol, 39);
}

// Bit 7 of a BIOS mode number asks for the screen not to be cleared and is no part of the mode.
// 0x83 leaves 3, and the 50 rows add the font bit, giving 0x0103.
TEST(DetectMode, BitSevenOfTheModeIsCleared) {
  StartScreenLayer(PcMachine::kVga, 50);
  PcSetVideoMode(0x83, 80, 50);
  DetectScreen();
  EXPECT_EQ(VideoMode, 0x0103);
}

TEST(DetectMode, GraphicsModesAreNotTextAndUseTheColourBuffer) {
  for (Byte mode : {4, 5, 6, 0x0D, 0x13}) {
    SCOPED_TRACE(int(mode));
    StartScreenLayer();
    PcSetVideoMode(mode, 40, 25);
    DetectScreen();
    EXPECT_FALSE(InTextMode);
    EXPECT_EQ(VideoSeg, kColorSeg);
  }
  StartScreenLayer();
  // A text mode other than the usual 3, so a test for mode 3 alone would fail here.
  PcSetVideoMode(2, 80, 25);
  DetectScreen();
  EXPECT_TRUE(InTextMode);
}

TEST(DetectMode, ActivePageStartMovesTheBuffer) {
  StartScreenLayer();
  PcSetBiosWord(kBiosPageStart, 0x1000);
  DetectScreen();
  // The page start is in bytes and a segment step is 16 bytes, so 0x1000 moves the segment by
  // 0x100.
  EXPECT_EQ(VideoSeg, kColorSeg + 0x100);
}

TEST(DetectSnow, RomTextsMakeACgaSnowFree) {
  struct Case {
    const char* compaq;
    const char* zenith;
    bool avoid;
  } cases[] = {
      {"COMPAQ", "", false},
      {"", "Zenith", false},
      {"Compaq", "", true},   // case counts
      {"", "ZENITH", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.compaq) + "/" + c.zenith);
    // The steps of a start are written out because the ROM texts have to be placed between
    // power-on and ScreenStartup.
    SetActiveHost(nullptr);
    InitHeap();
    PcPowerOn(PcMachine::kCga);
    std::memcpy(PcDetectAnswers().romCompaq, c.compaq, std::strlen(c.compaq));
    std::memcpy(PcDetectAnswers().romZenith, c.zenith, std::strlen(c.zenith));
    ResetScreenSettings();
    ScreenStartup();
    EXPECT_EQ(SnowFreeMachine, !c.avoid);
    EXPECT_EQ(AvoidSnow, c.avoid);
  }
}

TEST(DetectHerculesCard, OnlyAMonoAdapterWithSyncCounts) {
  // A toggling port on a colour adapter is ignored.
  StartScreenLayer(PcMachine::kVga);
  // Everything that speaks for a Hercules card is set, so the colour adapter alone must rule it
  // out.
  PcDetectAnswers().herculesSync = true;
  PcDetectAnswers().herculesId = 0x50;
  PcDetectAnswers().equipment = 0x30;
  DetectScreen();
  EXPECT_EQ(HerculesKind, 0);
  // A mono adapter whose status port never toggles is a plain MDA.
  StartScreenLayer(PcMachine::kMda);
  PcDetectAnswers().herculesId = 0x50;
  DetectScreen();
  EXPECT_EQ(HerculesKind, 0);
  // The equipment word must say 80x25 mono before the port is probed.
  StartScreenLayer(PcMachine::kHercules);
  // Bits 4 and 5 give the initial video mode: 0x30 is 80x25 mono, 0x20 is 80x25 colour.
  PcDetectAnswers().equipment = 0x20;
  DetectScreen();
  EXPECT_EQ(HerculesKind, 0);
}

TEST(DetectHerculesCard, InColorRegisterIsPrepared) {
  SetActiveHost(nullptr);
  InitHeap();
  PcPowerOn(PcMachine::kHerculesInColor);
  // Port 0x3B4 selects a register and 0x3B5 carries its data. The 0xAA is a marker that shows
  // whether start-up wrote there.
  PcOutPort(0x3B4, 0x17);
  PcOutPort(0x3B5, 0xAA);
  ResetScreenSettings();
  ScreenStartup();
  // Selected again because start-up may have left another register selected.
  PcOutPort(0x3B4, 0x17);
  EXPECT_EQ(PcInPort(0x3B5), 0x00);

  // On a Plus the same register must be left alone, so the marker survives.
  PcPowerOn(PcMachine::kHerculesPlus);
  PcOutPort(0x3B4, 0x17);
  PcOutPort(0x3B5, 0xAA);
  ResetScreenSettings();
  ScreenStartup();
  PcOutPort(0x3B4, 0x17);
  EXPECT_EQ(PcInPort(0x3B5), 0xAA);
}

TEST(DetectShadow, OnlyWhenAskedAndOnlyForAnotherBuffer) {
  StartScreenLayer();
  // A shadow buffer is on offer but has not been asked for, so it must be ignored.
  PcDetectAnswers().shadowSeg = 0x9000;
  DetectScreen();
  EXPECT_FALSE(ShadowBufferOn);
  EXPECT_EQ(VideoSeg, kColorSeg);

  DetectShadowBuffer = true;
  DetectScreen();
  EXPECT_TRUE(ShadowBufferOn);
  EXPECT_EQ(VideoSeg, 0x9000);
  EXPECT_EQ(WriteSeg, 0x9000);
  // What the program writes there is what the user sees.
  PutString("Hi", 1, 1, 0x1E);
  EXPECT_EQ(RowText(1, 1, 2), "Hi");
  // A cell holds the attribute in its high byte and the character in its low byte: 0x1E and 'H'
  // make 0x1E48.
  EXPECT_EQ(PcReadCell(0x9000, 0), 0x1E00 | 'H');

  // A multitasker that answers with the same buffer is no shadow.
  StartScreenLayer();
  PcDetectAnswers().shadowSeg = kColorSeg;
  DetectShadowBuffer = true;
  DetectScreen();
  EXPECT_FALSE(ShadowBufferOn);
  EXPECT_EQ(VideoSeg, kColorSeg);
}

TEST(Startup, AttributeUnderTheCursorWithoutBlink) {
  SetActiveHost(nullptr);
  InitHeap();
  PcPowerOn();
  PcVideoSetCursorPos(0, 3, 5);
  // Row 3, column 5, both 0-based, is cell 245. Its attribute 0x9E loses the blink bit 0x80 and
  // becomes 0x1E.
  PcWriteCell(kColorSeg, 3 * 80 + 5, 0x9E41);
  ResetScreenSettings();
  ScreenStartup();
  EXPECT_EQ(CurrentAttr, 0x1E);
  EXPECT_EQ(StartAttr, 0x1E);
}

// The word holds the first scan line in its high byte and the last in its low byte. 0x0607 suits
// the 8-line cell of a colour card, so on a mono adapter it becomes 0x0B0C. The bad value 0x0067
// turns into 0x0607 even there; the two repairs are not chained. Other words stay as they are.
TEST(Startup, CursorTypeWordIsRepaired) {
  struct Case {
    PcMachine machine;
    Word before, after;
  } cases[] = {
      {PcMachine::kMda, 0x0607, 0x0B0C},
      {PcMachine::kVga, 0x0607, 0x0607},
      {PcMachine::kVga, 0x0067, 0x0607},
      {PcMachine::kMda, 0x0067, 0x0607},
      {PcMachine::kVga, 0x0D0E, 0x0D0E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    SetActiveHost(nullptr);
    InitHeap();
    PcPowerOn(c.machine);
    // Written after power-on and before ScreenStartup, the call whose repair is tested.
    PcSetBiosWord(kBiosCursorType, c.before);
    ResetScreenSettings();
    ScreenStartup();
    EXPECT_EQ(PcBiosWord(kBiosCursorType), c.after);
  }
}

TEST(Startup, HooksTheBreakKeyAndBindsTheStandardChannels) {
  StartScreenLayer();
  EXPECT_TRUE(BreakEnabled);
  EXPECT_FALSE(BreakPending);
  EXPECT_TRUE(IsConsoleDevice(std::cout.rdbuf()));
  EXPECT_TRUE(IsConsoleDevice(std::cin.rdbuf()));
  // Start-up must have hooked the break key, or this would leave the flag unset.
  PcKeyboardBreak();
  EXPECT_TRUE(BreakPending);
  // Starting again clears the pending break.
  ResetScreenLayer();
  EXPECT_FALSE(BreakPending);
}

TEST(ConsoleConflict, ForeignInputDriverEndsTheProgram) {
  StartScreenLayer();
  // The statement runs in a child process, so the parent's std::cin keeps its buffer and is not
  // left pointing at the local one. Exit code 7 would mean that the check returned.
  EXPECT_EXIT(
      {
        std::stringbuf foreign("x");
        std::cin.rdbuf(&foreign);
        CheckConsoleConflict();
        std::exit(7);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        std::stringbuf foreign("x");
        std::cin.rdbuf(&foreign);
        ConflictCheck = false;
        CheckConsoleConflict();
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  // Bound to the console device: no conflict.
  CheckConsoleConflict();
  // Reached when the check above returned; a conflict would have ended the whole test program.
  SUCCEED();
}

// What the message puts on the screen, checked as the child ends.
void ExpectConflictMessageOnScreen() {
  // The message has 18 characters, and the 19th cell must still be blank, so the line end may not
  // show as a character. It shows in the cursor, which moves to row 5, column 1.
  const bool ok = RowText(4, 7, 19) == "CRT/KVCRT conflict " &&
                  CursorRowAbs() == 5 && CursorColAbs() == 1;
  if (!ok) {
    std::fprintf(stderr, "screen row 4: [%s], cursor %d,%d\n",
                 RowText(4, 1, 30).c_str(), CursorRowAbs(), CursorColAbs());
    // This runs inside exit processing, where calling std::exit again is undefined. _Exit stops at
    // once, and code 4 differs from the expected 1, so the test fails.
    std::_Exit(4);
  }
}

// The screen belongs to the child and is lost with it, so the check is registered with atexit and
// runs there, after the message is written and before the process ends.
TEST(ConsoleConflict, MessageGoesToTheScreenAtTheCursorWithALineEnd) {
  StartScreenLayer();
  EXPECT_EXIT(
      {
        CursorToAbs(7, 4);
        std::atexit(ExpectConflictMessageOnScreen);
        std::stringbuf foreign("x");
        std::cin.rdbuf(&foreign);
        CheckConsoleConflict();
        std::exit(7);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace tdms
