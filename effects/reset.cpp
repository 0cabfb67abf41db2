/*
 * Resets the screen, then sets the default shadow mode to 1.
 */
#include "effects/reset.h"

#include "effects/window_effects.h"

namespace tdms {

void ResetEffects(PcMachine machine, Byte rows, bool mouse) {
  ResetScreen(machine, rows, mouse);
  InitWindowEffects();
}

}  // namespace tdms
