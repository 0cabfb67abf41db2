#include "maker/global_cmds.h"

#include "maker/dialogs.h"

namespace tdms {

void RestoreDefaults() { EditorSettings = kEditorSettingsStart; }

bool ConfirmAbandon() {
  if (MenuWritten) return true;
  return AskYesNo("Current menu not written to library. Abandon changes?");
}

// Not built yet: the Global commands and the submenu settings.
bool NewCommand(CommandCode) { return false; }
bool DefaultFrameCommand(CommandCode) { return false; }
bool DefaultHelpRowCommand(CommandCode) { return false; }
bool DefaultOrientationCommand(CommandCode) { return false; }
bool DefaultExplodeCommand(CommandCode) { return false; }
bool DefaultShadowCommand(CommandCode) { return false; }
bool DefaultDelayCommand(CommandCode) { return false; }
bool RestoreCommand(CommandCode) { return false; }
bool MapCommand(CommandCode) { return false; }
bool RedrawCommand(CommandCode) { return false; }
bool InfoCommand(CommandCode) { return false; }
bool SubmenuHelpRowCommand(CommandCode) { return false; }
bool SubmenuExplodeCommand(CommandCode) { return false; }
bool SubmenuShadowCommand(CommandCode) { return false; }

bool QuitCommand(CommandCode) { return ConfirmAbandon(); }

}  // namespace tdms
