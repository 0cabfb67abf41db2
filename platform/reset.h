// The platform's reset: a freshly powered-on machine and no DOS file open.
#pragma once

#include "platform/pc.h"
#include "util/reset.h"

namespace tdms {

// The machine that shows a layout of `rows` rows: 43 rows is the EGA's 8x8
// layout, 50 rows the VGA's; anything else is the 25-row screen.
PcMachine MachineFor(bool mono, Byte rows);

// ResetUtil, then powers on `machine` with `rows` rows (PcPowerOn), with or
// without a mouse driver, and closes every DOS file (faults disarmed).
void ResetPlatform(PcMachine machine = PcMachine::kVga, Byte rows = 25,
                   bool mouse = true);

}  // namespace tdms
