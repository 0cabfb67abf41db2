#include "maker/placement.h"

#include <cstdlib>

#include "engine/menu_draw.h"
#include "maker/dialogs.h"
#include "maker/maker_state.h"
#include "maker/struct_edit.h"
#include "platform/host.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_state.h"

namespace tdms {

namespace {

constexpr char kMoveHelp[] = "Use cursor keys to move. Press <Enter> or <Space> to accept";
constexpr char kResizeHelp[] = "Use cursor keys to resize. Press <Enter> or <Space> to accept";

constexpr Word kEnterWord = 0x1C0D;
constexpr Word kEscWord = 0x011B;

// Mickeys per 8 pixels while a read waits, and the driver's own.
constexpr Word kSlowHoriz = 16, kSlowVert = 32;
constexpr Word kNormalHoriz = 8, kNormalVert = 16;

int FW(const SubMenuDesc& S) { return FrameWidth[S.NoFrame ? 1 : 0]; }
int SW(const SubMenuDesc& S) { return ShadowWidth[S.Draw.Shadowed ? 1 : 0]; }
int NameLength(const ItemDesc& I) { return I.Name ? I.Name[0] : 0; }

bool EndsInteraction(Byte ch) { return ch == 13 || ch == 27 || ch == 32; }

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The direction key for a pointer that went dx columns and dy rows: the
// smaller part is dropped when the other is more than twice as long.
Word MotionKeyWord(int dx, int dy) {
  const int ax = std::abs(dx), ay = std::abs(dy);
  if (ax > 2 * ay) dy = 0;
  if (ay > 2 * ax) dx = 0;
  static constexpr Byte kScan[3][3] = {{71, 72, 73}, {75, 0, 77}, {79, 80, 81}};
  return Word(kScan[Sign(dy) + 1][Sign(dx) + 1] << 8);
}

// No host: nothing can ever arrive, so the interaction ends as on Esc.
Word NoInputWord() { return kEscWord; }

// A button is down. Its release gives its key word, combinations promoted
// as NextMouseKey does. Moving the pointer while it is held is a drag: the
// step goes from where the read began toward the pointer. The cell of the
// press itself is not a move, so a click anywhere ends without a step.
Word ReadHeldButtons(Byte startCol, Byte startRow) {
  const Byte pressCol = MouseColumn(), pressRow = MouseRow();
  Byte s = Byte(EventButtons & 7);
  Byte weight = ButtonWeights[s];
  for (;;) {
    const Byte c = Byte(EventButtons & 7);
    if ((c & s) == 0) break;
    if (ButtonWeights[c] > weight) {
      s = c;
      weight = ButtonWeights[c];
    }
    const Byte col = MouseColumn(), row = MouseRow();
    if (col != pressCol || row != pressRow) return MotionKeyWord(col - startCol, row - startRow);
    if (!IdleCall()) break;
  }
  ClickCol = EventCol;
  ClickRow = EventRow;
  return ButtonKeys[s];
}

// Keys, buttons and pointer motion as one key word. The wait sleeps in the
// host until a key, a button or a motion report has been delivered.
Word ReadKeyOrMouse() {
  const Byte startCol = MouseColumn(), startRow = MouseRow();
  for (;;) {
    if (KeyWaiting()) return NextKeyWord();
    if (ButtonHeld()) {
      const Word w = ReadHeldButtons(startCol, startRow);
      if (w == MouseLeftKey) return kEnterWord;
      if (w == MouseRightKey) return kEscWord;
      if (Byte(w >> 8) < 0xE9) return w;  // a drag step
      continue;                           // other buttons count for nothing
    }
    const Byte col = MouseColumn(), row = MouseRow();
    if (col != startCol || row != startRow) return MotionKeyWord(col - startCol, row - startRow);
    if (!IdleCall()) return KeyWaiting() ? NextKeyWord() : NoInputWord();
  }
}

// The screen as it stands around one interaction: the command menu off the
// screen, the help text shown, the submenu's delay and the pointer kept.
class Interaction {
 public:
  Interaction(SubMenuDesc& S, const char* help, bool keepDelay)
      : S_(S), keepDelay_(keepDelay) {
    HideLevels(CommandMenu, SavedCommandPath);
    ShowHelpText(help);
    if (keepDelay_) {
      delay_ = S_.Draw.ExplodeDelay;
      S_.Draw.ExplodeDelay = 0;  // redrawing must not replay the explosion
    }
    if (MouseFound) {
      mouseCol_ = MouseColumn();
      mouseRow_ = MouseRow();
    }
  }
  ~Interaction() {
    if (MouseFound) MouseMoveTo(mouseCol_, mouseRow_);
    if (keepDelay_) S_.Draw.ExplodeDelay = delay_;
    ClearHelpText();
    ShowLevels(CommandMenu, SavedCommandPath);
  }
  Interaction(const Interaction&) = delete;
  Interaction& operator=(const Interaction&) = delete;

