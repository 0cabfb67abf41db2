/*
 * Builds, changes and frees the menu tree. Construction works through globals: BuildMenu says
 * which menu grows, the top of its level stack says which submenu, and that submenu's CurrentItem
 * says where the next item or child goes. The first failed allocation sets MenuErrorCode, which
 * turns later construction calls into no-ops until MenuStatus clears it. A box starts at its
 * smallest size, is widened by its items and then cut to the screen. Whole-menu setters share one
 * recursive walk; searching and disposal recurse through Child in the same way.
 */
#include "engine/menu_model.h"

#include <new>

#include "effects/window_effects.h"
#include "engine/menu_draw.h"
#include "screen/screen_state.h"
#include "screen/screen_write.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

const Byte FrameWidth[2] = {1, 0};
const Byte ShadowWidth[2] = {0, 1};

Byte MenuErrorCode = 0;
Menu BuildMenu = nullptr;

namespace {

// A zeroed record from the checked heap, or nil.
template <class T>
T* NewRecord() {
  void* mem = nullptr;
  if (!GetMemCheck(mem, Word(sizeof(T)))) return nullptr;
  // Value-initialisation nulls the pointers and clears the flags, which callers rely on for fields
  // they do not set, such as Next and Prev of a first item.
  return new (mem) T{};
}

template <class T>
void FreeRecord(T*& p) {
  FreeMemCheck(p, Word(sizeof(T)));
}

// Takes an int so that a sum past a byte's range stops at the edge: 260 becomes 255, where a plain
// cast would give 4.
void SetRight(SubMenuDesc* s, int right) {
  s->Right = Byte(right < 0 ? 0 : right > 255 ? 255 : right);
}

void SetBottom(SubMenuDesc* s, int bottom) {
  s->Bottom = Byte(bottom < 0 ? 0 : bottom > 255 ? 255 : bottom);
}

// Visits s, then its items in list order, descending into each item's child
// before the next item.
template <class F>
void WalkSubMenus(SubMenuDesc* s, F&& visit) {
  if (s == nullptr) return;
  visit(s);
  // FirstItem is read after the visit, so a visitor may change s but must not free it.
  for (ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next)
    WalkSubMenus(it->Child, visit);
}

ItemDesc* FindIn(SubMenuDesc* s, LongInt key) {
  if (s == nullptr) return nullptr;
  for (ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
    // Keys need not be unique: the item met first in the walk hides later ones, also from
    // EnableMenuItem and DisableMenuItem.
    if (it->Key == key) return it;
    if (ItemDesc* found = FindIn(it->Child, key)) return found;
  }
  return nullptr;
}

}  // namespace

bool IsNoFrame(const FrameArray& f) {
  for (Byte c : f)
    if (c != 0xFF) return false;
  return true;
}

void InitMenuEngine() {
  MenuErrorCode = 0;
  BuildMenu = nullptr;
}

MenuStatusCode MenuStatus() {
  const auto status = MenuStatusCode(MenuErrorCode);
  MenuErrorCode = 0;
  return status;
}

// No default: a new code must be given its words here.
const char* MenuStatusText(MenuStatusCode status) {
  switch (status) {
    case MenuOk: return "no failure";
    case MenuOutOfMemory: return "not enough memory";
    case LibCannotOpen: return "the library cannot be opened";
    case LibNotALibrary: return "not a menu library (unknown signature)";
    case LibNoEntry: return "no menu of that name";
    case LibReadError: return "read error: data missing or out of place";
    case LibWriteError: return "write error";
    case LibCannotCreate: return "the file cannot be created";
    case LibDamagedData: return "damaged menu data";
    case LibDirectoryFull: return "the library directory is full";
  }
  return "unknown failure";
}

bool LibraryUnusable(MenuStatusCode status) {
  switch (status) {
    case LibCannotOpen:
    case LibNotALibrary: return true;
    case MenuOk:
    case MenuOutOfMemory:
    case LibNoEntry:
    case LibReadError:
    case LibWriteError:
    case LibCannotCreate:
    case LibDamagedData:
    case LibDirectoryFull: return false;
  }
  return false;
}

Menu NewMenu(const CharSet& exitKeys, ItemDisplayFunc userProc) {
  if (MenuErrorCode != 0) return nullptr;
  Menu m = NewRecord<MenuDesc>();
  if (m == nullptr) {
    MenuErrorCode = MenuOutOfMemory;
    // Cleared so that later calls cannot add to the previous menu once the status has been read.
    BuildMenu = nullptr;
    return nullptr;
  }
  m->ExitKeys = exitKeys;
  m->UserProc = userProc;
  BuildMenu = m;
  return m;
}

