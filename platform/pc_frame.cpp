/*
 * Builds the picture a terminal shows: rows of PC video memory are copied into a cell vector, the
 * mouse pointer is blended into that copy, then mode and cursor go into the frame. One
 * ComposePcFrame reads every row; the other keeps its cells between calls and rereads only rows
 * that may differ. FitFrameToTerminal then trims a composed frame. The frame only borrows its
 * cells, so their vector must outlive it and stay unresized.
 */
#include "platform/pc_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/pc.h"

namespace tdms {

namespace {

std::uint64_t gFrameSerial = 0;

void CopyRow(Word* to, int r, int cols) {
  if (const Word* row = PcVisibleRow(r)) {
    std::memcpy(to, row, std::size_t(cols) * sizeof(Word));
  } else {
    for (int c = 0; c < cols; ++c) to[c] = PcVisibleCell(r, c);
  }
}

// The row the pointer shows in, or -1 when it is not shown on the screen.
int PointerAt(bool pointer, int cols, int rows, int& col) {
  int pr = 0;
  col = 0;
  if (pointer && PcPointerCell(col, pr) && col >= 0 && col < cols && pr >= 0 && pr < rows)
    return pr;
  return -1;
}

// With masks 77FFh and 7700h, cell 0720h becomes 7020h. A second pass would turn it back to 0720h,
// so the pointer's row must be freshly copied before each call.
void ApplyPointer(Word* cells, int cols, int pr, int pc) {
  // The software pointer: shown, never written into video memory.
  const PcMouseState& m = PcMouse();
  Word& cell = cells[std::size_t(pr) * cols + pc];
  cell = Word((cell & m.screenMask) ^ m.cursorMask);
}

void FrameState(const Word* cells, int cols, int rows, TerminalFrame& f) {
  f.columns = cols;
  f.rows = rows;
  f.cells = cells;
  Byte mode = 0, columns = 0, page = 0;
  PcVideoReadMode(mode, columns, page);
  f.mono = (mode & 0x7F) == 7;
  PcCursorState cur = PcCursor();
  f.cursorVisible = cur.visible;
  f.cursorRow = cur.row;
  f.cursorCol = cur.col;
  f.cursorStyle = ClassifyCursor(cur.first, cur.last, PcCellScanLines());
}

}  // namespace

void ComposePcFrame(std::vector<Word>& cells, TerminalFrame& f, bool pointer) {
  const int cols = PcScreenColumns(), rows = PcScreenRows();
  cells.resize(std::size_t(cols) * rows);
  for (int r = 0; r < rows; ++r) CopyRow(cells.data() + std::size_t(r) * cols, r, cols);
  int pc = 0;
  const int pr = PointerAt(pointer, cols, rows, pc);
  if (pr >= 0) ApplyPointer(cells.data(), cols, pr, pc);
  FrameState(cells.data(), cols, rows, f);
}

void ComposePcFrame(PcFrameComposer& k, TerminalFrame& f, bool pointer) {
  const int cols = PcScreenColumns(), rows = PcScreenRows();
  const Word* screen = PcVisibleScreen();
  // Kept rows are reusable only if they came from the same buffer at the same size; ForgetPcFrame
  // forces a full read through serial 0.
  const bool all = k.serial == 0 || !screen || screen != k.screen || cols != k.columns ||
                   rows != k.rows;
  k.cells.resize(std::size_t(cols) * rows);
  k.changed.assign(std::size_t(rows), all ? 1 : 0);
  if (!all) PcRowsWrittenSince(k.generation, k.changed.data());
  // The cell under the old pointer is read again, and so is the new one's.
  if (k.pointerRow >= 0 && k.pointerRow < rows) k.changed[std::size_t(k.pointerRow)] = 1;
  int pc = 0;
  const int pr = PointerAt(pointer, cols, rows, pc);
  if (pr >= 0) k.changed[std::size_t(pr)] = 1;
  for (int r = 0; r < rows; ++r) {
    if (!k.changed[std::size_t(r)]) continue;
    Word* to = k.cells.data() + std::size_t(r) * cols;
    if (screen)
      std::memcpy(to, screen + std::size_t(r) * cols, std::size_t(cols) * sizeof(Word));
    else
      CopyRow(to, r, cols);
  }
  if (pr >= 0) ApplyPointer(k.cells.data(), cols, pr, pc);
  k.pointerRow = pr;
  k.screen = screen;
  k.columns = cols;
  k.rows = rows;
  k.generation = PcGeneration();
  const std::uint64_t before = k.serial;
  // Incrementing first keeps 0 free to mean no earlier frame. The counter is shared, so two
  // composers never hand out the same serial.
  k.serial = ++gFrameSerial;
  FrameState(k.cells.data(), cols, rows, f);
  f.rowChanged = all ? nullptr : k.changed.data();
  f.since = all ? 0 : before;
  f.serial = k.serial;
}

void FitFrameToTerminal(TerminalFrame& f, int needColumns, int needRows, int termColumns,
                        int termRows, std::vector<Word>& buffer) {
  if (needColumns <= 0 || needRows <= 0) return;
  // For an 80-column frame needing 40, a 60-column terminal gives 60 and a 30-column one still
  // gives 40. Dropping rows needs no copy, since the kept ones already lie together at the start.
  const int columns = std::min(f.columns, std::max(needColumns, termColumns));
  const int rows = std::min(f.rows, std::max(needRows, termRows));
  if (columns < f.columns) {
    buffer.resize(std::size_t(columns) * rows);
    for (int r = 0; r < rows; ++r)
      std::copy_n(f.cells + std::size_t(r) * f.columns, columns,
                  buffer.begin() + std::ptrdiff_t(r) * columns);
    f.cells = buffer.data();
  }
  f.columns = columns;
  f.rows = rows;
}

}  // namespace tdms
