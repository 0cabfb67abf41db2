// Structural edits of the user's menu: submenus and items added and
// removed, names, keys, help lines and titles edited, and the layout rule
// that keeps a submenu's box large enough for its items.
#pragma once

#include <string>

#include "engine/menu_layout.h"  // RecalcLayout, for the maker's commands
#include "engine/menu_model.h"
#include "maker/maker_state.h"
#include "util/types.h"

namespace tdms {

// How an AddSubmenu ended; every outcome but SubmenuAdded leaves the tree
// as it was, and AddSubmenu has already shown its message
// (AddSubmenuMessage) on the help row, so callers do not show it again.
enum class AddSubmenuResult : Byte {
  SubmenuAdded,
  SubmenuNoMenu,           // there is no user's menu
  SubmenuNoItem,           // the current submenu has no item to attach to
  SubmenuAlreadyAttached,  // the current item already owns a submenu
  SubmenuNoMemory,         // the engine could not allocate it
};

// The words shown for an outcome; empty for SubmenuAdded.
std::string AddSubmenuMessage(AddSubmenuResult result);

// Adds an empty submenu with the EditorSettings to the user's menu: the
// root at column 1, row RootRow when there is no current submenu, else a
// child of the current item placed beside it. The new submenu becomes the
// current one and stays on the menu's level stack. Nothing is drawn. A
// refusal or failure shows its message and waits for Esc.
AddSubmenuResult AddSubmenu();

// Adds an item after S's current item, moving later items to make room.
void AddItem(SubMenuDesc& S, const std::string& name, const std::string& help);
// Removes S's current item; the next (else the previous) becomes current.
void RemoveItem(SubMenuDesc& S);
// The lowest key from 1 to 1000 that no item of M uses in its low 16 bits;
// 0 when all are used.
LongInt NextFreeKey(Menu M);
// Position (from 1) of the first character above a blank; 1 when none.
Byte FirstNonBlank(const std::string& text);

// Words shown when a new item name or help line cannot be stored; the item
// keeps its old text.
inline constexpr const char kNoMemoryForName[] = "Unable to store name string.";
inline constexpr const char kNoMemoryForHelp[] = "Unable to store help string.";

// Handlers of the command table; RunCommand calls them once their row's
// guard has passed, and they do not check it again.
bool SubmenuAddCommand(CommandCode code);  // 35
bool TitleCommand(CommandCode code);       // 62
bool KillCommand(CommandCode code);        // 64
bool ItemAddCommand(CommandCode code);     // 66
bool ItemEditCommand(CommandCode code);    // 67
bool ItemKeyCommand(CommandCode code);     // 68
bool ItemHelpCommand(CommandCode code);    // 71
bool RemoveCommand(CommandCode code);      // 73

}  // namespace tdms
