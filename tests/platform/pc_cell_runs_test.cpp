// Runs of cells read and written at once must act exactly like the cells
// one at a time, wherever the run lies: inside a buffer, across its end,
// across a shadow buffer's edge, or partly outside memory.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"

namespace tdms {
namespace {

struct CellRunCase {
  const char* name;
  Word seg;
  LongInt cell;
  LongInt count;
};

// The shadow buffer sits right after the colour buffer's last cell, or over
// part of the colour buffer (it then takes those addresses), so runs can
// cross from one into the other.
constexpr Word kShadow = 0xC000;
constexpr Word kShadowInside = 0xB900;  // colour cells 0x800 on

const CellRunCase kRuns[] = {
    {"inside the colour buffer", kColorSeg, 80, 80},
    {"last cells of video memory and beyond", kColorSeg, 0x4000 - 5, 12},
    {"from below video memory into it", 0xAFFF, 0, 20},
    {"across the shadow buffer's start", kColorSeg, 0x4000 - 3, 9},
    {"across the shadow buffer's end", kShadow, 0x2000 - 4, 10},
    {"inside the shadow buffer", kShadow, 100, 50},
    {"mono buffer into colour buffer", kMonoSeg, 0x4000 - 2, 4},
    {"at the end of the cell counter", kColorSeg, 0x7FFFFFFF - 2, 6},
    {"into a shadow buffer inside video memory", kColorSeg, 0x800 - 3, 9},
    {"out of a shadow buffer inside video memory", kColorSeg, 0x2800 - 3, 9},
};

std::vector<Word> Snapshot(Word seg, LongInt first, LongInt count) {
  std::vector<Word> v;
  for (LongInt i = 0; i < count; ++i) v.push_back(PcReadCell(seg, first + i));
  return v;
}

void Start(Word shadow) {
  PcPowerOn();
  PcDetectAnswers().shadowSeg = 0;
  for (LongInt i = 0; i < 0x8000; ++i) PcWriteCell(kMonoSeg, i, Word(0x0700 + i % 251));
  PcDetectAnswers().shadowSeg = shadow;
  if (shadow)
    for (LongInt i = 0; i < 0x2000; ++i) PcWriteCell(shadow, i, Word(0x1F00 + i % 241));
}

TEST(PcCellRuns, ReadAndWriteAsCellByCell) {
  for (Word shadow : {Word(0), kShadow, kShadowInside}) {
    for (const CellRunCase& run : kRuns) {
      SCOPED_TRACE(::testing::Message() << run.name << ", shadow at " << std::hex << shadow);
      std::vector<Word> in(std::size_t(run.count));
      for (std::size_t i = 0; i < in.size(); ++i) in[i] = Word(0x4E00 + 'A' + i);

      // Expected: the single-cell calls, on a fresh machine.
      Start(shadow);
      std::vector<Word> wantRead;
      for (LongInt i = 0; i < run.count; ++i) {
        const std::int64_t c = std::int64_t(run.cell) + i;
        wantRead.push_back(c > 0x7FFFFFFF ? kBlankCell : PcReadCell(run.seg, LongInt(c)));
      }
      for (LongInt i = 0; i < run.count; ++i) {
        const std::int64_t c = std::int64_t(run.cell) + i;
        if (c <= 0x7FFFFFFF) PcWriteCell(run.seg, LongInt(c), in[std::size_t(i)]);
      }
      const std::vector<Word> wantShadow = Snapshot(shadow, 0, shadow ? 0x2000 : 0);
      PcDetectAnswers().shadowSeg = 0;
      const std::vector<Word> wantMono = Snapshot(kMonoSeg, 0, 0x8000);

      Start(shadow);
      std::vector<Word> read(std::size_t(run.count), 0);
      PcReadCells(run.seg, run.cell, read.data(), run.count);
      EXPECT_EQ(read, wantRead);
      PcWriteCells(run.seg, run.cell, in.data(), run.count);
      EXPECT_EQ(Snapshot(shadow, 0, shadow ? 0x2000 : 0), wantShadow);
      PcDetectAnswers().shadowSeg = 0;
      EXPECT_EQ(Snapshot(kMonoSeg, 0, 0x8000), wantMono);
      PcDetectAnswers().shadowSeg = shadow;
      // Writing the same again changes nothing shown.
      const std::uint64_t after = PcGeneration();
      PcWriteCells(run.seg, run.cell, in.data(), run.count);
      EXPECT_EQ(PcGeneration(), after);
      if (HasFailure()) return;
    }
  }
}

TEST(PcCellRuns, GenerationGrowsOnlyWhenACellChanges) {
  Start(0);
  std::vector<Word> row = Snapshot(kColorSeg, 160, 80);
  std::uint64_t g = PcGeneration();
  PcWriteCells(kColorSeg, 160, row.data(), 80);
  EXPECT_EQ(PcGeneration(), g);
  row[79] = 0x7041;
  PcWriteCells(kColorSeg, 160, row.data(), 80);
  EXPECT_GT(PcGeneration(), g);
  EXPECT_EQ(PcReadCell(kColorSeg, 239), 0x7041);
}

}  // namespace
}  // namespace tdms
