/*
 * Animates a window box opening and closing, and saves, draws and restores its shadow. PlanStages
 * fixes the number of stages and the step per axis, and StageRect turns a stage number into a
 * rectangle. ExplodeWindow counts down to stage 0, the full box; ImplodeWindow counts up and
 * uncovers cells from D.Covers. SaveUnderShadow has to run before DrawShadow, and
 * RestoreUnderShadow relies on the same buffer layout.
 */
#include "effects/window_effects.h"

#include <cmath>
#include <string>

#include "screen/screen.h"

namespace tdms {

namespace {

int BoxWidth(const WindowDrawRec& D) { return int(D.Right) - int(D.Left) + 1; }
int BoxHeight(const WindowDrawRec& D) { return int(D.Bottom) - int(D.Top) + 1; }

// Halves away from zero, as the stage arithmetic wants.
int Rounded(double x) { return int(std::round(x)); }
int Cut(double x) { return int(std::trunc(x)); }

// Stage 0 has the highest value, 1320, and stage 10 has 970.
Word StageTone(int i) { return Word(1320 - 35 * i); }

// Copies columns xa..xb of rows ya..yb back from the saved box.
void RestoreBand(const WindowDrawRec& D, int xa, int xb, int ya, int yb) {
  if (D.Covers == nullptr || xb < xa || yb < ya) return;
  const int w = BoxWidth(D);
  for (int r = ya; r <= yb; ++r) {
    // Covers holds the box row by row, two bytes a cell. In a box 20 wide, the cell 2 rows down
    // and 3 columns in is at (2 * 20 + 3) * 2 = 86.
    const long offset = (long(r - D.Top) * w + (xa - D.Left)) * 2;
    CopyCells(MemCell(D.Covers + offset), ScreenCell(r - 1, xa - 1),
              Word(xb - xa + 1));
  }
}

void FillStage(const WindowDrawRec& D, const StageBox& b) {
  if (b.X2 < b.X1) return;
  const std::string blanks(std::size_t(b.X2 - b.X1 + 1), ' ');
  for (int y = b.Y1; y <= b.Y2; ++y)
    PutString(blanks, Byte(y), Byte(b.X1), D.WindowAttr);
}

void FrameStage(const WindowDrawRec& D, const StageBox& b) {
  // A frame needs at least two columns and two rows.
  if (b.X1 < b.X2 && b.Y1 < b.Y2)
    DrawFrame(Byte(b.X1), Byte(b.Y1), Byte(b.X2), Byte(b.Y2), D.FrameAttr,
              D.HeaderAttr, "");
}

}  // namespace

// The longer half side sets the stage count and moves one cell per stage; the other moves in
// proportion. An 80 by 25 box has halves 39.45 and 11.95, so 39 stages with StepX 1 and StepY
// about 0.303.
StagePlan PlanStages(const WindowDrawRec& D) {
  StagePlan plan;
  const int w = BoxWidth(D);
  const int h = BoxHeight(D);
  if (w <= 0 || h <= 0) return plan;
  const double wHalf = w / 2.0 - 0.55;
  const double hHalf = h / 2.0 - 0.55;
  const bool verticalBig = wHalf < hHalf;
  const double big = verticalBig ? hHalf : wHalf;
  double small = verticalBig ? wHalf : hHalf;
  plan.Stages = Rounded(big);
  if (plan.Stages <= 0) {
    plan.Stages = 0;
    return plan;
  }
  // A side of one cell would give a negative half. The small substitute keeps that side's offsets
  // under one half, so a side of three cells or fewer does not shrink.
  if (small < 1.0) small = 1.0 / (plan.Stages + 1);
  const double smallStep = small / big;
  plan.StepX = verticalBig ? smallStep : 1.0;
  plan.StepY = verticalBig ? 1.0 : smallStep;
  return plan;
}

// Left and top offsets are cut, right and bottom ones rounded: 11.51 rows move the top in by 11
// and the bottom by 12.
StageBox StageRect(const WindowDrawRec& D, const StagePlan& plan, int i) {
  return StageBox{D.Left + Cut(i * plan.StepX), D.Top + Cut(i * plan.StepY),
                  D.Right - Rounded(i * plan.StepX),
                  D.Bottom - Rounded(i * plan.StepY)};
}

void ExplodeWindow(const WindowDrawRec& D) {
  const StagePlan plan = PlanStages(D);
  // Stage 0 is reached in spite of the skipping below: 12 stages run 11, 9, 7, 5, 3, 1, 0.
  for (int i = plan.Stages - 1; i >= 0; --i) {
    const StageBox b = StageRect(D, plan, i);
    FillStage(D, b);
    if (D.Framed) FrameStage(D, b);
    if (D.Noisy) ToneOn(StageTone(i));
    // Big boxes show every other stage, halving their time.
    if (plan.Stages > 10 && i > 1) --i;
    Pause(D.ExplodeDelay);
  }
  if (D.Noisy) ToneOff();
}

void ImplodeWindow(const WindowDrawRec& D) {
  const StagePlan plan = PlanStages(D);
  StageBox prev{D.Left, D.Top, D.Right, D.Bottom};
  // The full box is already on screen, so this starts at 1. The innermost stage is not skipped: 12
  // stages run 1, 3, 5, 7, 9, 11.
  for (int i = 1; i < plan.Stages; ++i) {
    const StageBox b = StageRect(D, plan, i);
    // A one-row box keeps its height, so these bands would uncover all of it at once; the column
    // test below is there for the same reason.
    if (D.Top != D.Bottom) {
      RestoreBand(D, prev.X1, prev.X2, prev.Y1, b.Y1);
      RestoreBand(D, prev.X1, prev.X2, b.Y2, prev.Y2);
    }
    if (D.Left != D.Right) {
      RestoreBand(D, prev.X1, b.X1, b.Y1, b.Y2);
      RestoreBand(D, b.X2, prev.X2, b.Y1, b.Y2);
    }
    if (D.Framed) FrameStage(D, b);
    prev = b;
    if (D.Noisy) ToneOn(StageTone(i));
    if (plan.Stages > 10 && i < plan.Stages - 2) ++i;
    Pause(D.ExplodeDelay);
  }
  if (D.Noisy) ToneOff();
}

namespace {

struct ShadowBands {
  int k;
  int bottomL, bottomR, bottomRow;  // bottom band
  int rightL, rightR, top, bottom;  // right band
};

// The bottom band takes the corner and the right band stops at Bottom, so no cell is saved twice.
// Box 10..29 by 5..9 in mode 1 gives columns 12..31 of row 10 and columns 30..31 of rows 5..9.
ShadowBands BandsOf(const WindowDrawRec& D) {
  const int k = ShadowOffsetOf(D.ShadowMode);
  return ShadowBands{k,          D.Left + k,     D.Right + k, D.Bottom + 1,
                     D.Right + 1, D.Right + k, D.Top,       D.Bottom};
}

}  // namespace

void SaveUnderShadow(const WindowDrawRec& D) {
  if (D.ShadowCovers == nullptr) return;
  const ShadowBands s = BandsOf(D);
  const int w = BoxWidth(D);
  void* buf = D.ShadowCovers;
  if (w > 0)
    SaveRect(Byte(s.bottomL), Byte(s.bottomRow), Byte(s.bottomR),
             Byte(s.bottomRow), false, buf);
  // The right band follows the bottom band's 2 * w bytes; RestoreUnderShadow has to use the same
  // place.
  buf = D.ShadowCovers + (w > 0 ? 2 * w : 0);
  if (s.bottom >= s.top)
    SaveRect(Byte(s.rightL), Byte(s.top), Byte(s.rightR), Byte(s.bottom), false,
             buf);
}

void RestoreUnderShadow(const WindowDrawRec& D) {
  if (D.ShadowCovers == nullptr) return;
  const ShadowBands s = BandsOf(D);
  const int w = BoxWidth(D);
  void* buf = D.ShadowCovers;
  if (w > 0)
    RestoreRect(Byte(s.bottomL), Byte(s.bottomRow), Byte(s.bottomR),
                Byte(s.bottomRow), false, buf);
  buf = D.ShadowCovers + (w > 0 ? 2 * w : 0);
  if (s.bottom >= s.top)
    RestoreRect(Byte(s.rightL), Byte(s.top), Byte(s.rightR), Byte(s.bottom),
                false, buf);
}

// The literal columns here have to agree with ShadowOffset, or cells outside the saved bands would
// be painted. The right side starts at Top + 1, so the cells beside the top row stay as they were.
void DrawShadow(const WindowDrawRec& D) {
  const int w = BoxWidth(D);
  if (D.ShadowMode == 0) {
    if (w > 0)
      PutString(std::string(std::size_t(w), char(0xDF)), Byte(D.Bottom + 1),
                Byte(D.Left + 1), D.ShadowAttr);
    const std::string block(1, char(0xDB));
    for (int r = D.Top + 1; r <= D.Bottom; ++r)
      PutString(block, Byte(r), Byte(D.Right + 1), D.ShadowAttr);
  } else {
    if (w > 0) PaintAttr(Word(w), Byte(D.Bottom + 1), Byte(D.Left + 2), D.ShadowAttr);
    for (int r = D.Top + 1; r <= D.Bottom; ++r)
      PaintAttr(2, Byte(r), Byte(D.Right + 1), D.ShadowAttr);
  }
}

}  // namespace tdms
