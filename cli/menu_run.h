// menurun's session: the menu read before the terminal is taken, the choice
// loop (with the launcher's commands when asked), and the chosen item as the
// text the program prints.
#pragma once

#include <string>

#include "cli/launcher.h"
#include "engine/menu_model.h"

namespace tdms {

// The menu menuName of the library libName (code page 437), or nil with the
// one-line reason; shownName is the library as the user should read it,
// already escaped for a message.
Menu ReadMenuToRun(const std::string& libName, const std::string& shownName,
                   const std::string& menuName, std::string& error);

struct RunOptions {
  bool exec = false;  // launcher items run their command instead of ending
  LauncherOptions launcher;
};

enum class RunOutcome { Chosen, Left, Failed };

// Lets the user choose from m on the started menu screen until an item is
// chosen (chosen set) or the user leaves (Esc always leaves, also where the
// library lists it as an exit key). Failed with the reason in error when the
// menu cannot be shown or the terminal not taken back.
RunOutcome RunMenu(Menu m, const RunOptions& o, const ItemDesc*& chosen, std::string& error);

enum class PrintWhat { Key, Name, Help };

// The item's key, its name without the blanks around it, or its help line,
// in UTF-8, without a line end.
std::string ChoiceText(const ItemDesc* item, PrintWhat what);

// All of s to fd, through interruptions; false on an error.
bool WriteAll(int fd, const std::string& s);

}  // namespace tdms
