// The text cursor (position, shapes, save and restore) and the console
// device behind standard output.
#include <cstdio>
#include <iostream>

#include "screen_fixture.h"

namespace tdms {
namespace {

TEST(CursorShapes, PerLayout) {
  struct Case {
    const char* name;
    PcMachine machine;
    Byte rows;
    Byte thin[2], thick[2], full[2];
  } cases[] = {
      {"vga25", PcMachine::kVga, 25, {6, 7}, {5, 7}, {0, 7}},
      {"vga43", PcMachine::kVga, 43, {6, 7}, {5, 7}, {0, 7}},  // no 8x8 bit
      {"vga50", PcMachine::kVga, 50, {5, 7}, {3, 7}, {0, 7}},
      {"ega43", PcMachine::kEga, 43, {5, 7}, {3, 7}, {0, 7}},
      {"mda", PcMachine::kMda, 25, {11, 12}, {9, 12}, {0, 12}},
      {"cga", PcMachine::kCga, 25, {6, 7}, {5, 7}, {0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartScreenLayer(c.machine, c.rows);
    ThinCursor();
    EXPECT_EQ(CursorStartLine(), c.thin[0]);
    EXPECT_EQ(CursorEndLine(), c.thin[1]);
    ThickCursor();
    EXPECT_EQ(CursorStartLine(), c.thick[0]);
    EXPECT_EQ(CursorEndLine(), c.thick[1]);
    FullCursor();
    EXPECT_EQ(CursorStartLine(), c.full[0]);
    EXPECT_EQ(CursorEndLine(), c.full[1]);
    EXPECT_TRUE(PcCursor().visible);
    EXPECT_EQ(PcCursor().first, c.full[0]);
    EXPECT_EQ(PcCursor().last, c.full[1]);
    NoCursor();
    EXPECT_EQ(CursorStartLine(), 0x20);
    EXPECT_EQ(CursorEndLine(), 0);
    EXPECT_FALSE(PcCursor().visible);
  }
}

TEST(CursorShapes, The8x8BitWinsOverMode7) {
  StartScreenLayer(PcMachine::kMda);
  VideoMode |= Font8x8Bit;
  ThinCursor();
  EXPECT_EQ(CursorStartLine(), 5);
  EXPECT_EQ(CursorEndLine(), 7);
}

TEST(CursorSave, NoCursorSavesLines2000hAndRestoreBringsBackShapeAndPlace) {
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct);
    StartScreenLayer();
    DirectCursorOk = direct;
    ThickCursor();
    CursorToAbs(17, 9);
    Word pos = 0, lines = 0;
    SaveCursor(pos, lines);
    EXPECT_EQ(pos, 0x0911);
    EXPECT_EQ(lines, 0x0507);
    NoCursor();
    CursorToAbs(1, 1);
    Word hiddenPos = 0, hiddenLines = 0;
    SaveCursor(hiddenPos, hiddenLines);
    EXPECT_EQ(hiddenLines, 0x2000);
    EXPECT_EQ(hiddenPos, 0x0101);
    RestoreCursor(pos, lines);
    EXPECT_EQ(CursorColAbs(), 17);
    EXPECT_EQ(CursorRowAbs(), 9);
    EXPECT_EQ(CursorStartLine(), 5);
    EXPECT_EQ(CursorEndLine(), 7);
    // The hardware shows the same place.
    EXPECT_EQ(PcCursor().row, 8);
    EXPECT_EQ(PcCursor().col, 16);
  }
}

TEST(CursorTo, RelativeToTheWindowAndIgnoredOutside) {
  struct Case {
    Byte col, row;
    Byte absCol, absRow;  // where the cursor ends; 7,9 means unmoved
  } cases[] = {
      {1, 1, 11, 6},  {10, 4, 20, 9}, {0, 1, 7, 9},   {1, 0, 7, 9},
      {11, 1, 7, 9},  {1, 5, 7, 9},   {255, 1, 7, 9}, {1, 255, 7, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.col) << "," << int(c.row));
    StartScreenLayer();
    SetTextWindow(11, 6, 20, 9);
    CursorToAbs(7, 9);
    CursorTo(c.col, c.row);
    EXPECT_EQ(CursorColAbs(), c.absCol);
    EXPECT_EQ(CursorRowAbs(), c.absRow);
  }
}

TEST(CursorPosition, BiosAndDirectPathsAgreeWithTheHardware) {
  StartScreenLayer(PcMachine::kVga, 50);
  for (bool direct : {true, false}) {
    DirectCursorOk = direct;
    CursorToAbs(80, 50);
    EXPECT_EQ(PcCursor().row, 49);
    EXPECT_EQ(PcCursor().col, 79);
    EXPECT_EQ(CursorColAbs(), 80);
    EXPECT_EQ(CursorRowAbs(), 50);
  }
}

// Console device -----------------------------------------------------------

void Write(const std::string& s) { ConsoleOutput(s.data(), s.size()); }

class ConsolePaths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    StartScreenLayer();
    // false: the character path through the video services.
    DirectCursorOk = GetParam();
  }
};

