// The frame a terminal is to show, composed from the PC model: shared by the
// terminal host and by the headless host's byte measurements.
#pragma once

#include <vector>

#include "platform/terminal_output.h"
#include "util/types.h"

namespace tdms {

// The visible cells with the mouse pointer applied (unless pointer is false),
// the cursor, and whether the adapter is monochrome. cells holds the cell
// data the frame points to.
void ComposePcFrame(std::vector<Word>& cells, TerminalFrame& frame, bool pointer = true);

}  // namespace tdms
