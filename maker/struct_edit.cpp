#include "maker/struct_edit.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/menu_model.h"
#include "maker/dialogs.h"
#include "maker/maker_state.h"
#include "screen/screen_state.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

namespace {

Byte FW(const SubMenuDesc& S) { return FrameWidth[S.NoFrame ? 1 : 0]; }

Byte NameLength(const ItemDesc& I) { return HeapStringLength(I.Name); }

// Marks the low 16 bits of every key below s, depth first.
void MarkKeys(const SubMenuDesc* s, std::vector<bool>& used) {
  if (!s) return;
  for (const ItemDesc* it = s->FirstItem; it; it = it->Next) {
    Word low = Word(static_cast<std::uint32_t>(it->Key) & 0xFFFF);
    if (low >= 1 && low <= 1000) used[low] = true;
    MarkKeys(it->Child, used);
  }
}

ItemDesc* CurrentItem() {
  SubMenuDesc* s = CurrentSubmenu();
  return s ? s->CurrentItem : nullptr;
}

// Replaces slot by a heap copy of text. When the copy cannot be stored the
// old string stays and false comes back.
bool ReplaceString(Byte*& slot, bool owned, const std::string& text) {
  Byte* copy = StringToHeap(text);
  if (!copy) return false;
  if (owned) DisposeString(slot);
  slot = copy;
  return true;
}

// Shows the words for a refusal and passes the result on.
AddSubmenuResult Refuse(AddSubmenuResult result) {
  ShowMessage(AddSubmenuMessage(result));
  return result;
}

}  // namespace

std::string AddSubmenuMessage(AddSubmenuResult result) {
  switch (result) {
    case AddSubmenuResult::SubmenuAdded: return "";
    case AddSubmenuResult::SubmenuNoMenu: return "Create new menu first.";
    case AddSubmenuResult::SubmenuNoItem: return "No items on current submenu.";
    case AddSubmenuResult::SubmenuAlreadyAttached:
      return "Submenu already attached.";
    case AddSubmenuResult::SubmenuNoMemory: return "Unable to add submenu.";
  }
  return "";
}

AddSubmenuResult AddSubmenu() {
  if (!UserMenu) return Refuse(AddSubmenuResult::SubmenuNoMenu);
  Byte x = 1, y = EditorSettings.RootRow;
  SubMenuDesc* P = UserMenu->Current;
  ItemDesc* I = nullptr;
  if (P) {
    I = P->CurrentItem;
    // Nothing to hang the submenu on; the engine would read a nil item.
    if (!I) return Refuse(AddSubmenuResult::SubmenuNoItem);
    if (I->Child) return Refuse(AddSubmenuResult::SubmenuAlreadyAttached);
    if (IsNoFrame(EditorSettings.Frame)) {
      x = P->Left;
      y = P->Top;
    } else if (P->Orientation == Horizontal) {
      x = Byte(P->Left + I->Pos);
      y = P->Bottom;  // the new top line lies on the bar's bottom line
    } else {
      x = Byte((P->Left + P->Right) / 2);
      y = Byte(P->Top + I->Pos + 1);  // the row below the item
    }
  }
  if (x > ScreenWidth - 5) x = Byte(ScreenWidth - 5);
  if (y > ScreenHeight - 6) y = Byte(ScreenHeight - 6);

  // The construction calls act on the menu made last; that need not be the
  // user's (a helper menu or a library read may have come since).
  BuildMenu = UserMenu;
  SubMenu(x, y, EditorSettings.HelpRow, EditorSettings.Orientation,
          EditorSettings.Frame, EditorSettings.Colors, "");
  bool failed = MenuStatus() != MenuOk;
  SubMenuDesc* S = UserMenu->Current;
  if (failed || !S || S == P) {
    // A child whose level could not be pushed stays attached but is not
    // current; take it off again so that the tree is as it was.
    if (I && I->Child) DisposeSubMenu(I->Child);
    return Refuse(AddSubmenuResult::SubmenuNoMemory);
  }

  if (S->Right < S->Left) S->Right = S->Left;
  if (S->Bottom < S->Top) S->Bottom = S->Top;
  S->Draw.Right = S->Right;
  S->Draw.Bottom = S->Bottom;
  S->Draw.Exploding = EditorSettings.Explode;
  S->Draw.Shadowed = EditorSettings.Shadow;
  S->Draw.ShadowMode = EditorSettings.ShadowMode;
  S->Draw.ExplodeDelay = EditorSettings.Delay;
  return AddSubmenuResult::SubmenuAdded;
}

