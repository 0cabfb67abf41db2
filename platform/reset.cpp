/*
 * Maps a screen layout to a machine and resets the platform's state.
 */
#include "platform/reset.h"

#include "platform/dos_files.h"

namespace tdms {

PcMachine MachineFor(bool mono, Byte rows) {
  if (mono) return rows == 43 ? PcMachine::kEgaMono : rows == 50 ? PcMachine::kVgaMono : PcMachine::kMda;
  return rows == 43 ? PcMachine::kEga : PcMachine::kVga;
}

void ResetPlatform(PcMachine machine, Byte rows, bool mouse) {
  ResetUtil();
  PcPowerOn(machine, rows);
  // Must follow PcPowerOn, which installs a mouse driver again.
  PcSetMouseInstalled(mouse);
  InitDosFiles();
}

}  // namespace tdms
