#include "maker/placement.h"

namespace tdms {

// Not built yet.
PlacementKey ReadPlacementKey() { return {13, 0}; }
void KeyToStep(Byte, int& dx, int& dy) { dx = dy = 0; }
void MoveSubmenu(SubMenuDesc&, bool) {}
void ShiftSubmenu(SubMenuDesc&, int, int, bool) {}
void ResizeSubmenu(SubMenuDesc&) {}
void MoveItem(SubMenuDesc&) {}
void OrderItem(SubMenuDesc&) {}
void MoveSelectChar(SubMenuDesc&) {}
bool SubmenuDragCommand(CommandCode) { return false; }
bool SubmenuMoveCommand(CommandCode) { return false; }
bool ResizeCommand(CommandCode) { return false; }
bool ItemMoveCommand(CommandCode) { return false; }
bool OrderCommand(CommandCode) { return false; }
bool SelectCharCommand(CommandCode) { return false; }

}  // namespace tdms
