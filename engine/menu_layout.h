// The layout rule of a box's items: where the maker places the items it
// adds and how far the box grows to hold them. The short JSON form uses it
// too, so that a hand-written menu comes out as the maker would make it.
#pragma once

#include "engine/menu_model.h"

namespace tdms {

// Grows S's box so that every item fits (never shrinks it); with replace
// the items are placed afresh first.
void RecalcLayout(SubMenuDesc& S, bool replace);

}  // namespace tdms
