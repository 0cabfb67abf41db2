#include "maker/struct_edit.h"

#include "engine/menu_model.h"
#include "maker/maker_state.h"
#include "screen/screen_state.h"

namespace tdms {

namespace {

bool IsNoFrame(const FrameArray& f) {
  for (Byte b : f)
    if (b != 0xFF) return false;
  return true;
}

}  // namespace

std::string AddSubmenuMessage(AddSubmenuResult result) {
  switch (result) {
    case AddSubmenuResult::SubmenuAdded: return "";
    case AddSubmenuResult::SubmenuNoMenu: return "Create new menu first.";
    case AddSubmenuResult::SubmenuNoItem: return "No items on current submenu.";
    case AddSubmenuResult::SubmenuAlreadyAttached:
      return "Submenu already attached.";
    case AddSubmenuResult::SubmenuNoMemory: return "Unable to add submenu.";
  }
  return "";
}

AddSubmenuResult AddSubmenu() {
  if (!UserMenu) return AddSubmenuResult::SubmenuNoMenu;
  Byte x = 1, y = EditorSettings.RootRow;
  if (SubMenuDesc* P = UserMenu->Current) {
    ItemDesc* I = P->CurrentItem;
    // Nothing to hang the submenu on; the engine would read a nil item.
    if (!I) return AddSubmenuResult::SubmenuNoItem;
    if (I->Child) return AddSubmenuResult::SubmenuAlreadyAttached;
    if (IsNoFrame(EditorSettings.Frame)) {
      x = P->Left;
      y = P->Top;
    } else if (P->Orientation == Horizontal) {
      x = Byte(P->Left + I->Pos);
      y = P->Bottom;  // the new top line lies on the bar's bottom line
    } else {
      x = Byte((P->Left + P->Right) / 2);
      y = Byte(P->Top + I->Pos + 1);  // the row below the item
    }
  }
  if (x > ScreenWidth - 5) x = Byte(ScreenWidth - 5);
  if (y > ScreenHeight - 6) y = Byte(ScreenHeight - 6);

  // The construction calls act on the menu made last; that need not be the
  // user's (a helper menu or a library read may have come since).
  BuildMenu = UserMenu;
  SubMenu(x, y, EditorSettings.HelpRow, EditorSettings.Orientation,
          EditorSettings.Frame, EditorSettings.Colors, "");
  if (MenuStatus() != 0) return AddSubmenuResult::SubmenuNoMemory;

  SubMenuDesc* S = UserMenu->Current;
  if (S->Right < S->Left) S->Right = S->Left;
  if (S->Bottom < S->Top) S->Bottom = S->Top;
  S->Draw.Right = S->Right;
  S->Draw.Bottom = S->Bottom;
  S->Draw.Exploding = EditorSettings.Explode;
  S->Draw.Shadowed = EditorSettings.Shadow;
  S->Draw.ShadowMode = EditorSettings.ShadowMode;
  S->Draw.ExplodeDelay = EditorSettings.Delay;
  return AddSubmenuResult::SubmenuAdded;
}

// Not built yet: the structural edit commands.
void RecalcLayout(SubMenuDesc&, bool) {}
void AddItem(SubMenuDesc&, const std::string&, const std::string&) {}
void RemoveItem(SubMenuDesc&) {}
LongInt NextFreeKey(Menu) { return 0; }
Byte FirstNonBlank(const std::string&) { return 1; }
bool SubmenuAddCommand(CommandCode) { return false; }
bool TitleCommand(CommandCode) { return false; }
bool KillCommand(CommandCode) { return false; }
bool ItemAddCommand(CommandCode) { return false; }
bool ItemEditCommand(CommandCode) { return false; }
bool ItemKeyCommand(CommandCode) { return false; }
bool ItemHelpCommand(CommandCode) { return false; }
bool RemoveCommand(CommandCode) { return false; }

}  // namespace tdms
