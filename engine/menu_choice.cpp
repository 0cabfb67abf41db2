#include "engine/menu_choice.h"

#include <span>
#include <vector>

#include "engine/menu_draw.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

namespace {

// Default bindings, in table order.
constexpr KeyBinding kDefaultMenuBindings[] = {
    {keys::kUp, MenuCmdUp},
    {keys::kDown, MenuCmdDown},
    {keys::kLeft, MenuCmdLeft},
    {keys::kRight, MenuCmdRight},
    {keys::F(1), MenuCmdHelp},
    {keys::kHome, MenuCmdHome},
    {keys::kEnd, MenuCmdEnd},
    {keys::Ctrl('E'), MenuCmdUp},
    {keys::Ctrl('W'), MenuCmdUp},
    {keys::Ctrl('X'), MenuCmdDown},
    {keys::Ctrl('Z'), MenuCmdDown},
    {keys::Ctrl('S'), MenuCmdLeft},
    {keys::Ctrl('D'), MenuCmdRight},
    {keys::kEsc, MenuCmdQuit},
    {keys::kEnter, MenuCmdSelect},
    {keys::Ctrl('Q'), keys::Ctrl('R'), MenuCmdHome},
    {keys::Ctrl('Q'), keys::Ctrl('C'), MenuCmdEnd},
    {keys::kMouseLeft, MenuCmdMouseSelect},
    {keys::kMouseRight, MenuCmdQuit},
    {keys::kMouseBoth, MenuCmdHelp},
};
constexpr std::array<Byte, kMenuKeyArraySize> kDefaultMenuKeys =
    BuildKeyTable<kMenuKeyArraySize>(kDefaultMenuBindings);

// What a command does on the current level.
enum class Action {
  Nothing,
  PrevItem,
  NextItem,
  ParentPrev,
  ParentNext,
  FirstItem,
  LastItem,
  Exit,
  Select,
  Back,
  Help,
  Click,
};

// Code the help hook is told when the menu engine calls it.
constexpr Byte kHelpFromMenu = 3;

LongInt KeyOf(const ItemDesc* item) { return item ? item->Key : 0; }

void CallItemHook(const ItemDesc* item) {
  if (MenuItemHook) MenuItemHook(KeyOf(item));
}

// Frees only the level nodes; the submenus they point to belong to the menu and stay. Next is read
// before its node is released.
void FreeLevels(Menu M) {
  while (M->Levels) {
    LevelNode* node = M->Levels;
    M->Levels = node->Next;
    FreeMemCheck(node, sizeof(LevelNode));
  }
  M->Current = nullptr;
}

// Puts S on top of M's level stack; false (status 1) without memory.
bool PushLevel(Menu M, SubMenuDesc* S) {
  LevelNode* node = nullptr;
  if (!GetMemCheck(node, sizeof(LevelNode))) {
    MenuErrorCode = MenuOutOfMemory;
    return false;
  }
  node->Sub = S;
  node->Next = M->Levels;
  M->Levels = node;
  // Current must match the top node's Sub, and is nil when the stack is empty; PushLevel, PopLevel
  // and FreeLevels keep the two in step.
  M->Current = S;
  return true;
}

void PopLevel(Menu M) {
  LevelNode* node = M->Levels;
  if (!node) return;
  M->Levels = node->Next;
  FreeMemCheck(node, sizeof(LevelNode));
  M->Current = M->Levels ? M->Levels->Sub : nullptr;
}

// Opens C as the new innermost level.
void OpenChild(Menu M, SubMenuDesc* C) {
  // The level is pushed before anything is drawn, so without memory the screen stays as it was and
  // the set MenuErrorCode ends the choice on the next turn of the loop.
  if (!PushLevel(M, C)) return;
  DrawSubMenu(*C, MenuDisplayProc);
  CallItemHook(C->CurrentItem);
}

// Closes the innermost level S.
void CloseLevel(Menu M, SubMenuDesc* S) {
  // Neither redraws the parent nor calls the item hook: each caller does that once it knows which
  // parent item will be current.
  EraseSubMenu(*S);
  PopLevel(M);
}

// Makes item current on S: only the two items concerned are redrawn; the
// hook is told even when the item stays the same.
void MakeCurrent(SubMenuDesc* S, ItemDesc* item) {
  ItemDesc* old = S->CurrentItem;
  // The new item is stored before either one is drawn, so that the old item is drawn as no longer
  // current.
  S->CurrentItem = item;
  if (old != item) {
    if (old) DrawItem(*S, *old, MenuDisplayProc);
    if (item) DrawItem(*S, *item, MenuDisplayProc);
  }
  CallItemHook(item);
}

// The previous / next selectable item of S, wrapping; the current one when
// no other is selectable.
ItemDesc* StepItem(SubMenuDesc* S, bool forward) {
  ItemDesc* start = S->CurrentItem;
  if (!start) return nullptr;
  ItemDesc* it = start;
  for (;;) {
    if (forward)
      it = it->Next ? it->Next : S->FirstItem;
    else
      it = it->Prev ? it->Prev : S->LastItem;
    // Coming back to start ends the walk, so a submenu whose other items are all disabled keeps
    // its current item. With A current, B disabled and C selectable, a forward step gives C, and
    // the next one wraps to A.
    if (!it || it == start) return start;
    if (it->Selectable) return it;
  }
}

// Uses up a pending open when the current item has a child. On an item without one the flag stays
// set, so the open waits for a later move.
void PendingCheck(Menu M, SubMenuDesc* S) {
  if (M->OpenPending && S->CurrentItem && S->CurrentItem->Child) {
    M->OpenPending = false;
    OpenChild(M, S->CurrentItem->Child);
  }
}

bool Hits(const SubMenuDesc& S, const ItemDesc& I, int x, int y) {
  std::string text;
  int row = 0, col = 0, sel = 0;
  ItemLayout(S, I, text, row, col, sel);
  // Only what is drawn can be hit: text past a box cut at the screen edge is
  // not shown, so the box rectangle bounds the item too.
  if (x < S.Left || x > S.Right || y < S.Top || y > S.Bottom) return false;
  // The right edge is exclusive: a text of 4 characters at column 5 is hit at columns 5 to 8.
  return row == y && col <= x && x < col + int(text.size());
}

ItemDesc* ItemAt(SubMenuDesc* S, int x, int y) {
  for (ItemDesc* it = S->FirstItem; it; it = it->Next)
    if (Hits(*S, *it, x, y)) return it;
  return nullptr;
}

// The selectable item of S whose selection character is ch, or nil.
ItemDesc* ItemForChar(SubMenuDesc* S, Byte ch) {
  // Control codes and characters above 7Fh never select an item. When several items share a
  // character, the first in list order wins.
  if (ch < 0x20 || ch > 0x7F) return nullptr;
  Byte want = Upcase(ch);
  for (ItemDesc* it = S->FirstItem; it; it = it->Next) {
    if (!it->Selectable || it->SelectPos == 0) continue;
    // SelectPos counts from 1, with 0 meaning no selection character, so a position equal to the
    // name's length is still valid.
    if (it->SelectPos > HeapStringLength(it->Name)) continue;
    if (Upcase(it->Name[it->SelectPos]) == want) return it;
  }
  return nullptr;
}

// Reads the menu without changing it. The arrow keys depend on the orientation of the current
// level and of its parent; the caller must make sure that a level is open.
Action Translate(Menu M, Byte cmd) {
  SubMenuDesc* S = M->Current;
  SubMenuDesc* C = S->CurrentItem ? S->CurrentItem->Child : nullptr;
  bool hasParent = M->Levels && M->Levels->Next;
  MenuOrientation P =
      hasParent ? M->Levels->Next->Sub->Orientation : Vertical;
  switch (cmd) {
    case MenuCmdUp:
    case MenuCmdDown: {
      bool down = cmd == MenuCmdDown;
      if (S->Orientation == Vertical)
        return down ? Action::NextItem : Action::PrevItem;
      // Across a horizontal level both Up and Down open the child, and this comes before a move
      // along a vertical parent.
      if (C) return Action::Select;
      if (hasParent && P == Vertical)
        return down ? Action::ParentNext : Action::ParentPrev;
      return Action::Nothing;
    }
    case MenuCmdLeft:
    case MenuCmdRight: {
      bool right = cmd == MenuCmdRight;
      if (S->Orientation == Horizontal)
        return right ? Action::NextItem : Action::PrevItem;
      // Here the parent comes first: in a box below a horizontal bar, Right goes to the bar's next
      // item even when the current item has a child of its own.
      if (hasParent && P == Horizontal)
        return right ? Action::ParentNext : Action::ParentPrev;
      if (C) return Action::Select;
      return Action::Nothing;
    }
    case MenuCmdQuit: return Action::Back;
    case MenuCmdSelect: return Action::Select;
    case MenuCmdHelp: return Action::Help;
    case MenuCmdHome: return Action::FirstItem;
    case MenuCmdEnd: return Action::LastItem;
    case MenuCmdNone:
    case MenuCmdChar: return Action::Nothing;
    case MenuCmdMouseSelect: return Action::Click;
    default: return Action::Exit;
  }
}

// State of one running choice.
struct Choice {
  Menu M;
  // A reference to the caller's variable, so a click deep inside Perform can still report 13 as
  // the ending key.
  Byte& selectKey;
  LongInt result = 0;
  bool done = false;
};

void DoSelect(Choice& c) {
  SubMenuDesc* S = c.M->Current;
  ItemDesc* item = S->CurrentItem;
  if (!item) return;
  // An item with a child never ends the choice; it only opens one more level, and the loop goes
  // on.
  if (item->Child) {
    OpenChild(c.M, item->Child);
  } else {
    c.done = true;
    c.result = item->Key;
  }
}

// A click: returns the action it turns into (Select or Nothing).
Action DoClick(Choice& c) {
  Menu M = c.M;
  SubMenuDesc* S = M->Current;
  // ItemAt compares with box coordinates, so the click position is first shifted by the low corner
  // of the mouse range.
  int x = int(MouseColLo) + ClickCol;
  int y = int(MouseRowLo) + ClickRow;
  if (ItemDesc* hit = ItemAt(S, x, y)) {
    if (!hit->Selectable) return Action::Nothing;
    // Taken before MakeCurrent changes the answer. With MenuClickSelects off, the first click on
    // an item highlights it and a second click on the same item chooses it.
    bool wasCurrent = hit == S->CurrentItem;
    if (!wasCurrent) MakeCurrent(S, hit);
    if (wasCurrent || MenuClickSelects) {
      MenuLastCommand = MenuCmdSelect;
      c.selectKey = 13;
      return Action::Select;
    }
    return Action::Nothing;
  }
  // Outside the current level only its direct parent is tried; a click on a level further out does
  // nothing.
  if (!(M->Levels && M->Levels->Next)) return Action::Nothing;
  SubMenuDesc* parent = M->Levels->Next->Sub;
  ItemDesc* hit = ItemAt(parent, x, y);
  // A click on the parent item that opened S leaves S open.
  if (!hit || !hit->Selectable || hit->Child == S) return Action::Nothing;
  CloseLevel(M, S);
  MakeCurrent(parent, hit);
  M->OpenPending = false;
  // A parent item without a child only becomes current, even with MenuClickSelects on; it takes
  // another click or key to choose it.
  if (MenuClickSelects && hit->Child) return Action::Select;
  return Action::Nothing;
}

void Perform(Choice& c, Action action) {
  Menu M = c.M;
  SubMenuDesc* S = M->Current;
  switch (action) {
    case Action::Nothing:
      return;
    case Action::PrevItem:
    case Action::NextItem:
      if (!S->CurrentItem) return;
      MakeCurrent(S, StepItem(S, action == Action::NextItem));
      PendingCheck(M, S);
      return;
    case Action::ParentPrev:
    case Action::ParentNext: {
      // Translate gives these actions only when a parent level exists, so after the close
      // M->Current is that parent.
      CloseLevel(M, S);
      SubMenuDesc* parent = M->Current;
      if (!parent || !parent->CurrentItem) return;
      MakeCurrent(parent, StepItem(parent, action == Action::ParentNext));
      // The move along the parent is an ordinary one: a pending open is
      // used up (and cleared) by it before the child opens.
      PendingCheck(M, parent);
      // The pending open has already put the child on the stack; going on would open it a second
      // time.
      if (M->Current != parent) return;
      if (parent->CurrentItem->Child)
        OpenChild(M, parent->CurrentItem->Child);
      else if (MenuAutoOpen)
        M->OpenPending = true;
      return;
    }
    case Action::FirstItem:
    case Action::LastItem: {
      if (!S->CurrentItem) return;
      bool first = action == Action::FirstItem;
      ItemDesc* it = first ? S->FirstItem : S->LastItem;
      // Walks inward from the chosen end to the first selectable item, but no further than the
      // current one, which is kept when nothing selectable lies before it.
      while (it && it != S->CurrentItem && !it->Selectable)
        it = first ? it->Next : it->Prev;
      MakeCurrent(S, it ? it : S->CurrentItem);
      PendingCheck(M, S);
      return;
    }
    case Action::Exit:
      c.done = true;
      c.result = KeyOf(S->CurrentItem);
      return;
    case Action::Select:
      DoSelect(c);
      return;
    case Action::Back:
      M->OpenPending = false;
      if (S == M->Root) {
        c.done = true;
        c.result = KeyOf(S->CurrentItem);
        return;
      }
      CloseLevel(M, S);
      if (SubMenuDesc* parent = M->Current) {
        // The parent's item has not changed, so MakeCurrent would draw nothing; it is drawn
        // directly here.
        if (parent->CurrentItem)
          DrawItem(*parent, *parent->CurrentItem, MenuDisplayProc);
        CallItemHook(parent->CurrentItem);
      }
      return;
    case Action::Help:
      if (MenuHelpHook) {
        c.result = KeyOf(S->CurrentItem);
        // The hook gets only the low 16 bits of the key: key 65537 arrives as 1. The choice
        // continues afterwards.
        MenuHelpHook(kHelpFromMenu, M, Word(c.result & 0xFFFF));
      }
      return;
    case Action::Click:
      if (DoClick(c) == Action::Select) DoSelect(c);
      return;
  }
}

// Depth-first search for key in the order of FindMenuItem, recording the
// submenus on the way (outermost first) and the item taken on each.
bool FindPath(SubMenuDesc* S, LongInt key, std::vector<SubMenuDesc*>& subs,
              std::vector<ItemDesc*>& items) {
  for (ItemDesc* it = S->FirstItem; it; it = it->Next) {
    subs.push_back(S);
    items.push_back(it);
    if (it->Key == key) return true;
    if (it->Child && FindPath(it->Child, key, subs, items)) return true;
    // This item did not lead to the key, so it is taken off again; on success both lists end with
    // the target's submenu and the target.
    subs.pop_back();
    items.pop_back();
  }
  return false;
}

}  // namespace

