// Frame and orientation changes of the user's submenus; both lay the
// submenu out again.
#pragma once

#include "engine/menu_model.h"
#include "maker/maker_state.h"

namespace tdms {

// Gives submenu S frame F, between HideMenus and ShowMenus.
void SetSubmenuFrame(const FrameArray& F, SubMenuDesc& S);
// Gives EditorSettings.Frame to the current submenu and everything below it.
void ApplyDefaultFrame();
// Sets the current submenu's orientation and places its items afresh.
void SetSubmenuOrientation(MenuOrientation O);

bool SubmenuFrameCommand(CommandCode code);        // 49..55
bool SubmenuOrientationCommand(CommandCode code);  // 58, 59

}  // namespace tdms