TEST_P(ConsolePaths, WrapAndLineFeedScrollAtTheBottomRight) {
  FillPattern();
  SetTextWindow(11, 5, 20, 8);
  CurrentAttr = 0x1E;
  PutString("top", 5, 11, 0x07);
  PutString("second", 6, 11, 0x07);
  const Word outside = PcVisibleCell(7, 20);  // right of the window
  const std::string row7 = RowText(7, 11, 10);
  CursorToAbs(20, 8);
  Write("AB\r\n");
  // A landed in the corner; the wrap scrolled it up one row, B began the new
  // bottom line, and the LF scrolled once more.
  EXPECT_EQ(CharAt(6, 20), 'A');
  EXPECT_EQ(AttrAt(6, 20), 0x1E);
  EXPECT_EQ(CharAt(7, 11), 'B');
  EXPECT_EQ(RowText(8, 11, 10), std::string(10, ' '));
  EXPECT_EQ(AttrAt(8, 11), 0x1E);
  EXPECT_EQ(RowText(5, 11, 10), row7);
  EXPECT_EQ(PcVisibleCell(7, 20), outside);
  EXPECT_EQ(CursorColAbs(), 11);
  EXPECT_EQ(CursorRowAbs(), 8);
  // "second" moved up by two rows, past the top: gone; "top" too.
  for (int r = 5; r <= 8; ++r) EXPECT_NE(RowText(r, 11, 3), "top");
}

TEST_P(ConsolePaths, BackspaceStopsAtTheLeftEdgeAndBelLeavesTheCursor) {
  SetTextWindow(11, 5, 20, 8);
  CursorToAbs(13, 6);
  Write("\b");
  EXPECT_EQ(CursorColAbs(), 12);
  Write("\b\b\b");
  EXPECT_EQ(CursorColAbs(), 11);
  EXPECT_EQ(CursorRowAbs(), 6);
  const std::uint32_t bells = PcBellCount();
  Write("\a");
  EXPECT_EQ(PcBellCount(), bells + 1);
  EXPECT_EQ(CursorColAbs(), 11);
  EXPECT_EQ(CursorRowAbs(), 6);
  EXPECT_EQ(RowText(6, 11, 10), std::string(10, ' '));
}

TEST_P(ConsolePaths, OtherControlCodesArePlacedAsCharacters) {
  CursorToAbs(1, 1);
  Write(std::string("a\x01\tz", 4));
  EXPECT_EQ(RowText(1, 1, 4), std::string("a\x01\tz", 4));
  EXPECT_EQ(CursorColAbs(), 5);
}

TEST_P(ConsolePaths, CarriageReturnGoesToTheWindowsLeftColumn) {
  SetTextWindow(31, 2, 40, 4);
  Write("abc\rX");
  EXPECT_EQ(RowText(2, 31, 3), "Xbc");
  EXPECT_EQ(CursorColAbs(), 32);
}

INSTANTIATE_TEST_SUITE_P(Paths, ConsolePaths, ::testing::Values(true, false),
                         [](const auto& info) {
                           return info.param ? "Direct" : "Bios";
                         });