MenuKeyData MenuKeyBlock = {
    16,
    {'k', 'v', 'm', 'e', 'n', 'u', ' ', 'k', 'e', 'y', ' ', 'a', 'r', 'r', 'a',
     'y'},
    kDefaultMenuKeys};
std::array<Byte, kMenuKeyArraySize>& MenuKeyArray = MenuKeyBlock.Keys;

KeyReader MenuKeyReader = NextKeyWord;
bool MenuMouseEnabled = false;
bool MenuHideCursor = true;
bool MenuAutoOpen = false;
bool MenuClickSelects = true;
MenuItemHookProc MenuItemHook = nullptr;
MenuHelpHookProc MenuHelpHook = nullptr;
Byte MenuLastCommand = 0;

void InitMenuChoice() {
  MenuKeyReader = NextKeyWord;
  MenuMouseEnabled = false;
  MenuHelpHook = nullptr;
}

// Also restores the key table, which drops bindings made with AddMenuCommand.
void InitMenuChoiceDefaults() {
  MenuKeyArray = kDefaultMenuKeys;
  MenuHideCursor = true;
  MenuAutoOpen = false;
  MenuClickSelects = true;
  MenuItemHook = nullptr;
  MenuLastCommand = 0;
  MenuDisplayProc = nullptr;
  InitMenuChoice();
}

