#include "maker/maker_main.h"

#include <cstdint>
#include <deque>
#include <optional>

#include "editor/line_editor.h"
#include "effects/window_effects.h"
#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "engine/reset.h"
#include "maker/command_menu.h"
#include "maker/commands.h"
#include "maker/dialogs.h"
#include "maker/maker_state.h"
#include "maker/struct_edit.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/pc.h"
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

// Shows text on the last row and waits for Esc when the menus could not be
// built; unlike a message it stays on the screen at exit.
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

// The menus could not be built: say so on the last row and give up.
int StartupFailed() {
  ReportOnHelpRow("Not enough memory to start the menu maker.");
  return 1;
}

// The command line is typed in as keys, more of them than the type-ahead
// ring holds (15): the rest wait here and go into the ring whenever the
// program would wait for input with the ring empty, ahead of anything the
// user types. Installed in front of the real host for the whole run.
class CommandLineKeys final : public Host {
 public:
  explicit CommandLineKeys(Host* inner) : inner_(inner) {}

  void Add(const std::string& keys) {
    for (char c : keys) pending_.push_back(Byte(c));
    Feed();
  }

  void Idle(std::int64_t untilMs) override {
    // Keys that went in are the input this wait was for.
    if (Feed()) return;
    if (inner_) inner_->Idle(untilMs);
  }
  std::int64_t NowMs() override { return inner_ ? inner_->NowMs() : 0; }
  void Present() override {
    if (inner_) inner_->Present();
  }
  void ForgetFrame() override {
    if (inner_) inner_->ForgetFrame();
  }

 private:
  bool Feed() {
    bool fed = false;
    while (!pending_.empty() && PcKeyPush(pending_.front())) {
      pending_.pop_front();
      fed = true;
    }
    return fed;
  }

  Host* inner_;
  std::deque<Word> pending_;
};

// Puts the real host back however MakerMain ends.
class HostSwap {
 public:
  explicit HostSwap(Host* host) : previous_(ActiveHost()) { SetActiveHost(host); }
  ~HostSwap() { SetActiveHost(previous_); }
  HostSwap(const HostSwap&) = delete;
  HostSwap& operator=(const HostSwap&) = delete;

 private:
  Host* previous_;
};

// An argument as typed: code page 437 (names beyond ASCII arrive in UTF-8),
// at most as long as the name prompt takes, then Enter.
std::string ArgumentKeys(const std::string& arg) {
  std::string typed;
  if (!Utf8ToCp437(arg, typed)) typed = arg;
  if (typed.size() > kLongestTextAnswer) typed.resize(kLongestTextAnswer);
  return typed + '\r';
}

// ^R, the first argument and Enter start with Read lib of that library;
// the second argument and Enter follow.
void QueueArguments(const std::vector<std::string>& args, CommandLineKeys& keys) {
  std::string first = args.size() > 0 ? args[0] : "";
  std::string second = args.size() > 1 ? args[1] : "";
  if (!first.empty()) keys.Add(std::string(1, char(kCtrlR)) + ArgumentKeys(first));
  if (!second.empty()) keys.Add(ArgumentKeys(second));
}

// The main loop's choice on the command menu is under way: a key typed
// there is taken as a command.
bool AtCommandChoice = false;

}  // namespace

std::string MakerLeaveAnswer() {
  if (MenuWritten) return "";
  if (AtCommandChoice && PcKeyCount() == 0) PcKeyPush(Word(0x1000 | kCtrlQ));  // Ctrl-Q, as typed
  return "The menu is not written to a library. Enlarge the window to answer whether to "
         "abandon the changes.";
}

int MakerMain(const std::vector<std::string>& args) {
  // The layers, lowest first. The line editor's initialisation touches
  // only its own state, so it may follow the engine's.
  AtCommandChoice = false;
  StartEngine();
  InitLineEditor();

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
  // Without a host nothing is ever read; the keys that fit wait all the
  // same.
  CommandLineKeys commandLine(ActiveHost());
  std::optional<HostSwap> swap;
  if (ActiveHost()) swap.emplace(&commandLine);
  QueueArguments(args, commandLine);

  while (!QuitRequested) {
    Byte exitChar = 0;
    AtCommandChoice = true;
    LongInt key = MenuChoice(CommandMenu, exitChar);
    AtCommandChoice = false;
    // A choice cut short by an engine failure: report it rather than ask
    // again at once.
    if (exitChar == 0 && MenuErrorCode != MenuOk) {
      ShowMessage(EngineFailureText(MenuStatus()));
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
