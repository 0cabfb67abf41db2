// The maker's reset: every layer and the maker's own state as when the
// program is loaded. MakerMain runs the start-up from there.
#pragma once

#include "engine/reset.h"

namespace tdms {

// ResetEngine, the line editor's initialisation, then the maker's state at
// its start values (the default settings as Restore gives them).
void ResetMaker(PcMachine machine = PcMachine::kVga, Byte rows = 25,
                bool mouse = true);

}  // namespace tdms
