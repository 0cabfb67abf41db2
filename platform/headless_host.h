// Headless host for tests and benchmarks: the emulated PC with a script in
// place of a user. Keys, mouse events and checks are queued in order; time
// is virtual; the screen is read back as text and attributes.
//
// The script's rules:
// - An input step (key, mouse, break) is delivered when the program waits
//   for input (Idle without a deadline) and nothing is waiting in the
//   type-ahead ring: one step per wait, so the user reacts to what is shown.
//   A program that waits three times in a row without taking the keys that
//   wait (it waits for a mouse button, say) gets the next step all the same.
// - Wait(ms) holds the following steps back for ms of virtual time. A
//   deadline Idle (a pause) that reaches the end of a wait delivers the next
//   input step then, as type-ahead; a wait for input jumps the clock to it.
// - A deadline Idle moves the clock to its deadline unless a wait ends
//   first. Nothing sleeps.
// - Send(bytes) is one write of a terminal: the bytes are decoded as the
//   terminal host decodes them (a sequence left unfinished at the end is
//   taken as typed, as after the Esc timeout) and handed to the program by
//   the terminal host's input pump: keys as type-ahead, mouse reports one
//   per wait. Steps after it wait until the pump has given all it can.
// - Check(fn) runs fn at the next point where the program waits for input
//   with nothing waiting, that is, on the settled screen.
// - When the program waits for input and the script is empty, Idle throws
//   ScriptExhausted (also after a million Idle calls in a row that deliver
//   nothing, so a runaway loop cannot hang a test). RunHeadless catches it.
//
// Columns and rows in this interface count from 1, like the screen layer's.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/host.h"
#include "platform/input_pump.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_output.h"
#include "util/types.h"

namespace tdms {

// Thrown by HeadlessHost::Idle when the script has run dry (test use only).
struct ScriptExhausted {
  bool runaway = false;  // true: a loop kept idling without ever waiting
};

// Thrown by the DOS break vector RunHeadless installs: the program ended.
struct HeadlessExit {
  int code = 0;
};

// Mouse buttons as the driver numbers them.
enum MouseButton : Word { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

// The screen as the program left it at one wait for input.
struct ScreenSnapshot {
  int columns = 80, rows = 25;
  std::vector<Word> cells;     // row after row, character low byte
  bool cursorVisible = false;
  int cursorCol = 1, cursorRow = 1;  // from 1
  Byte cursorFirst = 0, cursorLast = 0;
  bool pointerShown = false;
  int pointerCol = 1, pointerRow = 1;  // from 1
  std::int64_t timeMs = 0;

  // Row n as UTF-8 text of the glyphs, full width; "" outside.
  std::string Row(int n) const;
  Byte CharAt(int col, int row) const;  // blank outside
  Byte AttrAt(int col, int row) const;  // 07h outside
};

class HeadlessHost : public Host {
 public:
  HeadlessHost() = default;

  // --- Script -------------------------------------------------------------
  HeadlessHost& Key(Word keyWord);
  HeadlessHost& Keys(std::initializer_list<Word> keyWords);
  // Each character of text as typed (code page 437 bytes; see keys::OfChar).
  HeadlessHost& TypeText(std::string_view text);
  // Mouse at an absolute cell (from 1); buttons stay as they are.
  HeadlessHost& MouseMove(int col, int row);
  HeadlessHost& MousePress(MouseButton b, int col, int row);
  HeadlessHost& MouseRelease(MouseButton b, int col, int row);
  // Press and release at one cell (two steps).
  HeadlessHost& Click(MouseButton b, int col, int row);
  // The mouse at pixel (x, y) with exactly these buttons down.
  HeadlessHost& MousePixels(int x, int y, Word buttons);
  // The user's break key (what SIGINT is on a terminal).
  HeadlessHost& Break();
  // Bytes as a terminal sends them, in one write (see above).
  HeadlessHost& Send(std::string_view bytes);
  HeadlessHost& Wait(std::int64_t ms);
  HeadlessHost& Check(std::function<void()> fn);
  bool ScriptEmpty() const { return script_.empty(); }