TEST(ConsoleDevice, StandardOutputGoesToTheScreenInChunksOf128) {
  StartScreenLayer();
  SetTextWindow(1, 1, 80, 25);
  std::cout << std::flush;
  std::cout << "Hello";
  EXPECT_EQ(RowText(1, 1, 5), "     ");  // still in the channel's buffer
  std::cout << std::flush;
  EXPECT_EQ(RowText(1, 1, 5), "Hello");
  EXPECT_EQ(CursorColAbs(), 6);
  std::cout << "\r\n" << std::string(130, 'x');
  // The buffer went out when it filled: 128 of the 2 + 130 characters.
  EXPECT_EQ(CursorRowAbs(), 3);
  EXPECT_EQ(RowText(2, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(RowText(3, 1, 47), std::string(46, 'x') + " ");
  std::cout << std::flush;
  EXPECT_EQ(RowText(3, 1, 51), std::string(50, 'x') + " ");
}

TEST(ConsoleDevice, WritesIntoAMultitaskersShadowBuffer) {
  StartScreenLayer();
  PcDetectAnswers().shadowSeg = 0x9000;
  DetectShadowBuffer = true;
  DetectScreen();
  ASSERT_TRUE(ShadowBufferOn);
  CurrentAttr = 0x1F;
  CursorToAbs(3, 2);
  Write("ok\r\n!");
  EXPECT_EQ(PcReadCell(0x9000, 80 + 2), 0x1F00 | 'o');
  EXPECT_EQ(PcReadCell(0x9000, 80 + 3), 0x1F00 | 'k');
  EXPECT_EQ(PcReadCell(0x9000, 160), 0x1F00 | '!');
  EXPECT_EQ(CursorColAbs(), 2);
  EXPECT_EQ(CursorRowAbs(), 3);
  std::string echo = "^C";
  ConsoleCharPath(echo.data(), echo.size());
  EXPECT_EQ(RowText(3, 2, 2), "^C");
}

// Reads of the CGA status port until one shows vertical retrace (bit 3).
int ReadsUntilVerticalRetrace() {
  int n = 1;
  while (!(PcInPort(0x3DA) & 0x08)) ++n;
  return n;
}

TEST(ConsoleDevice, ASnowSafeWriteDuringVerticalRetraceGoesAtOnce) {
  StartScreenLayer(PcMachine::kCga);
  ASSERT_TRUE(AvoidSnow && DirectCursorOk && InTextMode);
  // The model's status port shows vertical retrace once in every 8 reads;
  // the one read a writer makes here is the next such read.
  const int period = [] {
    ReadsUntilVerticalRetrace();
    return ReadsUntilVerticalRetrace();
  }();
  for (int i = 0; i < period - 1; ++i) PcInPort(0x3DA);
  CursorToAbs(5, 3);
  Write("x");
  EXPECT_EQ(CharAt(3, 5), 'x');
  // Only the read that saw the retrace was made: the next retrace is a
  // whole period away.
  EXPECT_EQ(ReadsUntilVerticalRetrace(), period);
  // The string writer keeps the same rule.
  for (int i = 0; i < period - 1; ++i) PcInPort(0x3DA);
  PutString("y", 3, 6, 0x07);
  EXPECT_EQ(ReadsUntilVerticalRetrace(), period);
}

TEST(ConsoleDevice, ResetsTheFillCharacterBeforeWriting) {
  StartScreenLayer();
  CursorToAbs(1, 25);
  ScrollFillChar = '#';
  Write("\n");
  EXPECT_EQ(ScrollFillChar, 0x20);
  EXPECT_EQ(RowText(25, 1, 3), "   ");
}

TEST(ConsoleDevice, CStdoutCanBeBoundToo) {
  StartScreenLayer();
  // In a child: the binding is for good.
  EXPECT_EXIT(
      {
        ConsoleBindCStdout();
        std::printf("Hi\r\nthere");
        std::fflush(stdout);
        std::exit(RowText(1, 1, 3) == "Hi " && RowText(2, 1, 6) == "there " &&
                          CursorColAbs() == 6
                      ? 3
                      : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(ConsoleDevice, ReadingStandardInputGivesEndOfFile) {
  StartScreenLayer();
  QueueKeys("abc");
  int c = std::cin.get();
  EXPECT_EQ(c, std::char_traits<char>::eof());
  std::cin.clear();
  EXPECT_EQ(PcKeyCount(), 3);
}

}  // namespace
}  // namespace tdms