Byte FirstNonBlank(const std::string& text) {
  for (std::size_t i = 0; i < text.size() && i < kMaxStringLength; ++i)
    if (Byte(text[i]) > 32) return Byte(i + 1);
  return 1;
}

LongInt NextFreeKey(Menu M) {
  std::vector<bool> used(1001, false);
  if (M) MarkKeys(M->Root, used);
  for (LongInt k = 1; k <= 1000; ++k)
    if (!used[std::size_t(k)]) return k;
  return 0;
}

void AddItem(SubMenuDesc& S, const std::string& name, const std::string& help) {
  const Byte nameLen = Byte(name.size() > kMaxStringLength ? kMaxStringLength : name.size());
  Byte newPos = 1;
  // Positions of the later items before they made room, put back should
  // the item not come about.
  std::vector<std::pair<ItemDesc*, Byte>> moved;
  if (ItemDesc* C = S.CurrentItem) {
    if (S.Orientation == Horizontal) {
      newPos = Byte(C->Pos + NameLength(*C) + 2);
      Byte need = Byte(newPos + nameLen + 4);
      for (ItemDesc* J = C->Next; J; J = J->Next) {
        moved.emplace_back(J, J->Pos);
        if (J->Pos < need) J->Pos = need;
        need = Byte(J->Pos + NameLength(*J) + 2);
      }
    } else {
      newPos = Byte(C->Pos + 1);
      for (ItemDesc* J = C->Next; J; J = J->Next) {
        moved.emplace_back(J, J->Pos);
        J->Pos = Byte(J->Pos + 1);
      }
    }
  }
  MenusHidden hidden;
  // The construction calls act on the menu made last; S is the user's.
  BuildMenu = UserMenu;
  ItemDesc* before = S.CurrentItem;
  MenuItem(name, newPos, FirstNonBlank(name), NextFreeKey(UserMenu), help);
  bool failed = MenuStatus() != MenuOk;
  if (failed || S.CurrentItem == before) {
    for (auto& [J, pos] : moved) J->Pos = pos;
    ShowMessage("Unable to add new item.");
  } else {
    RecalcLayout(S, false);
    hidden.Changed();
  }
}

void RemoveItem(SubMenuDesc& S) {
  MenusHidden hidden;
  if (ItemDesc* C = S.CurrentItem) {
    if (C->OwnsStrings) {
      DisposeString(C->Name);
      DisposeString(C->Help);
      C->Name = C->Help = nullptr;
    }
    DisposeSubMenu(C->Child);
    if (C->Prev) C->Prev->Next = C->Next;
    else S.FirstItem = C->Next;
    if (C->Next) C->Next->Prev = C->Prev;
    else S.LastItem = C->Prev;
    S.CurrentItem = C->Next ? C->Next : C->Prev;
    FreeMemCheck(C, Word(sizeof(ItemDesc)));
    RecalcLayout(S, true);
  }
}

namespace {

// Widens S for the new name of I alone; the other items stay where they are.
void WidenFor(SubMenuDesc& S, const ItemDesc& I) {
  const Byte fw = FW(S);
  const Byte len = NameLength(I);
  Byte w = S.Orientation == Horizontal ? Byte(S.Left + fw + I.Pos + len)
                                       : Byte(S.Left + len + 4 * fw - 1);
  if (S.Right < w) {
    S.Right = w;
    S.Draw.Right = w;
  }
}

}  // namespace

