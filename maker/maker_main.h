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

// Whether the maker may end at once, asked when the user wants to leave
// while the screen cannot be shown (a terminal too small): empty when
// nothing unsaved would be lost; otherwise what to tell the user. At the
// command menu the Quit key is typed for them, so the abandon question is
// there to answer when the screen is back.
std::string MakerLeaveAnswer();

}  // namespace tdms