Byte KeyCharOf(Word keyWord) {
  Byte ch = Byte(keyWord & 0xFF);
  // A nonzero low byte is the character itself: 1C0Dh gives 0Dh. Otherwise the high byte is used,
  // so the Up arrow 4800h gives C8h.
  if (ch != 0) return ch;
  return Byte((keyWord >> 8) | 0x80);
}

LongInt MenuChoice(Menu M, Byte& selectKey) {
  selectKey = 0;
  if (MenuErrorCode != 0) return 0;
  // A nil handle or a menu without a root has nothing to choose from.
  if (!M || !M->Root) return 0;

  Word cursorPos = 0, cursorLines = 0;
  SaveCursor(cursorPos, cursorLines);
  if (MenuHideCursor) NoCursor();

  bool mouseWasVisible = false, chordsWere = false;
  if (MenuMouseEnabled) {
    mouseWasVisible = MouseVisible;
    chordsWere = ButtonChords;
    ButtonChords = true;
    MouseOn();
  }

  // Drawing goes through this global, so it must be set to this menu's procedure before the first
  // item is drawn.
  MenuDisplayProc = M->UserProc;

  // A menu counts as shown only with a level to resume on.
  if (M->Displayed && M->Levels && M->Current) {
    if (M->Current->CurrentItem)
      DrawItem(*M->Current, *M->Current->CurrentItem, MenuDisplayProc);
  } else {
    FreeLevels(M);
    if (PushLevel(M, M->Root)) {
      DrawSubMenu(*M->Root, MenuDisplayProc);
      CallItemHook(M->Root->CurrentItem);
      M->Displayed = true;
    }
  }

  Choice c{M, selectKey};
  while (!c.done) {
    // Tested before each key, because a failed first PushLevel leaves no current level for
    // Translate or Perform to work on.
    if (MenuErrorCode != 0) {
      selectKey = 0;
      c.result = 0;
      break;
    }
    Word lastKey = 0;
    Byte cmd = ReadCommand(std::span<const Byte>(MenuKeyArray), MenuKeyReader,
                           lastKey);
    MenuLastCommand = cmd;
    selectKey = KeyCharOf(lastKey);

    Action action;
    // Exit keys come before the bindings, so a key that is both ends the choice and its command is
    // not carried out.
    if (M->ExitKeys.Has(selectKey)) {
      MenuLastCommand = MenuCmdChar;
      action = Action::Exit;
    } else if (cmd == MenuCmdChar) {
      // The item must be looked up before selectKey is replaced by 13. Without a match the loop
      // goes on and the next key overwrites that value.
      ItemDesc* match = ItemForChar(M->Current, selectKey);
      selectKey = 13;
      MenuLastCommand = MenuCmdSelect;
      action = Action::Nothing;
      if (match) {
        MakeCurrent(M->Current, match);
        action = Action::Select;
      }
    } else {
      action = Translate(M, cmd);
    }
    Perform(c, action);
  }

  if (MenuMouseEnabled) {
    if (!mouseWasVisible) MouseOff();
    ButtonChords = chordsWere;
  }
  RestoreCursor(cursorPos, cursorLines);
  return c.result;
}

