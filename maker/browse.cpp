#include "maker/browse.h"

#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/dialogs.h"

namespace tdms {

namespace {

// The engine command both mouse buttons are bound to.
constexpr Byte kBothButtonsCommand = 14;

}  // namespace

void Choose() {
  HideLevels(CommandMenu, SavedCommandPath);
  UserMenu->Displayed = true;
  SavedUserDelay = UserMenu->Current->Draw.ExplodeDelay;
  ShowHelpText(kBrowseHelpText);

  const CharSet exits = UserExitKeys();
  Byte failure = 0;
  for (;;) {
    Byte selectKey = 0;
    MenuChoice(UserMenu, selectKey);
    if (exits.Has(selectKey) || MenuLastCommand == kBothButtonsCommand) break;
    // A choice cut short by a pending engine failure returns at once; asking
    // again would never wait for a key.
    if (MenuErrorCode != MenuOk) {
      failure = MenuStatus();
      break;
    }
  }

  ClearHelpText();
  SetMenuDelay(UserMenu, 0);
  HideLevels(UserMenu, SavedUserPath);
  ShowMenus();
  if (failure != 0) ShowMessage(EngineFailureText(failure));
}

bool ChooseCommand(CommandCode) {
  Choose();
  return false;
}

}  // namespace tdms
