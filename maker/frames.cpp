#include "maker/frames.h"

namespace tdms {

// Not built yet.
void SetSubmenuFrame(const FrameArray&, SubMenuDesc&) {}
void ApplyDefaultFrame() {}
void SetSubmenuOrientation(MenuOrientation) {}
bool SubmenuFrameCommand(CommandCode) { return false; }
bool SubmenuOrientationCommand(CommandCode) { return false; }

}  // namespace tdms
