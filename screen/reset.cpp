/*
 * Resets the platform before the layer's settings, and starts the screen before the mouse.
 */
#include "screen/reset.h"

#include "screen/mouse.h"
#include "screen/screen_state.h"

namespace tdms {

void ResetScreen(PcMachine machine, Byte rows, bool mouse) {
  ResetPlatform(machine, rows, mouse);
  ResetScreenSettings();
}

void StartScreen() {
  ScreenStartup();
  MouseStartup();
}

}  // namespace tdms
