// The screen layer's reset, and its start-up as the program runs it.
#pragma once

#include "platform/reset.h"

namespace tdms {

// The layer's start-up at program start: screen and keyboard
// (ScreenStartup), then the mouse (MouseStartup).
void StartScreen();

// ResetPlatform, then the settings of screen state, writing, keyboard and
// mouse at their defaults and the state record zero: the layer before its
// start-up.
void ResetScreen(PcMachine machine = PcMachine::kVga, Byte rows = 25,
                 bool mouse = true);

}  // namespace tdms
