// The menu maker's spine: start-up of every layer in its fixed order, the
// command menu and the user's first submenu, the command-line arguments fed
// in as keystrokes, the main loop over the command menu, and the exit.
#pragma once

#include <string>
#include <vector>

namespace tdms {

// Runs the maker with the program's arguments (without the program name):
// the first names a library to read at once, the second is typed after it.
// The caller has set up the emulated PC and the active host. Returns the
// program's exit code (0 after Quit); the caller ends the process with it.
int MakerMain(const std::vector<std::string>& args);

}  // namespace tdms
