// The kept frame reads only the rows written since the last present: random
// writes through every way video memory, the mapping and the pointer can
// change, each followed by an incremental compose and render, must give the
// frame a full compose gives and a terminal that shows it.
#include "platform/pc_frame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal_output.h"

#include "virtual_terminal.h"

namespace tdms {
namespace {

Word RandomWord(std::mt19937& rng) {
  // Few distinct words, so that writes often leave a cell as it was.
  switch (rng() % 4) {
    case 0: return kBlankCell;
    case 1: return Word(0x1F00 | ('a' + rng() % 3));
    default: return Word(rng());
  }
}

// One random change through one of the PC's paths.
void RandomChange(std::mt19937& rng, int& changes) {
  const int cols = PcScreenColumns(), rows = PcScreenRows();
  const Word seg = (rng() % 8 == 0) ? PcVideoShadowQuery(kColorSeg) : kColorSeg;
  const LongInt start = PcBiosWord(kBiosPageStart) / 2;
  const LongInt cell = start + LongInt(rng() % std::uint32_t(cols * rows + 40)) - 20;
  ++changes;
  switch (rng() % 14) {
    case 0: PcWriteCell(seg, cell, RandomWord(rng)); break;
    case 1: PcWriteAttr(seg, cell, Byte(rng())); break;
    case 2: {
      std::vector<Word> run(1 + rng() % 200);
      for (Word& v : run) v = RandomWord(rng);
      // Now and then a run across the end of video memory.
      const LongInt at = rng() % 10 == 0 ? LongInt(0x4000 - run.size() / 2) : cell;
      PcWriteCells(seg, at, run.data(), LongInt(run.size()));
      break;
    }
    case 3: {
      const Byte top = Byte(rng() % rows), left = Byte(rng() % cols);
      PcVideoScrollUp(Byte(rng() % 4), Byte(rng()), top, left, Byte(top + rng() % 10),
                      Byte(left + rng() % 30));
      break;
    }
    case 4:
      PcVideoSetCursorPos(0, Byte(rng() % rows), Byte(rng() % cols));
      PcVideoWriteCharAttr(0, Byte(rng()), Byte(rng()), Word(rng() % 300));
      break;
    case 5: {
      const char text[] = "ab\r\n\bxyz\n";
      PcVideoTeletype(Byte(text[rng() % (sizeof text - 1)]));
      break;
    }
    case 6: PcMouseInputCell(int(rng() % cols), int(rng() % rows), 0); break;
    case 7: rng() % 2 ? PcMouseShow() : PcMouseHide(); break;
    case 8: PcMouseTextPointer(Word(rng()), Word(rng())); break;
    case 9: PcMouseSetPos(int(rng() % 640), int(rng() % 400)); break;
    case 10:
      // Another page start: sometimes past the end of video memory.
      PcSetBiosWord(kBiosPageStart, Word((rng() % 8) * 0x1000 + (rng() % 4) * 160));
      break;
    case 11: PcSetVideoMode(3, 80, Byte(rng() % 3 == 0 ? 50 : 25)); break;
    case 12: PcVideoSetCursorShape(Byte(rng() % 8), 7); break;
    default: --changes; break;  // nothing: the next frame changes nothing
  }
}

TEST(PcFrameComposer, RandomWritesShowAsAFullComposeWould) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    PcPowerOn(PcMachine::kVga, 25);
    PcDetectAnswers().shadowSeg = seed % 3 == 0 ? 0x5000 : 0;
    PcFrameComposer k;
    TerminalWriter w;
    InitTerminalWriter(w, TerminalCaps{});
    SetTerminalSize(w, 80, 50);
    VirtualTerminal t(80, 50);
    int changes = 0, hinted = 0;
    for (int step = 0; step < 400; ++step) {
      const int n = int(rng() % 4);
      for (int i = 0; i < n; ++i) RandomChange(rng, changes);
      if (rng() % 40 == 0) {  // a redraw: terminal contents lost
        ForgetPcFrame(k);
        InvalidateTerminal(w);
      }
      const bool pointer = rng() % 8 != 0;
      TerminalFrame f;
      ComposePcFrame(k, f, pointer);
      if (f.rowChanged) ++hinted;
      std::string out;
      RenderFrame(w, f, out);
      t.Feed(out);
      std::vector<Word> full;
      TerminalFrame g;
      ComposePcFrame(full, g, pointer);
      ASSERT_EQ(k.cells, full) << "step " << step;
      ASSERT_EQ(f.cursorRow, g.cursorRow);
      ASSERT_EQ(f.cursorStyle, g.cursorStyle);
      ExpectShows(t, full, g.columns, g.rows);
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(changes, 100);
    EXPECT_GT(hinted, 200);  // most frames were incremental
  }
}

TEST(PcFrameComposer, MarksOnlyTheRowsWrittenAndThoseUnderThePointer) {
  PcPowerOn();
  PcFrameComposer k;
  TerminalFrame f;
  ComposePcFrame(k, f);
  auto marked = [&] {
    std::vector<int> rows;
    for (int r = 0; r < f.rows; ++r)
      if (f.rowChanged && f.rowChanged[r]) rows.push_back(r);
    return rows;
  };
  PcWriteCell(kColorSeg, 7 * 80 + 79, 0x1E41);  // last cell of row 7
  PcWriteCells(kColorSeg, 20 * 80, std::vector<Word>(80, 0x4F42).data(), 80);
  ComposePcFrame(k, f);
  ASSERT_NE(f.rowChanged, nullptr);
  EXPECT_EQ(marked(), (std::vector<int>{7, 20}));
  ComposePcFrame(k, f);
  EXPECT_EQ(marked(), std::vector<int>{});
  // The pointer moves from row 3 to row 9: both rows are read again.
  PcMouseSetPos(10 * 8, 3 * 8);
  PcMouseShow();
  ComposePcFrame(k, f);
  EXPECT_EQ(marked(), std::vector<int>{3});
  PcMouseSetPos(10 * 8, 9 * 8);
  ComposePcFrame(k, f);
  EXPECT_EQ(marked(), (std::vector<int>{3, 9}));
  // Another page: every row.
  PcSetBiosWord(kBiosPageStart, 0x1000);
  ComposePcFrame(k, f);
  EXPECT_EQ(f.rowChanged, nullptr);
}

TEST(PcFrameComposer, AWriterThatSawAnotherFrameReadsEveryRow) {
  // The hint holds against the composer's last frame only: a writer whose
  // last frame was another one compares every row.
  PcPowerOn();
  PcFrameComposer k;
  TerminalFrame f;
  ComposePcFrame(k, f);
  TerminalWriter w;
  InitTerminalWriter(w, TerminalCaps{});
  VirtualTerminal t(80, 25);
  std::string out;
  RenderFrame(w, f, out);
  std::vector<Word> other(80 * 25, 0x2E58);
  RenderFrame(w, FrameOf(other, 80, 25), out);
  ComposePcFrame(k, f);  // nothing written: no row marked
  ASSERT_NE(f.rowChanged, nullptr);
  RenderFrame(w, f, out);
  t.Feed(out);
  ExpectShows(t, k.cells, 80, 25);
}

TEST(PcFrame, CursorShapesOfEachLayoutTheProgramsRun) {
  // The thin, thick and full shapes the screen layer sets in each layout the
  // programs offer; a mode 7 screen of 43 or 50 rows has 8-line cells.
  struct Case {
    PcMachine machine;
    Byte rows, first, last;
    CursorStyle style;
  };
  const Case cases[] = {
      {PcMachine::kVga, 25, 6, 7, CursorStyle::Thin},
      {PcMachine::kVga, 25, 5, 7, CursorStyle::Thick},
      {PcMachine::kVga, 25, 0, 7, CursorStyle::Full},
      {PcMachine::kEga, 43, 5, 7, CursorStyle::Thin},
      {PcMachine::kEga, 43, 3, 7, CursorStyle::Thick},
      {PcMachine::kVga, 50, 5, 7, CursorStyle::Thin},
      {PcMachine::kVga, 50, 3, 7, CursorStyle::Thick},
      {PcMachine::kMda, 25, 11, 12, CursorStyle::Thin},
      {PcMachine::kMda, 25, 9, 12, CursorStyle::Thick},
      {PcMachine::kMda, 25, 0, 12, CursorStyle::Full},
      {PcMachine::kEgaMono, 43, 5, 7, CursorStyle::Thin},
      {PcMachine::kEgaMono, 43, 3, 7, CursorStyle::Thick},
      {PcMachine::kVgaMono, 50, 5, 7, CursorStyle::Thin},
      {PcMachine::kVgaMono, 50, 3, 7, CursorStyle::Thick},
      {PcMachine::kVgaMono, 50, 0, 7, CursorStyle::Full},
      {PcMachine::kVgaMono, 50, 0x20, 0, CursorStyle::Hidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.machine) << " at " << int(c.rows) << " rows, lines "
                                    << int(c.first) << "-" << int(c.last));
    PcPowerOn(c.machine, c.rows);
    PcVideoSetCursorShape(c.first, c.last);
    std::vector<Word> cells;
    TerminalFrame f;
    ComposePcFrame(cells, f);
    EXPECT_EQ(f.cursorVisible ? f.cursorStyle : CursorStyle::Hidden, c.style);
  }
  PcPowerOn();
}

