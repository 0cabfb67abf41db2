// Renumbering every item key in tree order and listing old and new keys in
// the text file KEYCODES.DAT.
#pragma once

#include <string>

#include "engine/menu_model.h"
#include "maker/maker_state.h"

namespace tdms {

// Asks first; gives every item of the user's menu a new key from 1 in tree
// order (an item, then everything below it, then its next sibling) and
// lists each with its old and new key in KEYCODES.DAT in the current
// directory.
void RenumberKeys();
// The step over one submenu: lists and renumbers its items and their
// subtrees.
void ListAndRenumber(SubMenuDesc* S);
// One line of the list: the name right-aligned in 25 columns, the old key
// in 5, " ---> ", the new key.
std::string KeyListLine(const std::string& name, LongInt oldKey, LongInt newKey);

bool KeysCommand(CommandCode code);  // 33

}  // namespace tdms
