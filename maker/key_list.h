// Renumbering every item key in tree order and listing old and new keys in
// the text file KEYCODES.DAT.
#pragma once

#include "engine/menu_model.h"
#include "maker/maker_state.h"

namespace tdms {

void RenumberKeys();

bool KeysCommand(CommandCode code);  // 33

}  // namespace tdms