void ClampToScreen(SubMenuDesc* s) {
  if (s == nullptr) return;
  // A shadow takes two columns and one row: on 80 by 25 a shadowed box ends at column 78 and row
  // 24 at most. Submenus are built with Shadowed off, so that room is kept only when this runs
  // again after SetMenuMode.
  int sw = ShadowWidth[s->Draw.Shadowed ? 1 : 0];
  int maxRight = int(ScreenWidth) - 2 * sw;
  int maxBottom = int(ScreenHeight) - sw;
  if (s->Right > maxRight) SetRight(s, maxRight);
  if (s->Bottom > maxBottom) SetBottom(s, maxBottom);
  // Copied even when nothing was cut, because the construction calls change Right and Bottom only
  // in the descriptor.
  s->Draw.Right = s->Right;
  s->Draw.Bottom = s->Bottom;
}

void SubMenu(Byte left, Byte top, Byte helpRow, MenuOrientation orientation,
             const FrameArray& frame, const MenuColors& colors,
             const std::string& header) {
  if (MenuErrorCode != 0 || BuildMenu == nullptr) return;
  SubMenuDesc* parent = BuildMenu->Current;
  // A child hangs from the current item. Without one (no current submenu
  // below an existing root, or a current submenu without items) the new
  // submenu would be reachable from nowhere, so none is made.
  if (parent == nullptr ? BuildMenu->Root != nullptr : parent->CurrentItem == nullptr) return;

  SubMenuDesc* s = NewRecord<SubMenuDesc>();
  if (s == nullptr) {
    MenuErrorCode = MenuOutOfMemory;
    return;
  }
  if (!header.empty()) {
    s->Header = StringToHeap(header);
    if (s->Header == nullptr) {
      FreeRecord(s);
      MenuErrorCode = MenuOutOfMemory;
      return;
    }
  }

  s->Orientation = orientation;
  s->Frame = frame;
  s->Left = left;
  s->Top = top;
  s->HelpRow = helpRow;
  s->Colors = colors;
  s->NoFrame = IsNoFrame(frame);
  s->Draw.Framed = !s->NoFrame;
  s->Draw.Left = left;
  s->Draw.Top = top;

  // Mapped here, so the machine must be set up before the menu is built; Colors keeps the values
  // as passed.
  s->Draw.FrameAttr = MapAttr(colors.FrameColor);
  s->Draw.WindowAttr = MapAttr(colors.BodyColor);
  s->Draw.HeaderAttr = MapAttr(colors.HeaderColor);
  s->Draw.ShadowAttr = MapAttr(colors.ShadowColor);
  s->Draw.Exploding = false;
  s->Draw.Shadowed = false;
  s->Draw.Noisy = false;
  s->Draw.ExplodeDelay = 15;
  s->Draw.ShadowMode = 1;

  // The empty box: framed at left 10, top 5 it ends at column 13, and at row 6 when vertical or 7
  // when horizontal.
  int w = FrameWidth[s->NoFrame ? 1 : 0];
  SetRight(s, int(left) - 1 + 4 * w);
  SetBottom(s, int(top) + 2 * w - (orientation == Vertical ? 1 : 0));
  ClampToScreen(s);

  // The check at the top ensures a current item here. Linking before the level node is allocated
  // gives the child an owner, so disposing of the tree still reaches it if that allocation fails.
  if (parent != nullptr) parent->CurrentItem->Child = s;

  LevelNode* node = NewRecord<LevelNode>();
  if (node == nullptr) {
    MenuErrorCode = MenuOutOfMemory;
    // A child stays attached to its item; a would-be root is reachable from
    // nowhere, so it goes.
    if (parent == nullptr) DisposeSubMenu(s);
    return;
  }
  if (BuildMenu->Root == nullptr) BuildMenu->Root = s;
  BuildMenu->Current = s;
  node->Sub = s;
  node->Next = BuildMenu->Levels;
  BuildMenu->Levels = node;
}

