/*
 * Computes the right and bottom edges a menu box needs in one pass over its item list, optionally
 * renumbering the items on the way, and copies the result into the drawing record.
 */
#include "engine/menu_layout.h"

#include "util/strings.h"

namespace tdms {

void RecalcLayout(SubMenuDesc& S, bool replace) {
  // Byte arithmetic throughout, as the stored layout has always used.
  const Byte fw = FrameWidth[S.NoFrame ? 1 : 0];
  Byte maxX = Byte(S.Left - 1 + 4 * fw);
  Byte maxY, slot;
  if (S.Orientation == Vertical) {
    maxY = Byte(S.Top - 1 + 2 * fw);
    slot = 1;
  } else {
    maxY = Byte(S.Top + 2 * fw);
    slot = Byte(fw + 1);
  }
  for (ItemDesc* I = S.FirstItem; I; I = I->Next) {
    const Byte len = HeapStringLength(I->Name);
    Byte x;
    if (S.Orientation == Horizontal) {
      // With a frame, names of 4 and 6 characters get Pos 2 and 8; the second then needs column
      // Left + 15.
      if (replace) I->Pos = slot;
      x = Byte(S.Left + I->Pos + len + 3 * fw - 2);
      slot = Byte(slot + len + 2);
    } else {
      if (replace) I->Pos = slot;
      slot = Byte(slot + 1);
      Byte y = Byte(S.Top + I->Pos - 1 + 2 * fw);
      if (y > maxY) maxY = y;
      x = Byte(S.Left + len - 1 + 4 * fw);
    }
    if (x > maxX) maxX = x;
  }
  if (S.Right < maxX) S.Right = maxX;
  if (S.Bottom < maxY) S.Bottom = maxY;
  S.Draw.Right = S.Right;
  S.Draw.Bottom = S.Bottom;
}

}  // namespace tdms
