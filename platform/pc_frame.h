// The frame a terminal is to show, composed from the PC model: shared by the
// terminal host and by the headless host's byte measurements.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal_output.h"
#include "util/types.h"

namespace tdms {

// The visible cells with the mouse pointer applied (unless pointer is false),
// the cursor, and whether the adapter is monochrome. cells holds the cell
// data the frame points to. Every row is read.
void ComposePcFrame(std::vector<Word>& cells, TerminalFrame& frame, bool pointer = true);

// A frame kept from one present to the next, so that only the rows written
// since (and the rows under the old and new pointer) are read again, and
// the writer is told which rows may differ.
struct PcFrameComposer {
  std::vector<Word> cells;
  std::vector<std::uint8_t> changed;  // per row: may differ from the last frame
  std::uint64_t generation = 0;       // PcGeneration() at the last compose
  std::uint64_t serial = 0;           // the last frame's; 0: none, read all
  const Word* screen = nullptr;       // where its rows were read from
  int columns = 0, rows = 0;
  int pointerRow = -1;                // the row the pointer was drawn in
};

// The same frame as above, reading only what may have changed.
void ComposePcFrame(PcFrameComposer& composer, TerminalFrame& frame, bool pointer = true);

// A program that draws only part of the screen (from the top left) needs a
// terminal only that large: a frame the terminal cannot hold whole is cut to
// the terminal, but never below needColumns x needRows (0: the whole frame),
// so that a terminal smaller than that still gets the size message naming
// it. Cutting columns copies the rows into buffer.
void FitFrameToTerminal(TerminalFrame& frame, int needColumns, int needRows, int termColumns,
                        int termRows, std::vector<Word>& buffer);

// The next compose reads every row again.
inline void ForgetPcFrame(PcFrameComposer& composer) { composer.serial = 0; }

}  // namespace tdms
