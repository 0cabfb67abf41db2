// The menu engine's reset, and the start-up of the layers a program that
// shows menus (without the maker) runs.
#pragma once

#include "effects/reset.h"

namespace tdms {

// ResetEffects, then the engine at its start values: the engine's and the
// choice loop's initialisations, the default menu key table and choice
// settings, the record size of new libraries and no file message routine.
void ResetEngine(PcMachine machine = PcMachine::kVga, Byte rows = 25,
                 bool mouse = true);

// The start-up of the layers below the engine, in the program's order:
// StartScreen (screen and keyboard, then the mouse), the window layer, then
// the engine and its choice loop.
void StartEngine();

}  // namespace tdms
