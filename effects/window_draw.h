// How a box is drawn: the record every submenu carries as its Draw field,
// apart from the routines of the window layer that draw it, so that the
// menu records can be used without them.
#pragma once

#include "util/types.h"

namespace tdms {

// How a box is drawn and what it covers. Fields in the order a menu
// library stores them (Framed .. ExplodeDelay are written to files).
struct WindowDrawRec {
  bool Framed = false;       // a frame is drawn around the box
  bool Exploding = false;    // the box opens and closes in stages
  bool Shadowed = false;     // a shadow right of and below the box
  bool Noisy = false;        // a tone sounds at each stage
  Word ExplodeDelay = 0;     // ms per stage; 0 disables the stages
  Byte ShadowMode = 0;       // 0 = block characters, 1 = recoloured cells
  Byte Left = 0;             // outer rectangle, 1-based, frame included
  Byte Top = 0;
  Byte Right = 0;
  Byte Bottom = 0;
  Byte FrameAttr = 0;        // already mapped attributes
  Byte WindowAttr = 0;
  Byte HeaderAttr = 0;
  Byte ShadowAttr = 0;
  Byte* Covers = nullptr;        // screen saved under the box while drawn
  Byte* ShadowCovers = nullptr;  // screen saved under the shadow
  Word ShadowSize = 0;           // bytes in ShadowCovers
};

}  // namespace tdms
