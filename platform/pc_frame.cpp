#include "platform/pc_frame.h"

#include <cstring>

#include "platform/pc.h"

namespace tdms {

void ComposePcFrame(std::vector<Word>& cells, TerminalFrame& f, bool pointer) {
  const int cols = PcScreenColumns(), rows = PcScreenRows();
  cells.resize(std::size_t(cols) * rows);
  for (int r = 0; r < rows; ++r) {
    Word* to = cells.data() + std::size_t(r) * cols;
    if (const Word* row = PcVisibleRow(r)) {
      std::memcpy(to, row, std::size_t(cols) * sizeof(Word));
    } else {
      for (int c = 0; c < cols; ++c) to[c] = PcVisibleCell(r, c);
    }
  }
  int pc = 0, pr = 0;
  if (pointer && PcPointerCell(pc, pr) && pc >= 0 && pc < cols && pr >= 0 && pr < rows) {
    // The software pointer: shown, never written into video memory.
    const PcMouseState& m = PcMouse();
    Word& cell = cells[std::size_t(pr) * cols + pc];
    cell = Word((cell & m.screenMask) ^ m.cursorMask);
  }
  f.columns = cols;
  f.rows = rows;
  f.cells = cells.data();
  Byte mode = 0, columns = 0, page = 0;
  PcVideoReadMode(mode, columns, page);
  f.mono = (mode & 0x7F) == 7;
  PcCursorState cur = PcCursor();
  f.cursorVisible = cur.visible;
  f.cursorRow = cur.row;
  f.cursorCol = cur.col;
  f.cursorStyle = ClassifyCursor(cur.first, cur.last, PcCellScanLines());
}

}  // namespace tdms
