// Writing, attributes, mapping, frames, saved rectangles, the text window,
// clearing and scrolling.
#include "screen_fixture.h"

namespace tdms {
namespace {

// Both bytes are text attributes: background in the high nibble, with bit 7 as its top bit, and
// foreground in the low nibble.
struct MapCase {
  Byte in, out;
};

// MapAttr depends on the detected mode and card, so a test sets those up before calling this.
// EXPECT rather than ASSERT lets one run report each wrong pair.
void ExpectMap(const std::vector<MapCase>& cases) {
  for (const MapCase& c : cases)
    EXPECT_EQ(MapAttr(c.in), c.out) << std::hex << "attr " << int(c.in);
}

TEST(MapAttr, MonochromeMode7) {
  StartScreenLayer(PcMachine::kMda);
  // Bit 7 passes through the mapping unchanged: 0x1E gives 0x0F, and 0x9E, the same attribute with
  // bit 7 set, gives 0x8F.
  ExpectMap({{0x1E, 0x0F}, {0x70, 0x70}, {0x71, 0x70}, {0x17, 0x07},
             {0x01, 0x01}, {0x9E, 0x8F}, {0x00, 0x00}, {0x07, 0x07},
             {0x4F, 0x70}, {0x80, 0x80}, {0x10, 0x70}, {0xF0, 0xF0}});
}

TEST(MapAttr, Mode2UsesTheTableOnly) {
  StartScreenLayer();
  PcSetVideoMode(2, 80, 25);
  // PcSetVideoMode changes only the machine; the screen layer learns of the new mode when
  // DetectScreen runs again.
  DetectScreen();
  ExpectMap({{0x1E, 0x1F}, {0x71, 0x71}, {0x4F, 0x7F}, {0x24, 0x77},
             {0x9E, 0x9F}, {0x00, 0x00}});
}

TEST(MapAttr, IdentityWhereNoMappingApplies) {
  auto everyValueMapsToItself = [] {
    // The counter is an int because a Byte would wrap from 255 to 0 and never end the loop. A
    // failing ASSERT returns from the lambda only, so the later calls in the test still run.
    for (int a = 0; a < 256; ++a) ASSERT_EQ(MapAttr(Byte(a)), a) << a;
  };
  StartScreenLayer();  // mode 3
  everyValueMapsToItself();
  StartScreenLayer(PcMachine::kHerculesInColor);  // mode 7, but an InColor card
  everyValueMapsToItself();
  StartScreenLayer(PcMachine::kMda);
  ColorMapping = false;
  everyValueMapsToItself();
}

TEST(MapAttr, Mode0MapsLikeMode2) {
  StartScreenLayer();
  PcSetVideoMode(0, 40, 25);
  DetectScreen();
  EXPECT_EQ(MapAttr(0x1E), 0x1F);
}

TEST(PutString, WritesCellsAndRunsOnPastTheRightEdge) {
  StartScreenLayer();
  // Row and column count from 1, and cells run on linearly: row 2, column 79 is cell 1 * 80 + 78 =
  // 158, so 'C' lands on cell 160, which is row 3, column 1.
  PutString("ABC", 2, 79, 0x1E);
  EXPECT_EQ(RowText(2, 79, 2), "AB");
  EXPECT_EQ(CharAt(3, 1), 'C');
  EXPECT_EQ(AttrAt(3, 1), 0x1E);
  PutString("", 5, 5, 0x70);
  // PcVisibleCell counts from 0, so (4, 4) is the row 5, column 5 given to PutString.
  EXPECT_EQ(PcVisibleCell(4, 4), kBlankCell);
}

TEST(PutString, AttributeIsNotMappedButInTheWindowItIs) {
  StartScreenLayer(PcMachine::kMda);
  PutString("x", 1, 1, 0x1E);
  EXPECT_EQ(AttrAt(1, 1), 0x1E);
  // The window origin is stored from 0 while PutStringInWindow takes positions from 1, so 1,1 in
  // this window is row 5 + 1 = 6, column 10 + 1 = 11.
  WinMinCol = 10;
  WinMinRow = 5;
  PutStringInWindow("y", 1, 1, 0x1E);
  EXPECT_EQ(CharAt(6, 11), 'y');
  EXPECT_EQ(AttrAt(6, 11), 0x0F);
}

TEST(PutString, CoordinatesOffTheScreenReachNoMemory) {
  StartScreenLayer();
  FillPattern();
  std::vector<Word> before;
  for (int i = 0; i < 80 * 25; ++i) before.push_back(PcReadCell(kColorSeg, i));
  // Row 0 and column 0 start before the buffer; row 255 lies past 80x25 but
  // inside the memory of the other pages.
  PutString("ZZ", 0, 0, 0x4F);
  PaintAttr(500, 0, 0, 0x4F);
  PutString(std::string(255, 'Q'), 255, 255, 0x4F);
  // The start is cell 254 * 80 + 254 = 20574, and 65535 cells from there run to cell 86108. An
  // offset that wrapped at 64 KB would bring part of this run back onto the visible page, which
  // the loop below would catch.
  PaintAttr(0xFFFF, 255, 255, 0x4F);
  WinMinRow = 250;
  WinMinCol = 250;
  PutStringInWindow(std::string(255, 'Q'), 255, 255, 0x4F);
  // Only PaintAttr from row 0, column 0 reaches the screen: cell -81
  // onward, so its first 419 cells land on cells 0-418.
  for (int i = 0; i < 80 * 25; ++i) {
    const Word was = before[std::size_t(i)];
    // A cell word holds the attribute in its high byte and the character in its low byte, so
    // painting must keep the low byte.
    const Word want = i < 500 - 81 ? Word((was & 0xFF) | 0x4F00) : was;
    ASSERT_EQ(PcReadCell(kColorSeg, i), want) << i;
  }
}

TEST(PaintAttr, ChangesAttributesAcrossRowEndsAndKeepsCharacters) {
  StartScreenLayer();
  PutString(std::string(80 * 2, 'k'), 1, 1, 0x07);
  // The four cells are columns 79 and 80 of row 1, then columns 1 and 2 of row 2.
  PaintAttr(4, 1, 79, 0x5A);
  EXPECT_EQ(AttrAt(1, 78), 0x07);
  EXPECT_EQ(AttrAt(1, 79), 0x5A);
  EXPECT_EQ(AttrAt(2, 2), 0x5A);
  EXPECT_EQ(AttrAt(2, 3), 0x07);
  EXPECT_EQ(CharAt(2, 1), 'k');
  PaintAttr(0, 1, 1, 0x5A);
  EXPECT_EQ(AttrAt(1, 1), 0x07);
}

TEST(CopyCells, OverlappingCopiesWithinTheScreenBothWays) {
  StartScreenLayer();
  PutString("ABCDEF", 1, 1, 0x07);
  // ScreenCell counts from 0. Source and target overlap by four cells; copying from the first cell
  // upward would smear 'A' over the whole row, so this direction has to start at the end.
  CopyCells(ScreenCell(0, 0), ScreenCell(0, 1), 5);
  EXPECT_EQ(RowText(1, 1, 6), "AABCDE");
  PutString("ABCDEF", 1, 1, 0x07);
  // The opposite overlap: starting at the end here would smear 'F'. The sixth cell is not a
  // target, hence the doubled 'F'.
  CopyCells(ScreenCell(0, 1), ScreenCell(0, 0), 5);
  EXPECT_EQ(RowText(1, 1, 6), "BCDEFF");
}

TEST(CopyCells, MemoryCellsAreCharacterThenAttribute) {
  StartScreenLayer();
  PutString("Hi", 3, 4, 0x1E);
  Byte buf[4] = {};
  // The count is in cells, so 2 cells fill all 4 bytes of the buffer.
  CopyCells(ScreenCell(2, 3), MemCell(buf), 2);
  EXPECT_EQ(buf[0], 'H');
  EXPECT_EQ(buf[1], 0x1E);
  EXPECT_EQ(buf[2], 'i');
  EXPECT_EQ(buf[3], 0x1E);
  Byte out[4] = {'X', 0x70, 'Y', 0x71};
  CopyCells(MemCell(out), ScreenCell(0, 0), 2);
  EXPECT_EQ(PcVisibleCell(0, 0), 0x7000 | 'X');
  EXPECT_EQ(PcVisibleCell(0, 1), 0x7100 | 'Y');
}

TEST(SaveRect, RestoreWithReleaseBringsTheScreenBackAndFrees) {
  StartScreenLayer();
  FillPattern();
  std::vector<Word> before;
  for (int i = 0; i < 80 * 25; ++i) before.push_back(PcReadCell(kColorSeg, i));
  const LongInt inUse = HeapBytesInUse();
  void* buf = nullptr;
  // Arguments are left, top, right, bottom, all inclusive: 14 - 5 + 1 = 10 columns by 9 - 3 + 1 =
  // 7 rows at 2 bytes a cell is 140 bytes.
  ASSERT_TRUE(SaveRect(5, 3, 14, 9, true, buf));
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(HeapBytesInUse() - inUse, 2 * 10 * 7);
  // Layout: rows top first, cells character then attribute.
  const Byte* b = static_cast<const Byte*>(buf);
  // Screen row 4, column 7, which is the second saved row and third saved column, so its buffer
  // offset is 2 * (10 + 2) = 24.
  const Word secondRowThirdCell = PcReadCell(kColorSeg, 3 * 80 + 6);
  EXPECT_EQ(b[2 * (10 + 2)], Byte(secondRowThirdCell));
  EXPECT_EQ(b[2 * (10 + 2) + 1], Byte(secondRowThirdCell >> 8));
  // Wipes exactly the saved rectangle, so that the final comparison can pass only if RestoreRect
  // wrote it back.
  for (int r = 3; r <= 9; ++r) PutString(std::string(10, ' '), Byte(r), 5, 0x00);
  RestoreRect(5, 3, 14, 9, true, buf);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(HeapBytesInUse(), inUse);
  EXPECT_EQ(HeapBadFrees(), 0);
  for (int i = 0; i < 80 * 25; ++i)
    ASSERT_EQ(PcReadCell(kColorSeg, i), before[std::size_t(i)]) << i;
}

TEST(SaveRect, IntoAnExistingBufferAndBackWithoutRelease) {
  StartScreenLayer();
  PutString("abc", 25, 1, 0x1F);
  Byte store[2 * 80];
  void* buf = store;
  // With false the caller owns the buffer: it is on the stack here, so it must be neither replaced
  // nor freed. One row of 80 cells needs its full 160 bytes.
  ASSERT_TRUE(SaveRect(1, 25, 80, 25, false, buf));
  EXPECT_EQ(buf, static_cast<void*>(store));
  PutString("xyz", 25, 1, 0x70);
  RestoreRect(1, 25, 80, 25, false, buf);
  EXPECT_EQ(buf, static_cast<void*>(store));
  EXPECT_EQ(RowText(25, 1, 3), "abc");
  EXPECT_EQ(AttrAt(25, 2), 0x1F);
}

TEST(SaveRect, NoMemoryLeavesBufferAndScreenAlone) {
  StartScreenLayer();
  FillPattern();
  InitHeap(100);
  void* buf = nullptr;
  EXPECT_FALSE(SaveRect(1, 1, 10, 10, true, buf));  // 200 bytes
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(HeapBlocksInUse(), 0);
  EXPECT_TRUE(SaveRect(1, 1, 10, 5, true, buf));  // exactly 100
  RestoreRect(1, 1, 10, 5, true, buf);
  InitHeap();
  // The heap has its default size again, so this refusal comes from the armed failure of the next
  // allocation and not from lack of room.
  HeapFailAfter(1);
  EXPECT_FALSE(SaveRect(1, 1, 2, 2, true, buf));
  EXPECT_EQ(buf, nullptr);
}

TEST(SaveRect, InvertedRectanglesAreRefused) {
  StartScreenLayer();
  void* buf = nullptr;
  // Each rectangle is inverted by just one, so its width or height works out as zero (9 - 10 + 1).
  // A size of 0 bytes must not pass for a successful save.
  EXPECT_FALSE(SaveRect(10, 1, 9, 5, true, buf));
  EXPECT_FALSE(SaveRect(1, 6, 9, 5, true, buf));
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(HeapBlocksInUse(), 0);
}

TEST(DrawFrame, OutlineAndCentredTitles) {
  // Between the corners lie 8 columns. "Abc" leaves 5 over, split 2 left and 3 right, so the odd
  // cell goes right; "Ab" leaves 3 on each side; longer titles are cut to their first 8
  // characters.
  struct Case {
    std::string title;
    // The literals are split because a hex escape takes in every hex digit that follows, and the
    // title's letters and digits would become part of it.
    std::string topRow;  // columns 1-10
  } cases[] = {
      {"", "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8"},
      {"Abc", "\xD5\xCD\xCD" "Abc" "\xCD\xCD\xCD\xB8"},
      {"Ab", "\xD5\xCD\xCD\xCD" "Ab" "\xCD\xCD\xCD\xB8"},
      {"12345678", "\xD5" "12345678" "\xB8"},
      {"123456789AB", "\xD5" "12345678" "\xB8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    StartScreenLayer();
    // Text inside the box shows that DrawFrame leaves the interior alone, characters and
    // attributes alike.
    PutString("inner", 3, 3, 0x07);
    DrawFrame(1, 1, 10, 5, 0x1F, 0x4E, c.title);
    EXPECT_EQ(RowText(1, 1, 10), c.topRow);
    EXPECT_EQ(RowText(5, 1, 10), "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE");
    for (int r = 2; r <= 4; ++r) {
      EXPECT_EQ(CharAt(r, 1), '\xB3');
      EXPECT_EQ(CharAt(r, 10), '\xB3');
      EXPECT_EQ(AttrAt(r, 10), 0x1F);
    }
    EXPECT_EQ(RowText(3, 3, 5), "inner");
    EXPECT_EQ(AttrAt(2, 2), 0x07);
    EXPECT_EQ(CharAt(1, 11), ' ');
    for (int col = 1; col <= 10; ++col) {
      // A top-row cell counts as title when it is not the horizontal frame character, which works
      // because no title here contains that byte.
      const bool inTitle =
          !c.title.empty() && col >= 2 && col <= 9 &&
          CharAt(1, col) != '\xCD';
      EXPECT_EQ(AttrAt(1, col), inTitle ? 0x4E : 0x1F) << col;
    }
  }
}

TEST(DrawFrame, ThreeCharacterTitleAtColumnsFourToSix) {
  StartScreenLayer();
  DrawFrame(1, 1, 10, 5, 0x07, 0x70, "XyZ");
  EXPECT_EQ(RowText(1, 4, 3), "XyZ");
}

TEST(DrawFrame, NarrowBoxHasCornersVerticalsAndNoTitle) {
  StartScreenLayer();
  // The order is top left, bottom left, top right, bottom right, horizontal, vertical. Columns 5
  // and 6 are both corners, so neither a horizontal nor a title has room.
  FrameChars = {'a', 'b', 'c', 'd', '-', '|'};
  DrawFrame(5, 2, 6, 5, 0x07, 0x70, "Title");
  EXPECT_EQ(RowText(2, 4, 4), " ac ");
  EXPECT_EQ(RowText(3, 4, 4), " || ");
  EXPECT_EQ(RowText(5, 4, 4), " bd ");
  // Degenerate boxes draw nothing.
  DrawFrame(8, 2, 8, 5, 0x07, 0x70, "T");
  DrawFrame(8, 5, 12, 5, 0x07, 0x70, "T");
  EXPECT_EQ(RowText(2, 8, 5), "     ");
  EXPECT_EQ(RowText(5, 8, 5), "     ");
}

TEST(TextWindow, AcceptedAndRejectedWindows) {
  struct Case {
    Byte l, t, r, b;
    bool ok;
  } cases[] = {
      {1, 1, 80, 25, true},  {10, 5, 20, 8, true},  {3, 3, 3, 3, true},
      {1, 1, 81, 25, false}, {1, 1, 80, 26, false}, {0, 1, 10, 10, false},
      {1, 0, 10, 10, false}, {11, 1, 10, 10, false}, {1, 11, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.l) << "," << int(c.t) << ","
                                      << int(c.r) << "," << int(c.b));
    StartScreenLayer();
    // A known window and cursor position come first, so that a rejected call can be seen to change
    // neither.
    SetTextWindow(2, 2, 30, 12);
    CursorToAbs(7, 9);
    SetTextWindow(c.l, c.t, c.r, c.b);
    if (c.ok) {
      // Arguments count from 1, the stored bounds from 0.
      EXPECT_EQ(WinMinCol, c.l - 1);
      EXPECT_EQ(WinMinRow, c.t - 1);
      EXPECT_EQ(WinMaxCol, c.r - 1);
      EXPECT_EQ(WinMaxRow, c.b - 1);
      EXPECT_EQ(CursorColAbs(), c.l);
      EXPECT_EQ(CursorRowAbs(), c.t);
    } else {
      EXPECT_EQ(WinMinCol, 1);
      EXPECT_EQ(WinMinRow, 1);
      EXPECT_EQ(WinMaxCol, 29);
      EXPECT_EQ(WinMaxRow, 11);
      EXPECT_EQ(CursorColAbs(), 7);
      EXPECT_EQ(CursorRowAbs(), 9);
    }
  }
}

TEST(TextWindow, DetectionResetsItToTheWholeScreen) {
  StartScreenLayer(PcMachine::kVga, 50);
  SetTextWindow(10, 10, 20, 20);
  DetectScreen();
  EXPECT_EQ(WinMinCol, 0);
  EXPECT_EQ(WinMinRow, 0);
  EXPECT_EQ(WinMaxCol, 79);
  EXPECT_EQ(WinMaxRow, 49);
}

TEST(ClearWindow, ClearsOnlyTheWindowAndHomesTheCursor) {
  for (bool bios : {true, false}) {
    SCOPED_TRACE(bios);
    StartScreenLayer();
    UseBiosScroll = bios;
    FillPattern();
    // Row 4, column 10: the cell diagonally outside the window's top left corner.
    const Word outside = PcVisibleCell(3, 9);
    SetTextWindow(11, 5, 20, 8);
    CurrentAttr = 0x1E;
    CursorToAbs(15, 7);
    ClearWindow();
    for (int r = 5; r <= 8; ++r)
      for (int c = 11; c <= 20; ++c)
        ASSERT_EQ(PcVisibleCell(r - 1, c - 1), 0x1E20) << r << "," << c;
    EXPECT_EQ(PcVisibleCell(3, 9), outside);
    // The neighbours just left of, right of and below the window, where a bound off by one would
    // show.
    EXPECT_NE(PcVisibleCell(4, 9), 0x1E20);
    EXPECT_NE(PcVisibleCell(4, 20), 0x1E20);
    EXPECT_NE(PcVisibleCell(8, 10), 0x1E20);
    EXPECT_EQ(CursorColAbs(), 11);
    EXPECT_EQ(CursorRowAbs(), 5);
  }
}

TEST(ClearWindow, FillCharacterIsOneShot) {
  StartScreenLayer();
  SetTextWindow(1, 1, 4, 2);
  ScrollFillChar = 0xB0;
  ClearWindow();
  EXPECT_EQ(RowText(1, 1, 5), "\xB0\xB0\xB0\xB0 ");
  EXPECT_EQ(RowText(2, 1, 4), "\xB0\xB0\xB0\xB0");
  EXPECT_EQ(ScrollFillChar, 0x20);
  // The second clear runs without setting the character again, so a fill that stayed in force
  // would show here.
  ClearWindow();
  EXPECT_EQ(RowText(1, 1, 4), "    ");
}

TEST(ScrollRegionUp, BiosAndDirectScrollsAgree) {
  struct Case {
    Byte lines;
    const char* col3;  // column 3 of rows 2-6 after the scroll
  } cases[] = {
      {1, "CDEF."}, {2, "DEF.."}, {4, "F...."}, {5, "....."},
      {6, "....."}, {0, "....."},
  };
  for (const Case& c : cases) {
    for (bool bios : {true, false}) {
      SCOPED_TRACE(::testing::Message() << int(c.lines) << (bios ? " bios" : " direct"));
      StartScreenLayer();
      UseBiosScroll = bios;
      // Only the direct scroll is given a visible fill; the BIOS pass is expected to leave blanks.
      // The comparison below turns either one into '.', so both passes share one expected string.
      if (!bios) ScrollFillChar = '.';
      for (int r = 1; r <= 7; ++r) PutString(std::string(6, char('A' + r - 1)), Byte(r), 1, 0x07);
      // The bounds count from 0 as top, left, bottom, right. Rows 2-6 start as BCDEF, so 2 lines
      // give "DEF.."; a count of 0, or one of 5 or more, blanks the whole region.
      ScrollRegionUp(c.lines, 1, 2, 5, 3, 0x4F);  // rows 2-6, cols 3-4
      std::string col3;
      for (int r = 2; r <= 6; ++r) {
        const char ch = CharAt(r, 3);
        col3.push_back(ch == (bios ? ' ' : '.') ? '.' : ch);
        EXPECT_EQ(CharAt(r, 4), CharAt(r, 3));
        EXPECT_EQ(CharAt(r, 2), char('A' + r - 1));  // left of the region
        EXPECT_EQ(CharAt(r, 5), char('A' + r - 1));  // right of it
      }
      EXPECT_EQ(col3, c.col3);
      EXPECT_EQ(RowText(1, 1, 6), "AAAAAA");
      EXPECT_EQ(RowText(7, 1, 6), "GGGGGG");
      // Each case blanks at least the bottom row, so that row carries the new attribute in all of
      // them.
      EXPECT_EQ(AttrAt(6, 3), 0x4F);
    }
  }
}

TEST(SnowSafeWriting, CgaWritesLandTheSame) {
  StartScreenLayer(PcMachine::kCga);
  // Without this flag the test would only repeat the ordinary write path.
  ASSERT_TRUE(AvoidSnow);
  PutString("snow", 2, 2, 0x1E);
  PaintAttr(2, 2, 2, 0x70);
  // The one-cell shift right doubles the 's' and carries the attributes along: 0x70 on "ssn", 0x1E
  // on "ow". The scroll then lifts row 2 to row 1, where the checks read it.
  CopyCells(ScreenCell(1, 1), ScreenCell(1, 2), 4);
  UseBiosScroll = false;
  ScrollRegionUp(1, 0, 0, 2, 79, 0x07);
  EXPECT_EQ(RowText(1, 2, 5), "ssnow");
  EXPECT_EQ(AttrAt(1, 2), 0x70);
  EXPECT_EQ(AttrAt(1, 5), 0x1E);
}

}  // namespace
}  // namespace tdms