// A frame is cut to the terminal, never below the size the program needs:
// a terminal smaller than that keeps the frame at that size, so that the
// writer's size message names it.
TEST(PcFrame, FitToTerminalCutsToTheTerminalDownToTheNeed) {
  std::vector<Word> cells(80 * 25);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = Word(i);
  struct Case {
    int needColumns, needRows, termColumns, termRows;
    int columns, rows;
  };
  const Case cases[] = {
      {0, 0, 80, 24, 80, 25},    // no need given: the whole frame
      {80, 24, 80, 24, 80, 24},  // fits exactly
      {80, 24, 80, 20, 80, 24},  // too small: the need, for the message
      {80, 24, 100, 30, 80, 25}, // larger: the whole frame
      {60, 10, 70, 12, 70, 12},  // columns cut too
      {60, 10, 50, 8, 60, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.needColumns << "x" << c.needRows << " on "
                                    << c.termColumns << "x" << c.termRows);
    TerminalFrame f;
    f.cells = cells.data();
    std::vector<Word> buffer;
    FitFrameToTerminal(f, c.needColumns, c.needRows, c.termColumns, c.termRows, buffer);
    EXPECT_EQ(f.columns, c.columns);
    EXPECT_EQ(f.rows, c.rows);
    for (int r = 0; r < f.rows; ++r)
      for (int col = 0; col < f.columns; ++col)
        ASSERT_EQ(f.cells[std::size_t(r) * f.columns + col], cells[std::size_t(r) * 80 + col])
            << r << "," << col;
  }
}

}  // namespace
}  // namespace tdms
