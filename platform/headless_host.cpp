/*
 * Runs a program against the emulated PC with a queue of steps standing in for the user, and reads
 * the screen back from video memory. The script methods append steps to one queue; Idle, called by
 * the running program, takes them off the front and passes input to Deliver, which puts it in the
 * key ring, the mouse or the terminal input pump. The clock is a plain number that Idle moves, so
 * timing depends on the calls alone. A run ends when the program returns, or by an exception
 * thrown from inside Idle or the break vector and caught in RunHeadlessProgram.
 */
#include "platform/headless_host.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/pc.h"
#include "platform/pc_frame.h"
#include "platform/terminal_output.h"

namespace tdms {

namespace {

constexpr std::int64_t kRunawayIdles = 1000000;

std::string GlyphRow(const Word* cells, int columns) {
  std::string s;
  for (int c = 0; c < columns; ++c) AppendCp437Utf8(Byte(cells[c] & 0xFF), s);
  return s;
}

// Thrown rather than returned, so that the program's whole call stack unwinds to
// RunHeadlessProgram, which reports code 255 and sets exited.
void ExitThroughBreak() { throw HeadlessExit{255}; }

}  // namespace

// --- Snapshot ----------------------------------------------------------------

std::string ScreenSnapshot::Row(int n) const {
  if (n < 1 || n > rows) return "";
  return GlyphRow(cells.data() + std::size_t(n - 1) * columns, columns);
}

Byte ScreenSnapshot::CharAt(int col, int row) const {
  if (col < 1 || col > columns || row < 1 || row > rows) return ' ';
  // Callers count from 1, cells from 0: column 3 of row 2 on an 80-column screen is index 1 * 80 +
  // 2 = 82. The low byte is the character, the high byte the attribute.
  return Byte(cells[std::size_t(row - 1) * columns + (col - 1)] & 0xFF);
}

Byte ScreenSnapshot::AttrAt(int col, int row) const {
  if (col < 1 || col > columns || row < 1 || row > rows) return 0x07;
  return Byte(cells[std::size_t(row - 1) * columns + (col - 1)] >> 8);
}

// --- Script --------------------------------------------------------------------

HeadlessHost& HeadlessHost::Push(Step s) {
  script_.push_back(std::move(s));
  return *this;
}

HeadlessHost& HeadlessHost::Key(Word keyWord) {
  Step s{Step::kKey};
  s.key = keyWord;
  return Push(std::move(s));
}

HeadlessHost& HeadlessHost::Keys(std::initializer_list<Word> keyWords) {
  for (Word w : keyWords) Key(w);
  return *this;
}

HeadlessHost& HeadlessHost::TypeText(std::string_view text) {
  // One step per character, so a text of three characters needs three waits for input before it is
  // all delivered.
  for (char c : text) Key(keys::OfChar(Byte(c)));
  return *this;
}

HeadlessHost& HeadlessHost::MouseMove(int col, int row) {
  Step s{Step::kMouse};
  s.inCells = true;
  s.x = col;
  s.y = row;
  return Push(std::move(s));
}

HeadlessHost& HeadlessHost::MousePress(MouseButton b, int col, int row) {
  Step s{Step::kMouse};
  s.inCells = true;
  s.x = col;
  s.y = row;
  s.buttonChange = int(b);
  return Push(std::move(s));
}

HeadlessHost& HeadlessHost::MouseRelease(MouseButton b, int col, int row) {
  Step s{Step::kMouse};
  s.inCells = true;
  s.x = col;
  s.y = row;
  // The sign carries the direction: Deliver sets the bit for a positive change and clears it for a
  // negative one, leaving the other buttons as they are when the step runs.
  s.buttonChange = -int(b);
  return Push(std::move(s));
}

HeadlessHost& HeadlessHost::Click(MouseButton b, int col, int row) {
  MousePress(b, col, row);
  return MouseRelease(b, col, row);
}

HeadlessHost& HeadlessHost::MousePixels(int x, int y, Word buttons) {
  // inCells stays false, which makes Deliver take x and y as pixels and replace the whole button
  // state instead of changing one bit.
  Step s{Step::kMouse};
  s.x = x;
  s.y = y;
  s.buttons = buttons;
  return Push(std::move(s));
}

HeadlessHost& HeadlessHost::Break() { return Push(Step{Step::kBreak}); }

HeadlessHost& HeadlessHost::Send(std::string_view bytes) {
  Step s{Step::kBytes};
  s.bytes = std::string(bytes);
  return Push(std::move(s));
}

HeadlessHost& HeadlessHost::Wait(std::int64_t ms) {
  Step s{Step::kWait};
  // A negative wait counts as 0, so the end computed in Idle cannot lie before the moment the wait
  // began.
  s.ms = ms < 0 ? 0 : ms;
  return Push(std::move(s));
}

HeadlessHost& HeadlessHost::Check(std::function<void()> fn) {
  Step s{Step::kCheck};
  s.fn = std::move(fn);
  return Push(std::move(s));
}

// --- Delivery ------------------------------------------------------------------

void HeadlessHost::Deliver(Step& s, bool forInput) {
  // Any delivered step shows the script is still moving, so the runaway count starts again.
  idleWithoutStep_ = 0;
  switch (s.kind) {
    case Step::kKey:
      PcKeyPush(s.key);  // a full ring drops it, as the BIOS does
      break;
    case Step::kMouse:
      if (s.inCells) {
        if (s.buttonChange > 0) buttons_ = Word(buttons_ | s.buttonChange);
        // With left (1) and right (2) held the state is 3; releasing left carries -1, and 3 & ~1
        // leaves 2.
        if (s.buttonChange < 0) buttons_ = Word(buttons_ & ~(-s.buttonChange));
        PcMouseInputCell(s.x - 1, s.y - 1, buttons_);
      } else {
        buttons_ = s.buttons;
        PcMouseInput(s.x, s.y, buttons_);
      }
      break;
    case Step::kBytes:
      // Started once and kept, so later Send steps go on with the same pump and whatever it still
      // holds.
      if (!pumpStarted_) {
        pump_.Start(true, 0x7F, 0);
        pumpStarted_ = true;
      }
      // Cell and pixel steps change buttons_ without the pump knowing, so the state is handed over
      // before decoding and taken back after feeding.
      pump_.SetButtons(Byte(buttons_));
      pump_.Bytes(reinterpret_cast<const Byte*>(s.bytes.data()), s.bytes.size(),
                  [this] { return nowMs_; });
      pump_.EscapeTimeout();
      pump_.Feed(forInput);
      buttons_ = pump_.Buttons();
      break;
    case Step::kBreak:
      // The keyboard interrupt stores Ctrl-Break as key word 0 and raises
      // the break vector.
      PcKeyPush(keys::kCtrlBreak);
      PcKeyboardBreak();
      break;
    default:
      break;
  }
}

void HeadlessHost::Present() {
  ++presents;
  MeasureTerminal();
}

void HeadlessHost::MeasureTerminal() {
  if (!measureTerminalBytes) return;
  struct Measure {
    TerminalWriter writer;
    std::vector<Word> cells;
    std::string out;
  };
  // The writer outlives the call, so successive frames go through the same writer state.
  // measuredCaps is handed over only here and must be set before the first measured present. The
  // void pointer is cast back below, which is sound because nothing else is stored in it.
  if (!writer_) {
    auto m = std::make_shared<Measure>();
    InitTerminalWriter(m->writer, measuredCaps);
    writer_ = m;
  }
  Measure& m = *static_cast<Measure*>(writer_.get());
  TerminalFrame f;
  ComposePcFrame(m.cells, f);
  m.out.clear();
  RenderFrame(m.writer, f, m.out);
  terminalBytes += m.out.size();
}

void HeadlessHost::Idle(std::int64_t untilMs) {
  ++idleCalls;
  MeasureTerminal();
  // Pauses count as well as waits for input: the 1,000,001st Idle in a row without progress
  // throws.
  if (++idleWithoutStep_ > kRunawayIdles) throw ScriptExhausted{true};
  const bool forInput = untilMs < 0;
  // Comparing the amount waiting before and after Feed tells real progress from a call that gave
  // nothing out; only the former restarts the runaway count.
  const std::size_t sent = pump_.Waiting();
  if (sent > 0 && pump_.Feed(forInput)) {
    // What an earlier write sent goes first, as on a terminal.
    buttons_ = pump_.Buttons();
    if (pump_.Waiting() < sent) idleWithoutStep_ = 0;
    return;
  }
  bool announced = false;
  for (;;) {
    if (!script_.empty() && script_.front().kind == Step::kWait) {
      // A wait begins when Idle first finds it at the front, not when it was queued. Queued as
      // Wait(50) and met at time 100, it ends at 150: Idle(120) moves the clock to 120 and keeps
      // it pending, while Idle(200) stops at 150 and delivers the next input step.
      if (waitEnd_ < 0) waitEnd_ = nowMs_ + script_.front().ms;
      if (!forInput && untilMs < waitEnd_) {
        if (untilMs > nowMs_) nowMs_ = untilMs;
        return;
      }
      // The clock may already be past the end, for instance after SetNow; it is never turned back
      // here.
      if (waitEnd_ > nowMs_) nowMs_ = waitEnd_;
      waitEnd_ = -1;
      script_.pop_front();
      idleWithoutStep_ = 0;
      if (!forInput) {
        // The wait ended inside a pause: what the user types now is
        // type-ahead.
        if (!script_.empty() && script_.front().kind != Step::kWait &&
            script_.front().kind != Step::kCheck) {
          Step s = std::move(script_.front());
          script_.pop_front();
          Deliver(s, false);
        }
        return;
      }
      // A wait for input goes round again, so several waits in a row are all passed within one
      // call.
      continue;
    }
    if (!forInput) {
      if (untilMs > nowMs_) nowMs_ = untilMs;
      return;
    }
    if (PcKeyCount() > 0) {
      // Keys wait: the program reads them first. But a program that idles
      // again and again without taking them waits for something else (a
      // mouse button's release, say): then it is waiting for the script.
      if (PcKeyCount() != stallKeyCount_) {
        stallKeyCount_ = PcKeyCount();
        stalls_ = 0;
      }
      if (++stalls_ < 3) return;
    } else {
      stallKeyCount_ = 0;
      stalls_ = 0;
    }
    // The loop can pass several Check steps in one call; the flag keeps that a single wait for the
    // counter, onWait and the snapshots.
    if (!announced) {
      announced = true;
      ++waits;
      if (onWait) onWait(*this);
      if (recordSnapshots) snapshots.push_back(Snapshot());
    }
    if (!script_.empty() && script_.front().kind == Step::kCheck) {
      // The step is taken off the queue before it runs, so fn may queue further steps, and a check
      // that throws is not left at the front to run again.
      std::function<void()> fn = std::move(script_.front().fn);
      script_.pop_front();
      idleWithoutStep_ = 0;
      if (fn) fn();
      continue;
    }
    // Tested after the checks, so a script ending in Check still runs it before the run is ended.
    if (script_.empty()) throw ScriptExhausted{false};
    Step s = std::move(script_.front());
    script_.pop_front();
    Deliver(s, true);
    return;
  }
}

// --- Reading the screen ----------------------------------------------------------

ScreenSnapshot HeadlessHost::Snapshot() const {
  ScreenSnapshot snap;
  snap.columns = PcScreenColumns();
  snap.rows = PcScreenRows();
  snap.cells.resize(std::size_t(snap.columns) * snap.rows);
  for (int r = 0; r < snap.rows; ++r)
    for (int c = 0; c < snap.columns; ++c)
      snap.cells[std::size_t(r) * snap.columns + c] = PcVisibleCell(r, c);
  PcCursorState cur = PcCursor();
  snap.cursorVisible = cur.visible;
  // The emulated PC counts cursor and pointer cells from 0, the snapshot from 1.
  snap.cursorCol = cur.col + 1;
  snap.cursorRow = cur.row + 1;
  snap.cursorFirst = cur.first;
  snap.cursorLast = cur.last;
  int pc = 0, pr = 0;
  snap.pointerShown = PcPointerCell(pc, pr);
  snap.pointerCol = pc + 1;
  snap.pointerRow = pr + 1;
  snap.timeMs = nowMs_;
  return snap;
}

std::string HeadlessHost::Row(int n) const {
  if (n < 1 || n > PcScreenRows()) return "";
  std::string s;
  for (int c = 0; c < PcScreenColumns(); ++c)
    AppendCp437Utf8(Byte(PcVisibleCell(n - 1, c) & 0xFF), s);
  return s;
}

std::string HeadlessHost::RowBytes(int n) const {
  if (n < 1 || n > PcScreenRows()) return "";
  std::string s;
  for (int c = 0; c < PcScreenColumns(); ++c) s.push_back(char(PcVisibleCell(n - 1, c) & 0xFF));
  return s;
}

Byte HeadlessHost::CharAt(int col, int row) const {
  if (col < 1 || row < 1 || col > PcScreenColumns() || row > PcScreenRows()) return ' ';
  return Byte(PcVisibleCell(row - 1, col - 1) & 0xFF);
}

Byte HeadlessHost::AttrAt(int col, int row) const {
  if (col < 1 || row < 1 || col > PcScreenColumns() || row > PcScreenRows()) return 0x07;
  return Byte(PcVisibleCell(row - 1, col - 1) >> 8);
}

std::string HeadlessHost::ScreenText() const {
  std::string out;
  for (int r = 1; r <= PcScreenRows(); ++r) {
    std::string row = Row(r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // The break goes before each row but the first, and blank rows stay as empty lines, so line n
    // of the text is row n: 25 rows give 24 breaks.
    if (r > 1) out.push_back('\n');
    out += row;
  }
  return out;
}

int HeadlessHost::CursorCol() const { return PcCursor().col + 1; }
int HeadlessHost::CursorRow() const { return PcCursor().row + 1; }
bool HeadlessHost::CursorVisible() const { return PcCursor().visible; }
Byte HeadlessHost::CursorFirstLine() const { return PcCursor().first; }
Byte HeadlessHost::CursorLastLine() const { return PcCursor().last; }

// --- Running a program -------------------------------------------------------------

HeadlessRun RunHeadlessProgram(HeadlessHost& host, const std::function<int()>& program) {
  HeadlessRun run;
  // The earlier host and break vector are kept to be put back afterwards, so one run can be
  // started while another host is active.
  Host* previousHost = ActiveHost();
  PcInterruptRoutine previousBreak = PcGetDosBreakVector();
  SetActiveHost(&host);
  PcSetDosBreakVector(&ExitThroughBreak);
  try {
    run.exitCode = program();
    run.returned = true;
  } catch (const ScriptExhausted& e) {
    // exitCode keeps its 0 on this path, so a caller must look at the flags to tell it from a
    // program that returned 0.
    run.scriptExhausted = true;
    run.runaway = e.runaway;
  } catch (const HeadlessExit& e) {
    run.exited = true;
    run.exitCode = e.code;
  }
  PcSetDosBreakVector(previousBreak);
  SetActiveHost(previousHost);
  return run;
}

}  // namespace tdms
