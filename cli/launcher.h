// menurun's launcher: an item of key 151 or above whose help line is not
// empty carries a shell command, run on the normal screen while the menu
// waits, the menu coming back when it ends.
#pragma once

#include <cstdio>
#include <string>

#include "engine/menu_model.h"

namespace tdms {

// Items of this key and above carry a command in their help line.
inline constexpr LongInt kFirstCommandKey = 151;

// The command of a launcher item (UTF-8), or "" for an item that is chosen
// rather than run.
std::string ItemCommand(const ItemDesc* item);

// Runs command with /bin/sh -c and waits for it, as system() does: the
// break and quit keys go to the command, not to us. Its exit status (128 +
// the signal for one killed), or -1 when it could not be started.
int RunShellCommand(const std::string& command);

struct LauncherOptions {
  bool verbose = false;     // each command and its exit status on err
  std::FILE* err = stderr;  // where the verbose lines go
};

// One command's turn: the menu screen handed over, the command run, the
// steps around it, the screen taken back. False with the reason when the
// terminal cannot be taken back.
bool LaunchCommand(const std::string& command, const LauncherOptions& o, std::string& error);

}  // namespace tdms
