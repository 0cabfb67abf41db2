// Structural edits of the user's menu. For now: adding a submenu under the
// current item (start-up, New and a failed Read lib use it for the root).
#pragma once

#include <string>

#include "util/types.h"

namespace tdms {

// How an AddSubmenu ended; every outcome but SubmenuAdded leaves the tree
// as it was and has a message for the help row (AddSubmenuMessage).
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
// current one and stays on the menu's level stack. Nothing is drawn.
AddSubmenuResult AddSubmenu();

}  // namespace tdms
