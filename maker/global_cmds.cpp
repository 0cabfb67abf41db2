#include "maker/global_cmds.h"

#include "engine/menu_draw.h"
#include "maker/dialogs.h"
#include "maker/frames.h"
#include "maker/struct_edit.h"
#include "platform/host.h"
#include "screen/screen.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

namespace {

// Takes the command menu's open levels down and puts them up again, so that
// every value shown beside an item is drawn afresh (not only the current
// item's, which the next choice redraws anyway).
void RedrawCommandLevels() {
  HideLevels(CommandMenu, SavedCommandPath);
  ShowLevels(CommandMenu, SavedCommandPath);
}

void SetHelpRowBelow(SubMenuDesc* S, Byte row) {
  if (!S) return;
  S->HelpRow = row;
  for (ItemDesc* I = S->FirstItem; I; I = I->Next) SetHelpRowBelow(I->Child, row);
}

}  // namespace

void RestoreDefaults() { EditorSettings = kEditorSettingsStart; }

bool ConfirmAbandon() {
  if (MenuWritten) return true;
  return AskYesNo("Current menu not written to library. Abandon changes?");
}

bool MakeEmptyUserMenu() {
  MenuStatus();
  UserMenu = NewMenu(UserExitKeys(), nullptr);
  if (MenuStatus() != MenuOk || !UserMenu) {
    UserMenu = nullptr;
    ShowMessage("Unable to create new menu.");
    return false;
  }
  // A menu without its root would leave every later command on a menu that
  // cannot hold an item. AddSubmenu has said why it failed.
  if (AddSubmenu() != AddSubmenuResult::SubmenuAdded || !UserMenu->Current) {
    MenuStatus();
    DisposeMenu(UserMenu);
    UserMenu = nullptr;
    return false;
  }
  DrawSubMenu(*UserMenu->Current, nullptr);
  EnterEmptyState();
  MarkWritten();
  return true;
}

bool NewCommand(CommandCode) {
  if (!ConfirmAbandon()) return false;
  MenusHidden hidden;
  // A failure while hiding (a level node) would make the dispose and the
  // new menu do nothing; the old menu goes in any case.
  MenuStatus();
  if (UserMenu) DisposeMenu(UserMenu);
  UserMenu = nullptr;
  ClearSavedUserPath();
  MakeEmptyUserMenu();
  return false;
}

bool DefaultFrameCommand(CommandCode code) {
  EditorSettings.Frame = kFrameTable[code - Cmd::DefaultFrame1];
  if (HasCurrentSubmenu()) ApplyDefaultFrame();
  return false;
}

bool DefaultHelpRowCommand(CommandCode) {
  EditorSettings.HelpRow =
      Byte(AskNumber("Row number for help: ", 0, 60, EditorSettings.HelpRow));
  if (HasCurrentSubmenu()) {
    MenusHidden hidden;
    SetHelpRowBelow(UserMenu->Current, EditorSettings.HelpRow);
  }
  return false;
}

bool DefaultOrientationCommand(CommandCode code) {
  MenuOrientation O = code == Cmd::DefaultHorizontal ? Horizontal : Vertical;
  // Stored before the submenu is redrawn, and the command levels drawn
  // again after, so that "Orientation" shows the new default at once even
  // when the guard stopped the submenu change.
  EditorSettings.Orientation = O;
  SetSubmenuOrientation(O);
  RedrawCommandLevels();
  return false;
}

bool DefaultExplodeCommand(CommandCode) {
  if (!HasCurrentSubmenu()) {
    EditorSettings.Explode = !EditorSettings.Explode;
    return false;
  }
  MenusHidden hidden;
  EditorSettings.Explode = !EditorSettings.Explode;
  SetMenuMode(UserMenu, EditorSettings.Explode, EditorSettings.Shadow, false);
  SetMenuDelay(UserMenu, EditorSettings.Delay);
  SavedUserDelay = EditorSettings.Delay;
  return false;
}

bool DefaultShadowCommand(CommandCode) {
  if (!HasCurrentSubmenu()) {
    EditorSettings.Shadow = !EditorSettings.Shadow;
    return false;
  }
  MenusHidden hidden;
  EditorSettings.Shadow = !EditorSettings.Shadow;
  SetMenuMode(UserMenu, EditorSettings.Explode, EditorSettings.Shadow, false);
  return false;
}

bool DefaultDelayCommand(CommandCode) {
  EditorSettings.Delay = Word(
      AskNumber("Delay per stage in milliseconds: ", 0, 500, EditorSettings.Delay));
  if (HasCurrentSubmenu()) SetMenuDelay(UserMenu, EditorSettings.Delay);
  return false;
}

bool RestoreCommand(CommandCode) {
  RestoreDefaults();
  RedrawCommandLevels();
  return false;
}

bool MapCommand(CommandCode) {
  MenusHidden hidden;
  ColorMapping = !ColorMapping;
  return false;
}

bool RedrawCommand(CommandCode) {
  MenusHidden hidden;
  ClearWindow();
  // Whatever reached the terminal from outside is not in video memory; the
  // next present must repaint every cell, not only the changed ones.
  if (Host* host = ActiveHost()) host->ForgetFrame();
  return false;
}

bool InfoCommand(CommandCode) {
  ShowMessage(LongToText(MemAvail()) + " RAM bytes free.");
  return false;
}

bool SubmenuHelpRowCommand(CommandCode) {
  Byte row = Byte(AskNumber("Row number for help: ", 0, 60, UserMenu->Current->HelpRow));
  MenusHidden hidden;
  UserMenu->Current->HelpRow = row;
  hidden.Changed();
  return false;
}

bool SubmenuExplodeCommand(CommandCode) {
  MenusHidden hidden;
  WindowDrawRec& d = UserMenu->Current->Draw;
  d.Exploding = !d.Exploding;
  if (d.Exploding && d.ExplodeDelay == 0) {
    d.ExplodeDelay = EditorSettings.Delay;
    SavedUserDelay = EditorSettings.Delay;
  }
  return false;
}

bool SubmenuShadowCommand(CommandCode) {
  MenusHidden hidden;
  WindowDrawRec& d = UserMenu->Current->Draw;
  d.Shadowed = !d.Shadowed;
  return false;
}

bool QuitCommand(CommandCode) { return ConfirmAbandon(); }

}  // namespace tdms
