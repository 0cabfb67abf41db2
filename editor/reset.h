// The line editor's reset.
#pragma once

#include "screen/reset.h"

namespace tdms {

// ResetScreen, then the line editor's initialisation (InitLineEditor): its
// options, key table, hook and key reader at their start values.
void ResetEditor(PcMachine machine = PcMachine::kVga, Byte rows = 25,
                 bool mouse = true);

}  // namespace tdms
