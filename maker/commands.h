// The maker's command table and its dispatcher. One row per command code:
// its hot key, whether it is offered while the user's menu has no item, its
// guard, the value shown beside its item, and its handler. The command
// menu's states, hot keys and value displays are all read from here.
#pragma once

#include <span>
#include <string>

#include "maker/maker_state.h"
#include "util/types.h"

namespace tdms {

// What a command needs before its handler runs; a failed guard shows its
// message and ends the command.
enum class Guard : Byte {
  None,
  Menu,         // a user's menu: "Create new menu first."
  Submenu,      // RequireSubmenu
  SubmenuItem,  // RequireSubmenu, then RequireItem
};

// Handles one command code; true ends the program (a confirmed Quit).
using CommandHandler = bool (*)(CommandCode code);
// The value a command item shows at the right end of its text.
using CommandValue = std::string (*)();

struct CommandRow {
  CommandCode first;         // the codes this row serves, first..last
  CommandCode last;
  const char* label;         // for readers and diagnostics
  Byte hotKey;               // exit character of the command menu, 0 none
  bool offWhenEmpty;         // item disabled while the menu has no item
  bool hotKeyOffWhenEmpty;   // hot key taken out while the menu has no item
  Guard guard;
  bool changedFirst;         // MarkChanged once the guard passed
  CommandValue value;        // nil: the text is shown unchanged
  CommandHandler run;        // nil: the code does nothing
};

// Every row, in code order.
std::span<const CommandRow> CommandTable();

// The row serving code, or nil.
const CommandRow* FindCommand(CommandCode code);

// The command a hot key runs, or 0 when the character is none.
CommandCode CommandForHotKey(Byte exitChar);

// Runs the command: guard, then MarkChanged when the row says so, then the
// handler. Codes without a handler do nothing. True when Quit was confirmed.
bool RunCommand(CommandCode code);

}  // namespace tdms
