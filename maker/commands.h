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

// One of the items of a row that serves several codes (the frames, the
// orientations), in code order.
struct CommandChoice {
  const char* item;
  const char* help;
};

// The command menu's bar, as the `in` of its items.
inline constexpr CommandCode kCommandBar = 0;

// One command: the item that offers it in the command menu, its hot key,
// its states, guard, value display and handler. Rows are written with
// named fields; what a row leaves out takes the default below.
struct CommandRow {
  CommandCode first;                // the codes this row serves, first..Last()
  CommandCode last = 0;             // 0: first alone
  const char* label = nullptr;      // for readers and diagnostics
  CommandCode in = kCommandBar;     // the item whose submenu holds its item
  const char* item = nullptr;       // text of its command menu item
  std::span<const CommandChoice> choices = {};  // instead: one item a code
  Byte pos = 0;                     // item position in its submenu
  Byte select = 1;                  // selection character position
  const char* help = "";            // the item's help line
  Byte hotKey = 0;                  // exit character of the command menu, 0 none
  bool offWhenEmpty = false;        // item disabled while the menu has no item
  bool hotKeyOffWhenEmpty = false;  // hot key taken out while the menu has no item
  Guard guard = Guard::None;
  bool changedFirst = false;        // MarkChanged once the guard passed
  CommandValue value = nullptr;     // nil: the text is shown unchanged
  CommandHandler run = nullptr;     // nil: the code does nothing

  constexpr CommandCode Last() const { return last ? last : first; }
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