void SelectMenuItem(Menu M, LongInt key) {
  if (!M || !M->Root) return;
  ItemDesc* target = nullptr;
  if (!FindMenuItem(M, key, target) || !target || !target->Selectable) return;
  MenuDisplayProc = M->UserProc;

  if (M->Displayed && M->Levels && M->Current) {
    // When the item is on the level already in front, moving the highlight is enough and no level
    // is closed or redrawn.
    for (ItemDesc* it = M->Current->FirstItem; it; it = it->Next) {
      if (it->Key == key && it->Selectable) {
        MakeCurrent(M->Current, it);
        return;
      }
    }
  }
  if (M->Displayed)
    EraseMenu(M, false);
  else
    FreeLevels(M);

  std::vector<SubMenuDesc*> subs;
  std::vector<ItemDesc*> items;
  if (!FindPath(M->Root, key, subs, items)) return;
  // Each submenu on the path gets its current item before anything is drawn, so it appears with
  // the right highlight at once.
  for (std::size_t i = 0; i < subs.size(); ++i) subs[i]->CurrentItem = items[i];

  // Counts the levels to open. If a disabled item blocks the path, the nearest selectable one
  // before it, wrapping, takes its place and that level is the last to open; with none, that level
  // stays closed. For three submenus blocked at i = 1, this gives 2 or 1 levels.
  std::size_t open = subs.size();
  for (std::size_t i = 0; i < subs.size(); ++i) {
    SubMenuDesc* S = subs[i];
    if (S->CurrentItem->Selectable) continue;
    ItemDesc* it = S->CurrentItem;
    ItemDesc* found = nullptr;
    for (;;) {
      it = it->Prev ? it->Prev : S->LastItem;
      if (it == S->CurrentItem) break;
      if (it->Selectable) {
        found = it;
        break;
      }
    }
    if (found) {
      S->CurrentItem = found;
      open = i + 1;
    } else {
      open = i;
    }
    if (i == 0) return;  // the root keeps its new item; nothing opens
    break;
  }

  for (std::size_t i = 0; i < open; ++i) {
    // If memory runs out, the levels opened so far stay on the screen and MenuErrorCode keeps the
    // failure.
    if (!PushLevel(M, subs[i])) break;
    DrawSubMenu(*subs[i], M->UserProc);
  }
  if (M->Levels) {
    // The hook is told once, for the innermost level, and not for each level opened on the way.
    CallItemHook(M->Current->CurrentItem);
    M->Displayed = true;
  }
}

bool AddMenuCommand(Byte cmd, Byte numKeys, Word key1, Word key2) {
  return AddCommandKey(std::span<Byte>(MenuKeyArray), kMenuKeyArrayLastIndex,
                       cmd, numKeys, key1, key2);
}

void EnableMenuMouse() {
  // Without a mouse the key reader and the flag keep their values, so MenuChoice goes on with the
  // reader it had.
  if (!MouseFound) return;
  MenuKeyReader = NextKeyOrClick;
  EnableMouseEvents();
  MenuMouseEnabled = true;
}

}  // namespace tdms