 private:
  SubMenuDesc& S_;
  bool keepDelay_;
  Word delay_ = 0;
  Byte mouseCol_ = 0, mouseRow_ = 0;
};

// Reads steps with the pointer put on point() before each read, handing
// each to apply, until Enter, Esc or Space.
template <class Point, class Apply>
void StepLoop(Point point, Apply apply) {
  for (;;) {
    if (MouseFound) {
      Byte col = 0, row = 0;
      point(col, row);
      MouseMoveTo(col, row);
    }
    const PlacementKey k = ReadPlacementKey();
    if (EndsInteraction(k.ch)) return;
    int dx = 0, dy = 0;
    KeyToStep(k.scan, dx, dy);
    apply(dx, dy);
  }
}

void Redraw(SubMenuDesc& S) { DrawSubMenu(S, nullptr); }

// Shifts one rectangle; a part that would leave the screen is not taken.
void ShiftOne(SubMenuDesc& S, int dx, int dy) {
  const Byte newLeft = Byte(S.Left + dx), newRight = Byte(S.Right + dx);
  const Byte newTop = Byte(S.Top + dy), newBottom = Byte(S.Bottom + dy);
  const int sw = SW(S);
  if ((newLeft >= 1 && dx < 0) || (newRight <= ScreenWidth - 2 * sw && dx > 0)) {
    S.Left = S.Draw.Left = newLeft;
    S.Right = S.Draw.Right = newRight;
  }
  if ((newTop >= 1 && dy <= 0) || (newBottom <= ScreenHeight - sw && dy >= 0)) {
    S.Top = S.Draw.Top = newTop;
    S.Bottom = S.Draw.Bottom = newBottom;
  }
}

// The smallest rectangle's right column and bottom row that hold S's items
// where they stand (what RecalcLayout would grow the box to), on bytes.
void LayoutMinimum(const SubMenuDesc& S, int& minX, int& minY) {
  const int fw = FW(S);
  Byte maxX = Byte(S.Left - 1 + 4 * fw);
  Byte maxY = S.Orientation == Vertical ? Byte(S.Top - 1 + 2 * fw) : Byte(S.Top + 2 * fw);
  for (const ItemDesc* I = S.FirstItem; I; I = I->Next) {
    Byte x = 0;
    if (S.Orientation == Horizontal) {
      x = Byte(S.Left + I->Pos + NameLength(*I) + 3 * fw - 2);
    } else {
      const Byte y = Byte(S.Top + I->Pos - 1 + 2 * fw);
      if (y > maxY) maxY = y;
      x = Byte(S.Left + NameLength(*I) - 1 + 4 * fw);
    }
    if (x > maxX) maxX = x;
  }
  // A box keeps at least one cell: an empty unframed one would otherwise
  // end left of its own left column.
  minX = maxX < S.Left ? S.Left : maxX;
  minY = maxY < S.Top ? S.Top : maxY;
}

// The first cell of item I: where the pointer goes while it moves.
void ItemPoint(const SubMenuDesc& S, const ItemDesc& I, Byte& col, Byte& row) {
  const int fw = FW(S);
  if (S.Orientation == Vertical) {
    col = Byte(S.Left + fw);
    row = Byte(S.Top + fw + I.Pos - 1);
  } else {
    col = Byte(S.Left + fw + I.Pos - 1);
    row = Byte(S.Top + fw);
  }
}

// The step of item I along S's axis, dropped where it would leave the
// screen or go before the first cell.
int ItemStep(const SubMenuDesc& S, const ItemDesc& I, int dx, int dy) {
  const int fw = FW(S);
  int d = S.Orientation == Horizontal ? dx : dy;
  if (d > 0) {
    if (S.Orientation == Horizontal) {
      if (S.Left + I.Pos + d + NameLength(I) + 3 * fw - 2 > ScreenWidth) d = 0;
    } else if (S.Top + I.Pos + d - 1 + 2 * fw > ScreenHeight - SW(S)) {
      d = 0;
    }
  }
  if (I.Pos + d < 1) d = 0;
  return d;
}

// A before B, neighbours: B comes before A and they swap places.
void Exchange(SubMenuDesc& S, ItemDesc& A, ItemDesc& B) {
  EraseSubMenu(S);
  ItemDesc* before = A.Prev;
  ItemDesc* after = B.Next;
  if (before) before->Next = &B; else S.FirstItem = &B;
  if (after) after->Prev = &A; else S.LastItem = &A;
  B.Prev = before;
  B.Next = &A;
  A.Prev = &B;
  A.Next = after;
  const Byte pos = A.Pos;
  A.Pos = B.Pos;
  B.Pos = pos;
  RecalcLayout(S, false);
  Redraw(S);
}

}  // namespace

PlacementKey ReadPlacementKey() {
  Word w = 0;
  if (!MouseFound) {
    w = KeyWaiting() || ActiveHost() ? NextKeyWord() : NoInputWord();
  } else {
    SetMouseSpeed(kSlowHoriz, kSlowVert);
    w = ReadKeyOrMouse();
    SetMouseSpeed(kNormalHoriz, kNormalVert);
  }
  PlacementKey k;
  k.ch = Byte(w);
  k.scan = k.ch == 0 ? Byte(w >> 8) : Byte(0);
  return k;
}

void KeyToStep(Byte scan, int& dx, int& dy) {
  dx = dy = 0;
  switch (scan) {
    case 71: dx = -1; dy = -1; break;  // Home
    case 72: dy = -1; break;           // Up
    case 73: dx = 1; dy = -1; break;   // PgUp
    case 75: dx = -1; break;           // Left
    case 77: dx = 1; break;            // Right
    case 79: dx = -1; dy = 1; break;   // End
    case 80: dy = 1; break;            // Down
    case 81: dx = 1; dy = 1; break;    // PgDn
    default: break;
  }
}

void ShiftSubmenu(SubMenuDesc& S, int dx, int dy, bool recurse) {
  ShiftOne(S, dx, dy);
  if (!recurse) return;
  for (ItemDesc* I = S.FirstItem; I; I = I->Next)
    if (I->Child) ShiftSubmenu(*I->Child, dx, dy, true);
}

void MoveSubmenu(SubMenuDesc& S, bool withDescendants) {
  Interaction frame(S, kMoveHelp, true);
  if (S.CurrentItem) DrawItem(S, *S.CurrentItem, nullptr);
  StepLoop(
      [&](Byte& col, Byte& row) {
        col = S.Left;
        row = S.Top;
      },
      [&](int dx, int dy) {
        const int sw = SW(S);
        if (S.Left + dx < 1 || S.Right + dx > ScreenWidth - 2 * sw) dx = 0;
        if (S.Top + dy < 1 || S.Bottom + dy > ScreenHeight - sw) dy = 0;
        if (dx == 0 && dy == 0) return;
        EraseSubMenu(S);
        ShiftSubmenu(S, dx, dy, withDescendants);
        Redraw(S);
      });
}

void ResizeSubmenu(SubMenuDesc& S) {
  Interaction frame(S, kResizeHelp, true);
  if (S.CurrentItem) DrawItem(S, *S.CurrentItem, nullptr);
  int minX = 0, minY = 0;
  LayoutMinimum(S, minX, minY);
  StepLoop(
      [&](Byte& col, Byte& row) {
        col = S.Right;
        row = S.Bottom;
      },
      [&](int dx, int dy) {
        const int sw = SW(S);
        if (S.Right + dx < minX || S.Right + dx > ScreenWidth - 2 * sw) dx = 0;
        if (S.Bottom + dy < minY || S.Bottom + dy > ScreenHeight - sw) dy = 0;
        if (dx == 0 && dy == 0) return;
        EraseSubMenu(S);
        S.Right = S.Draw.Right = Byte(S.Right + dx);
        S.Bottom = S.Draw.Bottom = Byte(S.Bottom + dy);
        Redraw(S);
      });
}

void MoveItem(SubMenuDesc& S) {
  ItemDesc* I = S.CurrentItem;
  if (!I) return;
  Interaction frame(S, kMoveHelp, true);
  StepLoop([&](Byte& col, Byte& row) { ItemPoint(S, *I, col, row); },
           [&](int dx, int dy) {
             const int d = ItemStep(S, *I, dx, dy);
             if (d == 0) return;
             EraseSubMenu(S);
             I->Pos = Byte(I->Pos + d);
             RecalcLayout(S, false);
             Redraw(S);
           });
}

void OrderItem(SubMenuDesc& S) {
  ItemDesc* I = S.CurrentItem;
  if (!I) return;
  Interaction frame(S, kMoveHelp, true);
  StepLoop([&](Byte& col, Byte& row) { ItemPoint(S, *I, col, row); },
           [&](int dx, int dy) {
             const int d = ItemStep(S, *I, dx, dy);
             if (d > 0 && I->Next) Exchange(S, *I, *I->Next);
             else if (d < 0 && I->Prev) Exchange(S, *I->Prev, *I);
           });
}

void MoveSelectChar(SubMenuDesc& S) {
  ItemDesc* I = S.CurrentItem;
  if (!I) return;
  Interaction frame(S, kMoveHelp, false);
  DrawItem(S, *I, nullptr);
  int baseX = CursorColAbs() - 1;
  if (S.Orientation == Vertical && !S.NoFrame) ++baseX;  // the leading blank
  const Byte baseY = CursorRowAbs();
  S.CurrentItem = nullptr;
  DrawItem(S, *I, nullptr);  // the normal style shows the selection character
  for (;;) {
    const int col = baseX + I->SelectPos;
    if (col > 0) {
      CursorToAbs(Byte(col), baseY);
      if (MouseFound) MouseMoveTo(Byte(col), baseY);
    }
    const PlacementKey k = ReadPlacementKey();
    if (EndsInteraction(k.ch)) break;
    int dx = 0, dy = 0;
    KeyToStep(k.scan, dx, dy);
    if (I->SelectPos + dx < 0 || I->SelectPos + dx > NameLength(*I)) dx = 0;
    if (dx == 0) continue;
    I->SelectPos = Byte(I->SelectPos + dx);
    DrawItem(S, *I, nullptr);
  }
  S.CurrentItem = I;
  DrawItem(S, *I, nullptr);
}

bool SubmenuDragCommand(CommandCode) {
  MoveSubmenu(*CurrentSubmenu(), true);
  return false;
}

bool SubmenuMoveCommand(CommandCode) {
  MoveSubmenu(*CurrentSubmenu(), false);
  return false;
}

bool ResizeCommand(CommandCode) {
  ResizeSubmenu(*CurrentSubmenu());
  return false;
}

bool ItemMoveCommand(CommandCode) {
  MoveItem(*CurrentSubmenu());
  return false;
}

bool OrderCommand(CommandCode) {
  SubMenuDesc& S = *CurrentSubmenu();
  // With one item there is nothing to reorder.
  if (S.FirstItem != S.LastItem) OrderItem(S);
  return false;
}

bool SelectCharCommand(CommandCode) {
  MoveSelectChar(*CurrentSubmenu());
  return false;
}

}  // namespace tdms
