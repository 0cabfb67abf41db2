#include "engine/menu_screen.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "effects/window_effects.h"
#include "engine/library_io.h"
#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "engine/reset.h"
#include "platform/dos_files.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_host.h"
#include "platform/terminal_keys.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "util/heap.h"

namespace tdms {
namespace {

// The pointer as a block over the cell: the character kept, the colours
// those of a highlight (colour) or inverse (mono).
constexpr Word kColorPointerScreen = 0x00FF, kColorPointerCursor = 0x4F00;
constexpr Word kMonoPointerScreen = 0x0000, kMonoPointerCursor = 0x0F04;

// Prepared means that the layers are up but no host is attached.
enum class State { Off, Prepared, Active, Suspended };

State gState = State::Off;
bool gHeadless = false;
// A successful start fills one of these two, which owns the host given to SetActiveHost; it must
// be detached before it is destroyed.
std::unique_ptr<TerminalHost> gTerminal;
std::unique_ptr<HeadlessHost> gHeadlessHost;
// The streams ScreenStartup binds to the console device, as they were.
std::streambuf* gSavedIn = nullptr;
std::streambuf* gSavedOut = nullptr;

// The keyboard-break routine found when the screen started (the screen
// layer's, which notes the break when it is enabled), and the line written
// when the break ends the program.
PcInterruptRoutine gChainedBreak = nullptr;
std::string gBreakMessage;

// The break key ends a menu program at once: MenuChoice reads the key word
// of Ctrl-Break and waits on, so nothing later would act on the break.
// Where the break is disabled (a line edit) it stays the key word only.
void EndOnBreak() {
  if (gChainedBreak) gChainedBreak();
  if (!BreakPending) return;
  BreakPending = false;
  if (gTerminal) gTerminal->Stop();
  if (!gBreakMessage.empty()) {
    const std::string line = gBreakMessage + "\n";
    ssize_t ignored = write(2, line.data(), line.size());
    (void)ignored;
  }
  PcRaiseDosBreak();  // ends the program with status 255
  // A break routine that lets the program go on: the screen is taken again.
  std::string error;
  if (gTerminal && gTerminal->Start(error)) gTerminal->Present();
}

// A nil pointer means nothing was saved. Clearing both makes a second call harmless.
void GiveStreamsBack() {
  if (gSavedIn) std::cin.rdbuf(gSavedIn);
  if (gSavedOut) std::cout.rdbuf(gSavedOut);
  gSavedIn = gSavedOut = nullptr;
}

}  // namespace

void PrepareMenuScreen(const MenuScreenOptions& o) {
  if (gState != State::Off) return;
  const Byte rows = o.rows == 43 || o.rows == 50 ? o.rows : 25;
  // On a terminal, NO_COLOR asks for the monochrome adapter, as --mono does.
  const bool mono = o.mono || (!o.headless && NoColorAsked());
  ResetEngine(MachineFor(mono, rows), rows);
  gSavedIn = std::cin.rdbuf();
  gSavedOut = std::cout.rdbuf();
  StartEngine();
  if (o.mouse && MouseFound) {
    bool mono = (VideoMode & 0xFF) == 7;
    SetMouseCursorMask(mono ? kMonoPointerScreen : kColorPointerScreen,
                       mono ? kMonoPointerCursor : kColorPointerCursor);
    MouseFullScreen();
    EnableMenuMouse();
  }
  gState = State::Prepared;
}

bool StartMenuScreen(const MenuScreenOptions& o, std::string& error) {
  if (gState == State::Active || gState == State::Suspended) return true;
  PrepareMenuScreen(o);
  gHeadless = o.headless;
  if (gHeadless) {
    gHeadlessHost = std::make_unique<HeadlessHost>();
    for (Word k : o.keys) gHeadlessHost->Key(k);
    gHeadlessHost->onWait = [](HeadlessHost& h) {
      if (h.ScriptEmpty()) h.Key(keys::kEsc);
    };
    SetActiveHost(gHeadlessHost.get());
  } else {
    gTerminal = std::make_unique<TerminalHost>();
    gTerminal->leaveExitCode = o.leaveStatus;
    if (!gTerminal->Start(error)) {
      gTerminal.reset();
      return false;
    }
    SetActiveHost(gTerminal.get());
  }
  gBreakMessage = o.breakMessage;
  if (PcGetBreakVector() != EndOnBreak) {
    gChainedBreak = PcGetBreakVector();
    PcSetBreakVector(EndOnBreak);
  }
  gState = State::Active;
  return true;
}

void StopMenuScreen() {
  if (gState == State::Off) return;
  if (PcGetBreakVector() == EndOnBreak) PcSetBreakVector(gChainedBreak);
  if (MouseVisible) MouseOff();
  SetActiveHost(nullptr);
  if (gTerminal) {
    gTerminal->Stop();
    gTerminal.reset();
  }
  gHeadlessHost.reset();
  GiveStreamsBack();
  gState = State::Off;
}

void FitMenuScreenTo(const MenuDesc& m) {
  if (!gTerminal) return;
  ScreenArea a = MenuDrawnArea(m);
  // The size message needs a line to stand on.
  gTerminal->SetNeededSize(std::max(a.columns, 1), std::max(a.rows, 1));
}

bool MenuScreenActive() { return gState == State::Active; }

bool MenuScreenHeadless() { return (gState == State::Active || gState == State::Suspended) && gHeadless; }

void SuspendMenuScreen() {
  if (gState != State::Active) return;
  if (gTerminal) {
    gTerminal->Present();
    SetActiveHost(nullptr);
    // The host is stopped but kept, so resuming can start the same object again.
    gTerminal->Stop();
  }
  gState = State::Suspended;
}

// A failed terminal start leaves the state Suspended, so the call can be repeated. When nothing is
// suspended, the result only says whether the screen is active, and error is not set.
bool ResumeMenuScreen(std::string& error) {
  if (gState != State::Suspended) return gState == State::Active;
  if (gTerminal) {
    // A fresh start repaints every cell: the terminal shows the menus again.
    if (!gTerminal->Start(error)) return false;
    SetActiveHost(gTerminal.get());
    gTerminal->Present();
  }
  gState = State::Active;
  return true;
}

// Names are case-sensitive. The forms below are tried in turn while key is 0, the mark for not
// understood; keys found before a bad name stay in out.
bool KeyWordsFromNames(const std::string& names, std::vector<Word>& out, std::string& bad) {
  struct Named {
    const char* name;
    Word key;
  };
  static constexpr Named kNamed[] = {
      {"Up", keys::kUp},       {"Down", keys::kDown},   {"Left", keys::kLeft},
      {"Right", keys::kRight}, {"Home", keys::kHome},   {"End", keys::kEnd},
      {"PgUp", keys::kPgUp},   {"PgDn", keys::kPgDn},   {"Enter", keys::kEnter},
      {"Esc", keys::kEsc},     {"Tab", keys::kTab},     {"Space", keys::kSpace},
      {"Backspace", keys::kBackspace},
  };
  out.clear();
  std::size_t i = 0;
  while (i < names.size()) {
    if (names[i] == ' ' || names[i] == ',') {
      ++i;
      continue;
    }
    std::size_t end = names.find_first_of(" ,", i);
    if (end == std::string::npos) end = names.size();
    const std::string word = names.substr(i, end - i);
    i = end;
    Word key = 0;
    for (const Named& n : kNamed)
      if (word == n.name) key = n.key;
    // Takes F with one or two digits, which also keeps std::stoi small. A lone F falls through and
    // is typed as a letter.
    if (key == 0 && word.size() >= 2 && word[0] == 'F' && word.find_first_not_of("0123456789", 1) == std::string::npos &&
        word.size() <= 3)
      key = keys::F(std::stoi(word.substr(1)));
    // A lone ^ is likewise typed as itself, while ^1 matches no form and is reported.
    if (key == 0 && word.size() == 2 && word[0] == '^') {
      char c = word[1];
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) key = keys::Ctrl(c);
    }
    if (key == 0 && word.size() == 1 && Byte(word[0]) >= 0x20 && Byte(word[0]) < 0x7F)
      key = keys::OfChar(Byte(word[0]));
    if (key == 0) {
      bad = word;
      return false;
    }
    out.push_back(key);
  }
  return true;
}

// Stopping destroys the headless host, so the text must be fetched before StopMenuScreen.
std::string MenuScreenText() { return gHeadlessHost ? gHeadlessHost->ScreenText() : std::string(); }

}  // namespace tdms