void MenuItem(const std::string& name, Byte pos, Byte selectPos, LongInt key,
              const std::string& help) {
  if (MenuErrorCode != 0 || BuildMenu == nullptr) return;
  SubMenuDesc* s = BuildMenu->Current;
  if (s == nullptr) return;

  // All three allocations come before the list is touched, so a failure frees what it has and
  // leaves the submenu as it was.
  Byte* nameStr = StringToHeap(name);
  if (nameStr == nullptr) {
    MenuErrorCode = MenuOutOfMemory;
    return;
  }
  Byte* helpStr = StringToHeap(help);
  if (helpStr == nullptr) {
    DisposeString(nameStr);
    MenuErrorCode = MenuOutOfMemory;
    return;
  }
  ItemDesc* item = NewRecord<ItemDesc>();
  if (item == nullptr) {
    DisposeString(nameStr);
    DisposeString(helpStr);
    MenuErrorCode = MenuOutOfMemory;
    return;
  }
  item->Pos = pos;
  item->SelectPos = selectPos;
  item->Key = key;
  item->Name = nameStr;
  item->Help = helpStr;
  item->Child = nullptr;
  item->OwnsStrings = true;
  item->Selectable = true;

  if (s->FirstItem == nullptr) {
    s->FirstItem = item;
    s->LastItem = item;
  } else {
    // CurrentItem is set whenever the list is not empty; fall back to the
    // end should a caller have edited it away.
    ItemDesc* after = s->CurrentItem != nullptr ? s->CurrentItem : s->LastItem;
    // As each new item becomes current, successive calls append in order; after ResetMenu the next
    // item would land second.
    item->Prev = after;
    item->Next = after->Next;
    if (after->Next != nullptr) after->Next->Prev = item;
    after->Next = item;
    if (after == s->LastItem) s->LastItem = item;
  }
  s->CurrentItem = item;

  int w = FrameWidth[s->NoFrame ? 1 : 0];
  int candidate;
  // A bar is measured at its last item, a vertical box at the new one. Framed at Left 1, a last
  // item with Pos 8 and 6 characters needs column 1 + 3 - 2 + 8 + 6 = 16.
  if (s->Orientation == Horizontal) {
    const ItemDesc* last = s->LastItem;
    candidate = int(s->Left) + 3 * w - 2 + last->Pos + HeapStringLength(last->Name);
  } else {
    // Top 5, framed, Pos 3 gives 5 - 1 + 2 + 3 = 9: the item's row 8 plus the frame line below it.
    int bottom = int(s->Top) - 1 + 2 * w + item->Pos;
    if (bottom > s->Bottom) SetBottom(s, bottom);
    candidate = int(s->Left) - 1 + 4 * w + HeapStringLength(item->Name);
  }
  if (candidate > s->Right) SetRight(s, candidate);
  ClampToScreen(s);
}

void PopSublevel() {
  if (MenuErrorCode != 0 || BuildMenu == nullptr) return;
  LevelNode* node = BuildMenu->Levels;
  if (node == nullptr) return;
  BuildMenu->Levels = node->Next;
  // Popping the root leaves Current nil with Root still set, a state in which SubMenu and MenuItem
  // do nothing.
  BuildMenu->Current = BuildMenu->Levels != nullptr ? BuildMenu->Levels->Sub : nullptr;
  FreeRecord(node);
}

void SetMenuExitKeys(Menu m, const CharSet& keys) {
  // No status check: PictureMenu puts the exit set back through this even after drawing has
  // failed.
  if (m != nullptr) m->ExitKeys = keys;
}

void SetMenuMode(Menu m, bool explode, bool shadow, bool noisy) {
  if (MenuErrorCode != 0 || m == nullptr) return;
  WalkSubMenus(m->Root, [&](SubMenuDesc* s) {
    s->Draw.Exploding = explode;
    s->Draw.Shadowed = shadow;
    s->Draw.Noisy = noisy;
    s->Draw.ShadowMode = DefaultShadowMode;
  });
}

void SetMenuDelay(Menu m, Word delay) {
  if (MenuErrorCode != 0 || m == nullptr) return;
  WalkSubMenus(m->Root, [&](SubMenuDesc* s) { s->Draw.ExplodeDelay = delay; });
}

void ResetMenu(Menu m) {
  if (MenuErrorCode != 0 || m == nullptr) return;
  // An empty submenu gets nil; the first item is taken whether or not it is selectable.
  WalkSubMenus(m->Root, [](SubMenuDesc* s) { s->CurrentItem = s->FirstItem; });
}

bool FindMenuItem(Menu m, LongInt key, ItemDesc*& item) {
  item = m != nullptr ? FindIn(m->Root, key) : nullptr;
  return item != nullptr;
}

void EnableMenuItem(Menu m, LongInt key) {
  ItemDesc* item;
  if (FindMenuItem(m, key, item)) item->Selectable = true;
}

void DisableMenuItem(Menu m, LongInt key) {
  ItemDesc* item;
  if (FindMenuItem(m, key, item)) item->Selectable = false;
}

void DisposeSubMenu(SubMenuDesc*& s) {
  if (s == nullptr) return;
  DisposeString(s->Header);
  ItemDesc* it = s->FirstItem;
  while (it != nullptr) {
    // Read now, because Next goes away with the item.
    ItemDesc* next = it->Next;
    if (it->OwnsStrings) {
      DisposeString(it->Name);
      DisposeString(it->Help);
    }
    DisposeSubMenu(it->Child);
    FreeRecord(it);
    it = next;
  }
  FreeRecord(s);
}

void DisposeMenu(Menu m) {
  // With a status pending nothing is freed, so a caller reads MenuStatus first, as
  // PictureLibraryMenu does.
  if (MenuErrorCode != 0 || m == nullptr) return;
  // Take it off the screen first: the open levels own save buffers.
  if (m->Displayed) EraseMenu(m, false);
  DisposeSubMenu(m->Root);
  // Level nodes left on the stack belong to the menu too.
  while (m->Levels != nullptr) {
    LevelNode* next = m->Levels->Next;
    FreeRecord(m->Levels);
    m->Levels = next;
  }
  if (BuildMenu == m) BuildMenu = nullptr;  // no dangling construction target
  FreeRecord(m);
}

}  // namespace tdms