bool SubmenuAddCommand(CommandCode) {
  AddSubmenu();
  // Changed even when AddSubmenu refused.
  MenusHidden().Changed();
  return false;
}

bool TitleCommand(CommandCode) {
  SubMenuDesc* S = CurrentSubmenu();
  bool escaped = false;
  std::string text = AskText("Title: ", StringFromHeap(S->Header), escaped);
  // Changed even when the title was kept.
  MenusHidden hidden;
  hidden.Changed();
  if (!escaped) {
    if (text.empty()) {
      DisposeString(S->Header);
      S->Header = nullptr;
    } else if (Byte* copy = StringToHeap(text)) {
      DisposeString(S->Header);
      S->Header = copy;
    } else {
      // The old title stays; said while the menus are still off.
      ShowMessage("Unable to store header string.");
    }
  }
  return false;
}

bool KillCommand(CommandCode) {
  ItemDesc* I = CurrentItem();
  if (!I->Child) {
    ShowMessage("No submenu attached to current item.");
    return false;
  }
  if (!AskYesNo("Are you sure you want to remove submenu?")) return false;
  MarkChanged();
  // The child is not on the level path of the current item, so it is not
  // on the screen and nothing needs redrawing.
  DisposeSubMenu(I->Child);
  ShowMessage("Child submenu(s) removed.");
  return false;
}

bool ItemAddCommand(CommandCode) {
  SubMenuDesc* S = CurrentSubmenu();
  bool escaped = false;
  std::string name = AskText("Item name: ", "", escaped);
  if (escaped || name.empty()) return false;
  std::string help;
  if (S->HelpRow != 0) {
    help = AskText("Help or EXEC CMD for KEY 151+: ", "", escaped);
    if (escaped) return false;
  }
  LeaveEmptyState();
  AddItem(*S, name, help);
  return false;
}

bool ItemEditCommand(CommandCode) {
  SubMenuDesc* S = CurrentSubmenu();
  ItemDesc* I = CurrentItem();
  bool escaped = false;
  std::string old = StringFromHeap(I->Name);
  std::string name = AskText("Item name: ", old, escaped);
  if (escaped || name == old) return false;
  bool stored = false;
  {
    MenusHidden hidden;
    stored = ReplaceString(I->Name, I->OwnsStrings, name);
    if (stored) {
      WidenFor(*S, *I);
      I->SelectPos = FirstNonBlank(name);
      hidden.Changed();
    }
  }
  if (!stored) ShowMessage(kNoMemoryForName);
  return false;
}

bool ItemKeyCommand(CommandCode) {
  ItemDesc* I = CurrentItem();
  // Equal bounds: any 32-bit number; Escape gives the old key back.
  I->Key = AskNumber("Key number to return: ", 0, 0, I->Key);
  MenusHidden().Changed();
  return false;
}

bool ItemHelpCommand(CommandCode) {
  ItemDesc* I = CurrentItem();
  bool escaped = false;
  std::string old = StringFromHeap(I->Help);
  std::string help = AskText("Help or EXEC CMD FOR KEY 151+: ", old, escaped);
  if (escaped || help == old) return false;
  bool stored = false;
  {
    MenusHidden hidden;
    stored = ReplaceString(I->Help, I->OwnsStrings, help);
    if (stored) hidden.Changed();
  }
  if (!stored) ShowMessage(kNoMemoryForHelp);
  return false;
}

bool RemoveCommand(CommandCode) {
  SubMenuDesc* S = CurrentSubmenu();
  ItemDesc* I = CurrentItem();
  if (I->Child) {
    ShowMessage("Cannot remove an item with submenus still attached.");
    return false;
  }
  if (!AskYesNo("Are you sure you want to remove item?")) return false;
  MarkChanged();
  RemoveItem(*S);
  return false;
}

}  // namespace tdms
