#include "maker/dialogs.h"

#include "editor/line_editor.h"
#include "editor/prompts.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/maker_state.h"
#include "screen/screen.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

namespace {

constexpr Byte kEscChar = 27;

Byte HelpRowNumber() { return CommandHelpRow ? CommandHelpRow : Byte(ScreenHeight); }

// The help row is copied aside before a dialog and put back after it, so
// the command menu's help line returns unchanged.
void SaveHelpRow() {
  if (!HelpLineBuffer) return;
  SaveRect(1, HelpRowNumber(), Byte(ScreenWidth), HelpRowNumber(), false,
           HelpLineBuffer);
}

void RestoreHelpRow() {
  if (!HelpLineBuffer) return;
  bool pointer = MouseVisible;
  if (pointer) MouseOff();
  RestoreRect(1, HelpRowNumber(), Byte(ScreenWidth), HelpRowNumber(), false,
              HelpLineBuffer);
  if (pointer) MouseOn();
}

// Writes s at column 1 of the help row with the pointer out of the way.
void PutOnHelpRow(const std::string& s) {
  bool pointer = MouseVisible;
  if (pointer) MouseOff();
  PutString(s, HelpRowNumber(), 1, PromptColor);
  if (pointer) MouseOn();
}

void BlankHelpRow() { PutOnHelpRow(std::string(ScreenWidth, ' ')); }

}  // namespace

void ShowMessage(const std::string& text) {
  SaveHelpRow();
  Word pos = 0, lines = 0;
  SaveCursor(pos, lines);
  BlankHelpRow();
  CharSet escOnly;
  escOnly.Add(kEscChar);
  Byte ch = 0;
  PromptChar(text + kMessageSuffix, HelpRowNumber(), 1, PromptColor, escOnly, ch);
  RestoreHelpRow();
  RestoreCursor(pos, lines);
}

bool AskYesNo(const std::string& question) {
  SaveHelpRow();
  Word pos = 0, lines = 0;
  SaveCursor(pos, lines);
  BlankHelpRow();
  bool answer = PromptYesNo(question, HelpRowNumber(), 1, PromptColor, 'N');
  RestoreHelpRow();
  RestoreCursor(pos, lines);
  return answer;
}

std::string AskText(const std::string& prompt, const std::string& proposed,
                    bool& escaped) {
  SaveHelpRow();
  int visible = int(ScreenWidth) - 1 - int(prompt.size());
  EditOptions.visibleWidth = Byte(visible > 0 ? visible : 0);
  std::string text = proposed;
  escaped = false;
  EditString(prompt, HelpRowNumber(), 1, kLongestTextAnswer, PromptColor,
             FieldColor, FieldColor, escaped, text);
  RestoreHelpRow();
  return text;
}

LongInt AskNumber(const std::string& prompt, LongInt low, LongInt high,
                  LongInt proposed) {
  SaveHelpRow();
  EditOptions.visibleWidth = 0;
  // The field ends at the last column: with the cursor column on, the
  // editor shows one cell more than maxLen.
  int width = int(ScreenWidth) - int(prompt.size());
  if (EditOptions.cursorColumn) --width;
  if (width < 1) width = 1;
  bool escaped = false;
  LongInt value = proposed;
  EditLongInt(prompt, HelpRowNumber(), 1, Byte(width), PromptColor, FieldColor,
              low, high, escaped, value);
  RestoreHelpRow();
  return escaped ? proposed : value;
}

void ShowHelpText(const std::string& text) { PutOnHelpRow(text); }

void ClearHelpText() { BlankHelpRow(); }

bool RequireSubmenu() {
  if (!UserMenu) {
    ShowMessage("Create new menu first.");
    return false;
  }
  if (!UserMenu->Current) {
    ShowMessage("Create a submenu first.");
    return false;
  }
  return true;
}

bool RequireItem() {
  if (!UserMenu || !UserMenu->Current || !UserMenu->Current->CurrentItem) {
    ShowMessage("No items on current submenu.");
    return false;
  }
  return true;
}

SubMenuDesc* CurrentSubmenu() { return UserMenu ? UserMenu->Current : nullptr; }
bool HasCurrentSubmenu() { return CurrentSubmenu() != nullptr; }

namespace {

// SetMenuDelay does nothing while a failure is pending; the bracket must
// still take the delay away and give it back.
void SetDelayWhatever(Menu M, Word delay) {
  Byte status = MenuErrorCode;
  MenuErrorCode = 0;
  SetMenuDelay(M, delay);
  MenuErrorCode = status;
}

}  // namespace

void HideLevels(Menu M, LevelNode*& saved) {
  EraseMenuLevels(M, saved);
  if (!M || !M->Levels) return;
  SubMenuDesc* innermost = M->Levels->Sub;
  for (LevelNode* n = saved; n; n = n->Next) innermost = n->Sub;
  bool pointer = MouseVisible;
  if (pointer) MouseOff();
  while (LevelNode* node = M->Levels) {
    EraseSubMenu(*node->Sub);
    M->Levels = node->Next;
    node->Next = saved;
    saved = node;
  }
  if (pointer) MouseOn();
  M->Current = innermost;
  M->Displayed = false;
}

void ShowLevels(Menu M, LevelNode*& saved) {
  RedrawMenuLevels(M, saved);
  if (!M || !saved) return;
  bool pointer = MouseVisible;
  if (pointer) MouseOff();
  while (LevelNode* node = saved) {
    saved = node->Next;
    node->Next = M->Levels;
    M->Levels = node;
    DrawSubMenu(*node->Sub, M->UserProc);
  }
  if (pointer) MouseOn();
  M->Current = M->Levels->Sub;
  M->Displayed = true;
}

void HideMenus() {
  HideLevels(CommandMenu, SavedCommandPath);
  if (UserMenu) {
    SavedUserDelay = UserMenu->Current ? UserMenu->Current->Draw.ExplodeDelay : 0;
    SetDelayWhatever(UserMenu, 0);
    HideLevels(UserMenu, SavedUserPath);
  } else {
    ClearSavedUserPath();
  }
}

namespace {

// A redraw stopped by a failed level node leaves the levels it did not
// reach in the list; they stay closed, and the list is freed so that the
// next HideMenus does not lose the nodes.
void FreeLevelList(LevelNode*& list) {
  while (list) {
    LevelNode* next = list->Next;
    FreeMemCheck(list, Word(sizeof(LevelNode)));
    list = next;
  }
}

}  // namespace

MenusHidden::~MenusHidden() {
  if (changed_) MarkChanged();
  ShowMenus();
}

void ShowMenus() {
  if (SavedUserPath && UserMenu) {
    ShowLevels(UserMenu, SavedUserPath);
    SetDelayWhatever(UserMenu, SavedUserDelay);
  }
  ShowLevels(CommandMenu, SavedCommandPath);
}

std::string EngineFailureText(Byte status) {
  if (status == MenuOutOfMemory) return "Out of memory.";
  return "Menu engine error " + LongToText(status) + ".";
}

void ClearSavedUserPath() { FreeLevelList(SavedUserPath); }

void SetSavedUserPathToRoot() {
  ClearSavedUserPath();
  if (!UserMenu || !UserMenu->Root) return;
  LevelNode* node = nullptr;
  if (!GetMemCheck(node, Word(sizeof(LevelNode)))) return;
  node->Sub = UserMenu->Root;
  node->Next = nullptr;
  SavedUserPath = node;
}

}  // namespace tdms
