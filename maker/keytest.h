// The key test screen (menumaker --keytest): shows, for each key pressed, its
// BIOS key word in hex and its name, and for each mouse button key word its
// hex value, the cell clicked and the buttons, until Esc is pressed twice in
// a row. Users run it when their terminal sends something unexpected.
#pragma once

#include <string>

#include "util/types.h"

namespace tdms {

// One line of the log for key word w; for button key words (E900h-EF00h)
// with the cell (absolute, from 1) where it was clicked.
std::string KeyTestLine(Word w, Byte col, Byte row);

// Starts the screen and mouse layers, runs the screen, shuts the mouse
// layer down. The caller has set up the emulated PC and the active host.
// Returns the exit code, 0.
int RunKeyTest();

}  // namespace tdms
