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
  HideMenus();
  Reframe(S, F);
  ShowMenus();
}

void ApplyDefaultFrame() {
  if (!HasCurrentSubmenu()) return;
  SubMenuDesc& S = *UserMenu->Current;
  HideMenus();
  ReframeTree(S, EditorSettings.Frame);
  MarkChanged();
  ShowMenus();
}

void SetSubmenuOrientation(MenuOrientation O) {
  if (!RequireSubmenu()) return;
  SubMenuDesc& S = *UserMenu->Current;
  HideMenus();
  S.Orientation = O;
  S.Right = S.Left;
  S.Bottom = S.Top;
  RecalcLayout(S, true);
  MarkChanged();
  ShowMenus();
}

bool SubmenuFrameCommand(CommandCode code) {
  if (code < Cmd::SubmenuFrame1 || code > Cmd::SubmenuFrame7) return false;
  if (!HasCurrentSubmenu()) return false;
  SetSubmenuFrame(kFrameTable[code - Cmd::SubmenuFrame1], *UserMenu->Current);
  return false;
}

bool SubmenuOrientationCommand(CommandCode code) {
  if (code == Cmd::SubmenuHorizontal) SetSubmenuOrientation(Horizontal);
  else if (code == Cmd::SubmenuVertical) SetSubmenuOrientation(Vertical);
  return false;
}

}  // namespace tdms
