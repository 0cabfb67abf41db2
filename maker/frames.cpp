#include "maker/frames.h"

#include "maker/dialogs.h"
#include "maker/global_cmds.h"
#include "maker/struct_edit.h"

namespace tdms {

namespace {

// Gives S frame F. With a frame added or removed the box is collapsed and
// the items placed afresh; between two frames size and places stay.
void Reframe(SubMenuDesc& S, const FrameArray& F) {
  const bool wasNoFrame = S.NoFrame;
  S.NoFrame = IsNoFrame(F);
  S.Frame = F;
  // The window layer and the library read Framed: it must follow NoFrame,
  // or an unframed box would explode with frames of FFh characters.
  S.Draw.Framed = !S.NoFrame;
  const bool changed = wasNoFrame != S.NoFrame;
  if (changed) {
    S.Right = S.Left;
    S.Bottom = S.Top;
  }
  RecalcLayout(S, changed);
}

void ReframeTree(SubMenuDesc& S, const FrameArray& F) {
  Reframe(S, F);
  for (ItemDesc* I = S.FirstItem; I; I = I->Next)
    if (I->Child) ReframeTree(*I->Child, F);
}

}  // namespace

void SetSubmenuFrame(const FrameArray& F, SubMenuDesc& S) {
  MenusHidden hidden;
  Reframe(S, F);
}

void ApplyDefaultFrame() {
  if (!HasCurrentSubmenu()) return;
  SubMenuDesc& S = *UserMenu->Current;
  MenusHidden hidden;
  ReframeTree(S, EditorSettings.Frame);
  hidden.Changed();
}

void SetSubmenuOrientation(MenuOrientation O) {
  // Default orientation reaches here unguarded: its new default stands
  // even where there is no submenu to turn.
  if (!RequireSubmenu()) return;
  SubMenuDesc& S = *UserMenu->Current;
  MenusHidden hidden;
  S.Orientation = O;
  S.Right = S.Left;
  S.Bottom = S.Top;
  RecalcLayout(S, true);
  hidden.Changed();
}

bool SubmenuFrameCommand(CommandCode code) {
  SetSubmenuFrame(kFrameTable[code - Cmd::SubmenuFrame1], *UserMenu->Current);
  return false;
}

bool SubmenuOrientationCommand(CommandCode code) {
  SetSubmenuOrientation(code == Cmd::SubmenuHorizontal ? Horizontal : Vertical);
  return false;
}

}  // namespace tdms