  // Called at every wait for input with nothing waiting, before the next
  // step is delivered.
  std::function<void(HeadlessHost&)> onWait;
  // When set, a snapshot is kept at every such wait.
  bool recordSnapshots = false;
  std::vector<ScreenSnapshot> snapshots;

  // --- Reading the screen now (live video memory, as presented) ------------
  ScreenSnapshot Snapshot() const;
  std::string Row(int n) const;          // UTF-8 glyphs, full width
  std::string RowBytes(int n) const;     // raw code page 437 bytes
  Byte CharAt(int col, int row) const;
  Byte AttrAt(int col, int row) const;
  // The whole screen, rows joined by '\n', trailing blanks of each row cut.
  std::string ScreenText() const;
  int CursorCol() const;
  int CursorRow() const;
  bool CursorVisible() const;
  Byte CursorFirstLine() const;  // scan lines of the cursor's shape
  Byte CursorLastLine() const;

  // --- What a terminal would have been sent ---------------------------------
  // When set, every present (each Idle, and Present) runs the terminal
  // writer over the screen and adds what it would send to terminalBytes:
  // benchmarks measure bytes per key this way.
  bool measureTerminalBytes = false;
  TerminalCaps measuredCaps;  // the terminal measured: background colour erase, colours
  std::uint64_t terminalBytes = 0;

  // --- Counters --------------------------------------------------------------
  std::int64_t idleCalls = 0;
  std::int64_t presents = 0;
  std::int64_t waits = 0;  // waits for input seen

  // --- Host ----------------------------------------------------------------
  void Idle(std::int64_t untilMs) override;
  std::int64_t NowMs() override { return nowMs_; }
  void Present() override;
  void SetNow(std::int64_t ms) { nowMs_ = ms; }

 private:
  struct Step {
    enum Kind { kKey, kMouse, kBreak, kBytes, kWait, kCheck };
    explicit Step(Kind k) : kind(k) {}
    Kind kind;
    Word key = 0;
    int x = 0, y = 0;  // mouse: pixels, or cells from 1 when inCells
    bool inCells = false;
    int buttonChange = 0;  // +b press, -b release, 0 keep (cells only)
    Word buttons = 0;      // pixels: exact state
    std::int64_t ms = 0;
    std::function<void()> fn;
    std::string bytes;
  };
  HeadlessHost& Push(Step s);
  void MeasureTerminal();
  void Deliver(Step& s, bool forInput);

  std::deque<Step> script_;
  std::int64_t nowMs_ = 0;
  std::int64_t waitEnd_ = -1;  // end of the wait at the front, once begun
  Word buttons_ = 0;
  std::int64_t idleWithoutStep_ = 0;
  int stallKeyCount_ = 0;  // keys waiting at the last wait for input
  int stalls_ = 0;         // waits in a row that left them untouched
  std::shared_ptr<void> writer_;  // the terminal writer, made on first use
  InputPump pump_;                // what Send steps decoded, not yet given
  bool pumpStarted_ = false;
};

// Result of RunHeadless.
struct HeadlessRun {
  bool returned = false;        // the program returned by itself
  int exitCode = 0;             // its result, or the code it exited with
  bool exited = false;          // it ended through the DOS break vector
  bool scriptExhausted = false; // it was waiting for input when the script ran dry
  bool runaway = false;
};

// Installs host as the active host (and a DOS break vector that ends the run
// with exit code 255), runs program, and restores both. Never hangs.
HeadlessRun RunHeadlessProgram(HeadlessHost& host, const std::function<int()>& program);

// The same for a program returning int or nothing.
template <class Program>
HeadlessRun RunHeadless(HeadlessHost& host, Program&& program) {
  if constexpr (std::is_void_v<std::invoke_result_t<Program&>>) {
    return RunHeadlessProgram(host, [&]() -> int {
      program();
      return 0;
    });
  } else {
    return RunHeadlessProgram(host, [&]() -> int { return int(program()); });
  }
}

}  // namespace tdms
