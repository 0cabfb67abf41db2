// The window effects' reset.
#pragma once

#include "screen/reset.h"

namespace tdms {

// ResetScreen, then the window layer's defaults (InitWindowEffects).
void ResetEffects(PcMachine machine = PcMachine::kVga, Byte rows = 25,
                  bool mouse = true);

}  // namespace tdms
