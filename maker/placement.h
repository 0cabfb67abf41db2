// Interactive placement: moving, dragging and resizing the current submenu,
// moving and reordering the current item, and moving its selection
// character, with the cursor keys or the mouse.
#pragma once

#include "engine/menu_model.h"
#include "maker/maker_state.h"

namespace tdms {

// One key of a placement: its character (0 for an extended key) and, for
// an extended key, its scan code. Mouse buttons and motion come translated.
struct PlacementKey {
  Byte ch;
  Byte scan;
};
PlacementKey ReadPlacementKey();

// Column and row step of a direction key's scan code (0, 0 for others).
void KeyToStep(Byte scan, int& dx, int& dy);

void MoveSubmenu(SubMenuDesc& S, bool withDescendants);
void ShiftSubmenu(SubMenuDesc& S, int dx, int dy, bool recurse);
void ResizeSubmenu(SubMenuDesc& S);
void MoveItem(SubMenuDesc& S);
void OrderItem(SubMenuDesc& S);
void MoveSelectChar(SubMenuDesc& S);

bool SubmenuDragCommand(CommandCode code);  // 36
bool SubmenuMoveCommand(CommandCode code);  // 37
bool ResizeCommand(CommandCode code);       // 63
bool ItemMoveCommand(CommandCode code);     // 69
bool OrderCommand(CommandCode code);        // 70
bool SelectCharCommand(CommandCode code);   // 72

}  // namespace tdms
