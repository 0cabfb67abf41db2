// Browsing the user's menu with the engine's own choice loop to pick the
// current submenu and item that the edit commands work on.
#pragma once

#include "maker/maker_state.h"

namespace tdms {

// Shown on the help row while browsing.
inline constexpr const char kBrowseHelpText[] =
    "Use cursors, <Enter>, <Esc> to browse. Press <Space> to select item to edit";

// Browses until Space, F1 to F10 or both mouse buttons; the item selected
// then is the current item.
void Choose();

bool ChooseCommand(CommandCode code);  // 2

}  // namespace tdms
