// The window layer's settings, kept apart from the drawing so that the
// menu model can read them without pulling in any screen code.
#include "effects/window_effects.h"

namespace tdms {

Byte DefaultShadowMode = 1;

Byte ShadowOffsetOf(Byte mode) { return ShadowOffset[mode == 0 ? 0 : 1]; }

void InitWindowEffects() { DefaultShadowMode = 1; }

}  // namespace tdms
