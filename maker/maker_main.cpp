#include "maker/maker_main.h"

#include <optional>

#include "editor/line_editor.h"
#include "effects/window_effects.h"
#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/command_menu.h"
#include "maker/commands.h"
#include "maker/maker_state.h"
#include "maker/struct_edit.h"
#include "platform/host.h"
#include "screen/screen.h"
#include "util/strings.h"

namespace tdms {

namespace {

constexpr Byte kEscChar = 27;
// Position word of column 1, row 25: where the cursor is left at exit.
constexpr Word kExitCursorPos = 25 * 256 + 1;

void PresentNow() {
  if (Host* host = ActiveHost()) host->Present();
}

// Shows text on the command help row and waits for Esc, so that a failure
// is seen before the loop goes on. The next choice rewrites the row.
void ReportOnHelpRow(const std::string& text) {
  Byte row = CommandHelpRow ? CommandHelpRow : Byte(ScreenHeight);
  std::string line = PadRight(text + " Press <Esc> to continue", Byte(ScreenWidth));
  bool pointer = MouseVisible;
  if (pointer) MouseOff();
  PutString(line.substr(0, ScreenWidth), row, 1, PromptColor);
  if (pointer) MouseOn();
  PresentNow();
  while (Byte(NextKeyWord() & 0xFF) != kEscChar) {
  }
}

std::string EngineFailureText(Byte status) {
  if (status == 1) return "Out of memory.";
  return "Menu engine error " + LongToText(status) + ".";
}

// The menus could not be built: say so on the last row and give up.
int StartupFailed() {
  ReportOnHelpRow("Not enough memory to start the menu maker.");
  return 1;
}

void QueueArguments(const std::vector<std::string>& args) {
  std::string first = args.size() > 0 ? args[0] : "";
  std::string second = args.size() > 1 ? args[1] : "";
  if (!first.empty()) QueueKeys(std::string(1, char(18)) + first + '\r');
  if (!second.empty()) QueueKeys(second + '\r');
}

}  // namespace

int MakerMain(const std::vector<std::string>& args) {
  // The layers, lowest first.
  ScreenStartup();
  MouseStartup();
  InitLineEditor();
  InitWindowEffects();
  InitMenuEngine();
  InitMenuChoice();

  // Draw into a multitasker's buffer when there is one.
  DetectShadowBuffer = true;
  DetectScreen();

  if (!InitMaker()) return StartupFailed();
  if (!BuildCommandMenu()) return StartupFailed();

  UserMenu = NewMenu(UserExitKeys(), nullptr);
  if (!UserMenu || AddSubmenu() != AddSubmenuResult::SubmenuAdded ||
      !UserMenu->Current) {
    MenuStatus();
    return StartupFailed();
  }
  DrawSubMenu(*UserMenu->Current, nullptr);
  SelectMenuItem(CommandMenu, Cmd::ItemAdd);

  if (MouseFound) {
    SetMouseCursorMask(SoftCursorMasks.ScreenMask, SoftCursorMasks.CursorMask);
    MouseFullScreen();
    EnableMenuMouse();
    EnableEditMouse();
    MouseOn();
  }
  QuitRequested = false;
  QueueArguments(args);

  while (!QuitRequested) {
    Byte exitChar = 0;
    LongInt key = MenuChoice(CommandMenu, exitChar);
    // A choice cut short by an engine failure: report it rather than ask
    // again at once.
    if (exitChar == 0 && MenuErrorCode != 0) {
      ReportOnHelpRow(EngineFailureText(MenuStatus()));
      continue;
    }
    if (SubMenuDesc* S = CommandMenu->Current; S && S->CurrentItem)
      DrawItem(*S, *S->CurrentItem, CommandDisplay);
    if (std::optional<CommandCode> code = CommandForExitChar(exitChar, key))
      QuitRequested = RunCommand(*code);
  }

  if (MouseFound) MouseOff();
  EraseMenu(CommandMenu, false);
  RestoreCursor(kExitCursorPos, SavedCursor.Lines);
  PresentNow();
  return 0;
}

}  // namespace tdms
