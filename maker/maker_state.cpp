/*
 * Holds the maker's shared variables and switches the command menu between its states. A switch
 * changes menu items and CommandExitKeys, hands the set to the menu and sets its flag last; the
 * command table says which rows the empty state touches. MakerMain runs InitMaker before it builds
 * the command menu, and the switches come after that, since they enable and disable its items.
 */
#include "maker/maker_state.h"

#include "editor/line_editor.h"
#include "engine/menu_choice.h"
#include "maker/commands.h"
#include "maker/global_cmds.h"
#include "screen/cursor.h"
#include "screen/mouse.h"
#include "screen/screen_state.h"
#include "screen/screen_write.h"
#include "util/heap.h"

namespace tdms {

Menu CommandMenu = nullptr;
Menu UserMenu = nullptr;
EditorSettingsRec EditorSettings = kEditorSettingsStart;
MenuColors CommandColors = kColorCommandColors;
Byte PromptColor = kColorPromptColor;
Byte FieldColor = kColorFieldColor;
Byte CommandHelpRow = 0;
void* HelpLineBuffer = nullptr;
Word HelpLineBufferSize = 0;
CursorSave SavedCursor{0, 0};
bool MenuWritten = false;
bool MenuEmpty = false;
bool QuitRequested = false;
CharSet CommandExitKeys = CommandExitKeysAsBuilt();
std::string ReadLibraryName;
std::string WriteLibraryName;
LevelNode* SavedCommandPath = nullptr;
LevelNode* SavedUserPath = nullptr;
Word SavedUserDelay = 0;
MouseCursorMasks SoftCursorMasks{0, 0};

namespace {

// A change to CommandExitKeys takes effect in the built menu through this call; before the menu
// exists there is nothing to hand the set to.
void HandOverExitKeys() {
  if (CommandMenu) SetMenuExitKeys(CommandMenu, CommandExitKeys);
}

}  // namespace

void ResetMakerState() {
  CommandMenu = nullptr;
  UserMenu = nullptr;
  RestoreDefaults();
  CommandColors = kColorCommandColors;
  PromptColor = kColorPromptColor;
  FieldColor = kColorFieldColor;
  CommandHelpRow = 0;
  HelpLineBuffer = nullptr;
  HelpLineBufferSize = 0;
  SavedCursor = CursorSave{0, 0};
  MenuWritten = MenuEmpty = QuitRequested = false;
  CommandExitKeys = CommandExitKeysAsBuilt();
  ReadLibraryName.clear();
  WriteLibraryName.clear();
  SavedCommandPath = SavedUserPath = nullptr;
  SavedUserDelay = 0;
  SoftCursorMasks = MouseCursorMasks{0, 0};
}

bool MonochromeScreen() {
  Byte mode = Byte(VideoMode & 0xFF);
  return (mode == 2 || mode == 7) && HerculesKind != 3;
}

bool InitMaker() {
  ClearWindow();
  // Saved before NoCursor, because MakerMain puts this shape back at exit and would otherwise
  // leave the cursor hidden.
  SaveCursor(SavedCursor.Pos, SavedCursor.Lines);
  if (MenuHideCursor) NoCursor();

  UserMenu = nullptr;
  SavedCommandPath = nullptr;
  SavedUserPath = nullptr;
  MenuWritten = false;
  MenuEmpty = false;
  QuitRequested = false;
  ReadLibraryName.clear();
  WriteLibraryName.clear();
  CommandExitKeys = CommandExitKeysAsBuilt();
  SavedUserDelay = 0;
  SoftCursorMasks = MouseCursorMasks{0, 0};

  EditOptions.trimBlanks = false;
  CommandHelpRow = Byte(ScreenHeight);
  EditorSettings = kEditorSettingsStart;
  ColorMapping = false;

  bool mono = MonochromeScreen();
  CommandColors = mono ? kMonoCommandColors : kColorCommandColors;
  PromptColor = mono ? kMonoPromptColor : kColorPromptColor;
  FieldColor = mono ? kMonoFieldColor : kColorFieldColor;

  if (MouseFound) {
    SoftCursorMasks = mono ? kMonoSoftCursor : kColorSoftCursor;
    AddMenuCommand(14, 1, MouseBothKey, 0);
  }

  // A buffer from an earlier call is freed with the size it was allocated with, before that size
  // is replaced; 80 columns then give 160 bytes. On failure the size returns to 0, so it does not
  // claim bytes that were not allocated.
  FreeMemCheck(HelpLineBuffer, HelpLineBufferSize);
  HelpLineBufferSize = Word(2 * ScreenWidth);
  bool haveBuffer = GetMemCheck(HelpLineBuffer, HelpLineBufferSize);
  if (!haveBuffer) HelpLineBufferSize = 0;

  // These keys move the selection by default; the command menu needs them
  // as exit characters instead.
  AddMenuCommand(0, 1, kCtrlE, 0);
  AddMenuCommand(0, 1, kCtrlW, 0);
  AddMenuCommand(0, 1, kCtrlS, 0);
  AddMenuCommand(0, 1, kCtrlD, 0);
  AddMenuCommand(0, 2, kCtrlQ, kCtrlR);
  AddMenuCommand(0, 2, kCtrlQ, kCtrlC);
  // Failure is returned only now, so the help row and prompt colour that MakerMain's error report
  // uses are already set.
  return haveBuffer;
}

CharSet CommandExitKeysAsBuilt() {
  CharSet s;
  for (const CommandRow& r : CommandTable())
    if (r.hotKey) s.Add(r.hotKey);
  return s;
}

void EnterEmptyState() {
  for (const CommandRow& r : CommandTable()) {
    // The item and its hot key have separate flags, so a row can lose one and keep the other.
    if (r.offWhenEmpty) DisableMenuItem(CommandMenu, r.first);
    if (r.hotKeyOffWhenEmpty) CommandExitKeys.Remove(r.hotKey);
  }
  HandOverExitKeys();
  MenuEmpty = true;
}

void LeaveEmptyState() {
  if (!MenuEmpty) return;
  for (const CommandRow& r : CommandTable()) {
    if (r.offWhenEmpty) EnableMenuItem(CommandMenu, r.first);
    if (r.hotKeyOffWhenEmpty) CommandExitKeys.Add(r.hotKey);
  }
  HandOverExitKeys();
  MenuEmpty = false;
}

void MarkWritten() {
  DisableMenuItem(CommandMenu, Cmd::WriteLib);
  CommandExitKeys.Remove(kCtrlW);
  HandOverExitKeys();
  MenuWritten = true;
}

void MarkChanged() {
  // A menu already counted as changed is left alone, so Write lib stays disabled if the empty
  // state switched it off.
  if (MenuWritten) {
    EnableMenuItem(CommandMenu, Cmd::WriteLib);
    CommandExitKeys.Add(kCtrlW);
    HandOverExitKeys();
  }
  MenuWritten = false;
}

std::optional<CommandCode> CommandForExitChar(Byte exitChar, LongInt key) {
  // Enter is tested before the hot keys. Only the low byte of the key counts: 0142h gives 42h, or
  // 66, which is ItemAdd.
  if (exitChar == kEnterChar) return CommandCode(key & 0xFF);
  // Code 0 stands for no command and falls through to the empty result.
  if (CommandCode code = CommandForHotKey(exitChar)) return code;
  return std::nullopt;
}

}  // namespace tdms
