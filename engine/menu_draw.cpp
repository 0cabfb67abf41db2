#include "engine/menu_draw.h"

#include <algorithm>
#include <string>

#include "effects/window_effects.h"
#include "engine/menu_choice.h"
#include "screen/screen.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

ItemDisplayFunc MenuDisplayProc = nullptr;

namespace {

// Hides the mouse pointer for the length of one drawing operation when it
// is shown, so that it leaves no traces. Nested operations find it hidden
// and do nothing.
class PointerHidden {
 public:
  PointerHidden() : wasVisible_(MouseVisible) {
    if (wasVisible_) MouseOff();
  }
  ~PointerHidden() {
    if (wasVisible_) MouseOn();
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  bool wasVisible_;
};

int Width(const SubMenuDesc& S) { return int(S.Right) - int(S.Left) + 1; }
int Height(const SubMenuDesc& S) { return int(S.Bottom) - int(S.Top) + 1; }

std::string Cut255(std::string s) {
  if (s.size() > kMaxStringLength) s.resize(kMaxStringLength);
  return s;
}

std::string PadTo(std::string s, int width) {
  if (width > int(kMaxStringLength)) width = int(kMaxStringLength);
  if (int(s.size()) < width) s.append(std::size_t(width) - s.size(), ' ');
  return s;
}

// The columns of row that opening S saved, [lo, hi] (empty when lo > hi):
// its box, its shadow bands or its help row. Anything written outside these
// would stay behind after the erase. In any row they are one run: the box
// and its right band side by side, or the band under the box.
void SavedSpan(const SubMenuDesc& S, int row, int& lo, int& hi) {
  lo = 1;
  hi = 0;
  if (row < 1 || row > ScreenHeight) return;
  if (S.HelpRow != 0 && row == S.HelpRow) {
    hi = ScreenWidth;
    return;
  }
  if (S.Right < S.Left || S.Bottom < S.Top) return;
  const int k = S.Draw.Shadowed ? int(ShadowOffsetOf(S.Draw.ShadowMode)) : 0;
  if (row >= S.Top && row <= S.Bottom) {
    lo = S.Left;
    hi = S.Right + k;
  } else if (S.Draw.Shadowed && row == S.Bottom + 1) {
    lo = S.Left + k;
    hi = S.Right + k;
  } else {
    return;
  }
  lo = std::max(lo, 1);
  hi = std::min(hi, int(ScreenWidth));
}

// Writes characters [from, to) of text, which starts at column col of row,
// cut at the screen edge, skipping the cells that opening S did not save.
void PutInBox(const SubMenuDesc& S, const std::string& text, std::size_t from,
              std::size_t to, int row, int col, Byte attr) {
  to = std::min(to, text.size());
  int lo = 0, hi = 0;
  SavedSpan(S, row, lo, hi);
  if (lo > hi) return;
  // Characters k with col + k in [lo, hi].
  const long first = std::max(long(from), long(lo) - col);
  const long end = std::min(long(to), long(hi) - col + 1);
  if (first >= end) return;
  PutString(text.substr(std::size_t(first), std::size_t(end - first)), Byte(row),
            Byte(col + int(first)), attr);
}

// Pushes sub in front of the list; false when no node can be had.
bool PushNode(LevelNode*& list, SubMenuDesc* sub) {
  LevelNode* node = nullptr;
  if (!GetMemCheck(node, Word(sizeof(LevelNode)))) return false;
  node->Sub = sub;
  node->Next = list;
  list = node;
  return true;
}

void PopNode(LevelNode*& list) {
  LevelNode* node = list;
  list = node->Next;
  FreeMemCheck(node, Word(sizeof(LevelNode)));
}

// An empty submenu has no current item; the hook then hears key 0, as it
// does from the choice loop.
void CallItemHook(const SubMenuDesc* S) {
  if (MenuItemHook == nullptr) return;
  MenuItemHook(S != nullptr && S->CurrentItem != nullptr ? S->CurrentItem->Key : 0);
}

}  // namespace

void ItemLayout(const SubMenuDesc& S, const ItemDesc& I, std::string& text,
                int& row, int& col, int& selOffset) {
  const int w = FrameWidth[S.NoFrame ? 1 : 0];
  const std::string name = StringFromHeap(I.Name);
  if (S.Orientation == Horizontal) {
    text = name;
    row = S.Top + w;
    col = S.Left + w + I.Pos - 1;
    selOffset = I.SelectPos;
  } else if (w != 0) {
    text = PadTo(Cut255(" " + name), int(S.Right) - int(S.Left) - 1);
    row = S.Top + w + I.Pos - 1;
    col = S.Left + w;
    selOffset = I.SelectPos + w;
  } else {
    text = PadTo(name, int(S.Right) - int(S.Left) + 1);
    row = S.Top + I.Pos - 1;
    col = S.Left;
    selOffset = I.SelectPos;
  }
}

void DrawItem(SubMenuDesc& S, ItemDesc& I, ItemDisplayFunc display) {
  std::string text;
  int row = 0, col = 0, sel = 0;
  ItemLayout(S, I, text, row, col, sel);
  if (row > ScreenHeight || col > ScreenWidth) return;
  if (display != nullptr) {
    MenuDisplayProc = display;
    text = Cut255(display(text, I.Key));
  }

  PointerHidden pointer;
  const std::size_t all = text.size();
  if (!I.Selectable) {
    // Raw attribute: the disabled colour is never mapped.
    PutInBox(S, text, 0, all, row, col, S.Colors.DisabledColor);
  } else if (&I == S.CurrentItem) {
    PutInBox(S, text, 0, all, row, col, MapAttr(S.Colors.SelectColor));
    CursorToAbs(Byte(col), Byte(row));
    if (S.HelpRow != 0) {
      // Cut at the screen edge so that a long help line cannot spill onto
      // the row below, which nothing saved.
      std::string help = PadTo(StringFromHeap(I.Help), ScreenWidth);
      help.resize(std::size_t(ScreenWidth));
      PutString(help, S.HelpRow, 1, MapAttr(S.Colors.HelpColor));
    }
  } else {
    const Byte body = MapAttr(S.Colors.BodyColor);
    if (I.SelectPos == 0 || sel < 1) {
      PutInBox(S, text, 0, all, row, col, body);
    } else {
      const std::size_t s = std::size_t(sel);
      PutInBox(S, text, 0, s - 1, row, col, body);
      if (s <= all) {
        PutInBox(S, text, s - 1, s, row, col, MapAttr(S.Colors.SelCharColor));
        PutInBox(S, text, s, all, row, col, body);
      }
    }
  }
}

namespace {

// Grows a to hold what opening S draws, and what its submenus draw.
void GrowByDrawn(const SubMenuDesc* S, ScreenArea& a) {
  if (S == nullptr) return;
  const int width = ScreenWidth, height = ScreenHeight;
  if (S->HelpRow != 0 && S->HelpRow <= height) {
    a.columns = width;
    a.rows = std::max(a.rows, int(S->HelpRow));
  }
  // As ClampToScreen cuts the box when it is drawn.
  const int sw = ShadowWidth[S->Draw.Shadowed ? 1 : 0];
  int right = std::min(int(S->Right), width - 2 * sw);
  int bottom = std::min(int(S->Bottom), height - sw);
  if (right >= S->Left && bottom >= S->Top) {
    if (S->Draw.Shadowed) {
      right += ShadowOffsetOf(S->Draw.ShadowMode);
      bottom += 1;
    }
    a.columns = std::max(a.columns, std::min(right, width));
    a.rows = std::max(a.rows, std::min(bottom, height));
  }
  for (const ItemDesc* i = S->FirstItem; i != nullptr; i = i->Next) GrowByDrawn(i->Child, a);
}

}  // namespace

ScreenArea MenuDrawnArea(const MenuDesc& m) {
  ScreenArea a;
  GrowByDrawn(m.Root, a);
  return a;
}

void DrawSubMenu(SubMenuDesc& S, ItemDisplayFunc display) {
  PointerHidden pointer;
  ClampToScreen(&S);
  const int w = Width(S);
  const int h = Height(S);

  if (S.HelpRow != 0) {
    if (!SaveRect(1, S.HelpRow, ScreenWidth, S.HelpRow, true, S.HelpCovers)) {
      MenuErrorCode = MenuOutOfMemory;
      return;
    }
    PutString(std::string(std::size_t(ScreenWidth), ' '), S.HelpRow, 1,
              MapAttr(S.Colors.HelpColor));
  }

  // A box without cells (an unframed one with no items, or one the screen
  // edge squeezed to nothing) covers nothing and casts no shadow; that is
  // not a lack of memory.
  if (w > 0 && h > 0) {
    void* covers = nullptr;
    if (!SaveRect(S.Left, S.Top, S.Right, S.Bottom, true, covers)) {
      MenuErrorCode = MenuOutOfMemory;
      return;
    }
    S.Draw.Covers = static_cast<Byte*>(covers);
    const FrameArray savedFrame = FrameChars;
    if (S.Draw.Exploding && S.Draw.ExplodeDelay != 0) {
      FrameChars = S.Frame;
      ExplodeWindow(S.Draw);
    }
    const std::string blanks(std::size_t(w), ' ');
    const Byte body = MapAttr(S.Colors.BodyColor);
    for (int r = S.Top; r <= S.Bottom; ++r)
      PutString(blanks, Byte(r), S.Left, body);
    if (!S.NoFrame && w > 1 && h > 1) {
      FrameChars = S.Frame;
      const Byte frame = MapAttr(S.Colors.FrameColor);
      DrawFrame(S.Left, S.Top, S.Right, S.Bottom, frame, frame, "");
    }
    FrameChars = savedFrame;
    if (!S.NoFrame && S.Header != nullptr) {
      std::string header = StringFromHeap(S.Header);
      if (int(header.size()) > w) header.resize(std::size_t(w));
      PutString(header, S.Top, Byte(S.Left + (w - int(header.size())) / 2),
                MapAttr(S.Colors.HeaderColor));
    }
    if (S.Draw.Shadowed) {
      S.Draw.ShadowSize = Word(2 * (2 * h + w));
      if (!GetMemCheck(S.Draw.ShadowCovers, S.Draw.ShadowSize)) {
        MenuErrorCode = MenuOutOfMemory;
        return;
      }
      SaveUnderShadow(S.Draw);
      DrawShadow(S.Draw);
    }
  }

  if (S.CurrentItem != nullptr && !S.CurrentItem->Selectable) {
    ItemDesc* start = S.CurrentItem;
    ItemDesc* i = start;
    do {
      i = i->Next != nullptr ? i->Next : S.FirstItem;
    } while (i != start && !i->Selectable);
    S.CurrentItem = i;
  }
  for (ItemDesc* i = S.FirstItem; i != nullptr; i = i->Next)
    DrawItem(S, *i, display);
}

void EraseSubMenu(SubMenuDesc& S) {
  PointerHidden pointer;
  if (S.Draw.Shadowed && S.Draw.ShadowCovers != nullptr) {
    RestoreUnderShadow(S.Draw);
    FreeMemCheck(S.Draw.ShadowCovers, S.Draw.ShadowSize);
  }
  if (S.Draw.Covers != nullptr) {
    if (S.Draw.Exploding && S.Draw.ExplodeDelay != 0) {
      const FrameArray savedFrame = FrameChars;
      FrameChars = S.Frame;
      ImplodeWindow(S.Draw);
      FrameChars = savedFrame;
    }
    void* covers = S.Draw.Covers;
    RestoreRect(S.Left, S.Top, S.Right, S.Bottom, true, covers);
    S.Draw.Covers = nullptr;
  }
  if (S.HelpCovers != nullptr)
    RestoreRect(1, S.HelpRow, ScreenWidth, S.HelpRow, true, S.HelpCovers);
}

void EraseMenu(Menu M, bool resetSelection) {
  if (M == nullptr) return;
  PointerHidden pointer;
  while (M->Levels != nullptr) {
    EraseSubMenu(*M->Levels->Sub);
    PopNode(M->Levels);
    M->Current = M->Levels != nullptr ? M->Levels->Sub : nullptr;
  }
  M->Displayed = false;
  if (resetSelection) ResetMenu(M);
}

void EraseMenuLevels(Menu M, LevelNode*& saved) {
  saved = nullptr;
  if (M == nullptr) return;
  PointerHidden pointer;
  while (M->Levels != nullptr) {
    SubMenuDesc* sub = M->Levels->Sub;
    if (!PushNode(saved, sub)) {
      MenuErrorCode = MenuOutOfMemory;
      // The levels still open stay on the stack; keep Current on the
      // innermost of them so it names a level that is on the screen.
      M->Current = sub;
      return;
    }
    EraseSubMenu(*sub);
    PopNode(M->Levels);
  }
  M->Displayed = false;
}

void RedrawMenuLevels(Menu M, LevelNode*& saved) {
  if (M == nullptr || saved == nullptr) return;
  PointerHidden pointer;
  while (saved != nullptr) {
    SubMenuDesc* sub = saved->Sub;
    if (!PushNode(M->Levels, sub)) {
      MenuErrorCode = MenuOutOfMemory;
      // What did open is on the screen: let the menu say so, so that the
      // next choice or erase takes it down instead of abandoning it.
      if (M->Levels != nullptr) {
        M->Current = M->Levels->Sub;
        M->Displayed = true;
      }
      return;
    }
    DrawSubMenu(*sub, M->UserProc);
    PopNode(saved);
  }
  M->Current = M->Levels->Sub;
  CallItemHook(M->Current);
  M->Displayed = true;
}

}  // namespace tdms
