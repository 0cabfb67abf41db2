// The window layer: a box that opens and closes in stages (explosion and
// implosion, optionally with a rising tone) and the shadow it casts. The
// menu engine calls these for every submenu it opens and closes; everything
// works on one WindowDrawRec, which a submenu carries as its Draw field.
#pragma once

#include "effects/window_draw.h"
#include "util/types.h"

namespace tdms {

// Shadow mode that SetMenuMode gives every submenu; the maker changes it
// around that call. Start value 1.
extern Byte DefaultShadowMode;

// Columns of the shadow's right band (and shift of its bottom band), by
// shadow mode. A mode outside 0..1 is read as 1.
constexpr Byte ShadowOffset[2] = {1, 2};
Byte ShadowOffsetOf(Byte mode);

// Puts the window layer's settings back to their start values.
void InitWindowEffects();

// The stage plan both animations share. Stage i (0 = the full box) is the
// rectangle StageRect(D, plan, i); Stages 0 means no stage is drawn.
struct StagePlan {
  int Stages = 0;
  double StepX = 0.0;
  double StepY = 0.0;
};
struct StageBox {
  int X1, Y1, X2, Y2;
};
StagePlan PlanStages(const WindowDrawRec& D);
StageBox StageRect(const WindowDrawRec& D, const StagePlan& plan, int i);

// Pre: FrameChars holds the box's frame; the screen under the box is saved.
// Draws the opening stages; the caller then draws the box itself.
void ExplodeWindow(const WindowDrawRec& D);

// Pre: FrameChars holds the box's frame; D.Covers holds the screen under
// the box. Draws the closing stages; the caller then restores the box.
void ImplodeWindow(const WindowDrawRec& D);

// Pre: D.ShadowCovers has room for 2 * (w + ShadowOffset * h) bytes.
// Copies the cells under the shadow into it: bottom band first.
void SaveUnderShadow(const WindowDrawRec& D);
void DrawShadow(const WindowDrawRec& D);
// Copies the cells saved by SaveUnderShadow back; the caller frees them.
void RestoreUnderShadow(const WindowDrawRec& D);

}  // namespace tdms
