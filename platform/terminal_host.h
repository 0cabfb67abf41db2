// Terminal host: the emulated PC on the controlling terminal. It owns the
// terminal for the run (raw mode, alternate screen, mouse reports), presents
// video memory through the output writer, and turns what the terminal sends
// into key words and mouse events through the input decoder. Waiting is a
// poll() on the terminal and a signal pipe: no processor time while idle.
//
// The terminal is given back on every way out: Stop(), exit(), a
// sanitizer's report, and every signal whose default action ends the
// process (SIGHUP, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE,
// SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
// SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS and the real-time
// signals). On those signals it is restored first, then the signal goes on
// to the action installed before the host (a sanitizer's report, a caller's
// handler) or takes its default course, so the process ends by that signal;
// one that was ignored before the host is left ignored (the terminal stays
// taken); a handler that lets the program go on has the terminal taken
// again. SIGTSTP from outside gives the terminal back, stops, and takes it
// again on SIGCONT. SIGINT is the PC's break key; the keyboard's own Ctrl-C
// is an ordinary key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/input_pump.h"
#include "platform/pc_frame.h"
#include "platform/terminal_caps.h"  // TerminalRefusal
#include "platform/terminal_output.h"

namespace tdms {

// Gives the terminal back at once, as the signal handlers do (its own
// modes, the normal screen, mouse reports off, the cursor shown), when a
// host holds it; the host stays started, and Stop() later finishes. For a
// program's last words before it ends. Async-signal-safe.
void GiveTerminalBackNow();

class TerminalHost : public Host {
 public:
  TerminalHost() = default;
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Takes over the controlling terminal. False (with a message in error)
  // when there is none, it cannot be set up, or TERM names one that cannot
  // move the cursor; nothing is changed then.
  bool Start(std::string& error);
  // The same on a terminal already open (tests use a pseudo-terminal); the
  // host owns fd from then on.
  bool StartOnFd(int fd, std::string& error);
  // Gives the terminal back as it was. Safe to call twice.
  void Stop();

  void Idle(std::int64_t untilMs) override;
  std::int64_t NowMs() override;
  void Present() override;
  void ForgetFrame() override;

  const TerminalCaps& Caps() const { return writer_.caps; }

  // A terminal smaller than the screen shows a message instead; what is
  // typed meanwhile is dropped, and waits for input go on until the screen
  // is shown again. Ctrl-Q there asks leaveHook whether the program may end
  // now: an empty answer (or no hook) gives the terminal back and exits
  // with leaveExitCode; any other answer is shown below the message and
  // the program goes on. A hook that puts keys into the type-ahead ring has
  // them read at once (to put a question up for when the screen is back).
  std::function<std::string()> leaveHook;
  int leaveExitCode = 0;
  // The screen is hidden behind the size message.
  bool Hidden() const { return pump_.Hidden(); }
  // Bytes written to the terminal so far (for measurements).
  std::uint64_t bytesSent = 0;
  // The program draws only the top left columns x rows of the screen: a
  // terminal that large will do (0, 0: the whole screen).
  void SetNeededSize(int columns, int rows);

 private:
  bool HandleSignals();  // true when it delivered the break key
  bool Leave();          // Ctrl-Q while hidden; true when keys were put in the ring
  void ReadSize();
  void Send(const std::string& bytes);

  bool started_ = false;
  int fd_ = -1;
  TerminalWriter writer_;
  InputPump pump_;
  PcFrameComposer frame_;
  std::string out_;
  int needColumns_ = 0, needRows_ = 0;
  std::vector<Word> fitted_;  // the frame cut to the terminal's width
  std::uint64_t presentedGeneration_ = ~std::uint64_t(0);
  std::uint32_t bellsRung_ = 0;
  bool pointerPresented_ = false;
  std::int64_t startNs_ = 0;
};

}  // namespace tdms
