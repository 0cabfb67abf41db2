#include "platform/terminal_host.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_keys.h"

// Built with a sanitizer (gcc says so for AddressSanitizer, clang for each).
#if defined(__SANITIZE_ADDRESS__)
#define TDMS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define TDMS_SANITIZED 1
#endif
#endif
#ifdef TDMS_SANITIZED
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace tdms {

namespace {

// State the signal handlers need: plain data, set up before any handler is
// installed, touched by handlers only through write() and tcsetattr().
int gTtyFd = -1;
struct termios gSavedMode;
struct termios gRawMode;
volatile sig_atomic_t gRawActive = 0;
char gEnterSeq[160];
std::size_t gEnterLen = 0;
char gLeaveSeq[160];
std::size_t gLeaveLen = 0;
int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gBreakFlag = 0;
volatile sig_atomic_t gWinchFlag = 0;
volatile sig_atomic_t gResumeFlag = 0;
bool gAtExitInstalled = false;

// Every signal whose default action ends the process: each gives the
// terminal back first. The real-time signals (SIGRTMIN..SIGRTMAX) end it
// too and are added when the handlers go in.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
    SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// Signals the host acts on without ending: the break key, a resize, a stop
// from outside and the resume after it.
constexpr int kOwnSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
// The actions found before the host, by signal number, to go on to and to
// put back; gHandled marks the signals whose action the host replaced.
struct sigaction gPreviousActions[NSIG];
bool gHandled[NSIG];

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd pfd = {fd, POLLOUT, 0};
        poll(&pfd, 1, 100);
        continue;
      }
      return;
    }
    p += k;
    n -= std::size_t(k);
  }
}

// Async-signal-safe.
void RestoreTty() {
  if (!gRawActive || gTtyFd < 0) return;
  gRawActive = 0;
  WriteAll(gTtyFd, gLeaveSeq, gLeaveLen);
  tcsetattr(gTtyFd, TCSAFLUSH, &gSavedMode);
}

// Async-signal-safe.
void TakeTty() {
  if (gTtyFd < 0) return;
  tcsetattr(gTtyFd, TCSAFLUSH, &gRawMode);
  if (!gRawActive) WriteAll(gTtyFd, gEnterSeq, gEnterLen);
  gRawActive = 1;
}

void Wake() {
  int saved = errno;
  if (gSignalPipe[1] >= 0) {
    char b = 1;
    ssize_t ignored = write(gSignalPipe[1], &b, 1);
    (void)ignored;
  }
  errno = saved;
}

bool IsFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

// The terminal is given back first, then the signal goes where it would
// have gone without us: to the action installed before (a sanitizer's
// report, a caller's handler), or its default course. Async-signal-safe.
void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;  // for a program that goes on
  RestoreTty();
  struct sigaction previous;
  std::memset(&previous, 0, sizeof previous);  // SIG_DFL
  if (sig > 0 && sig < NSIG && gHandled[sig]) previous = gPreviousActions[sig];
  const bool hasHandler = (previous.sa_flags & SA_SIGINFO) ? previous.sa_sigaction != nullptr
                                                           : (previous.sa_handler != SIG_DFL &&
                                                              previous.sa_handler != SIG_IGN);
  if (!hasHandler && (previous.sa_handler == SIG_DFL || IsFault(sig))) {
    signal(sig, SIG_DFL);
    raise(sig);  // delivered as the handler returns: the signal takes its course
    return;
  }
  if (hasHandler) {
    if (IsFault(sig)) {
      // A fault comes back when the handler returns: from then on it goes
      // straight to the earlier action.
      sigaction(sig, &previous, nullptr);
    }
    if (previous.sa_flags & SA_SIGINFO)
      previous.sa_sigaction(sig, info, context);
    else
      previous.sa_handler(sig);
    if (IsFault(sig)) return;
  }
  // The earlier handler let the program go on (or it was ignored): take the
  // terminal again and have the next wait redraw it.
  TakeTty();
  gResumeFlag = 1;
  Wake();
  errno = savedErrno;
}

void OnBreakSignal(int) {
  gBreakFlag = 1;
  Wake();
}

void OnWinchSignal(int) {
  gWinchFlag = 1;
  Wake();
}

void OnContSignal(int) {
  gResumeFlag = 1;
  Wake();
}

void OnStopSignal(int) {
  int saved = errno;
  RestoreTty();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  TakeTty();
  gResumeFlag = 1;
  Wake();
  errno = saved;
}

void RestoreAtExit() { RestoreTty(); }

// A sanitizer's report ends the process from inside the runtime, past the
// signal handlers and exit(): its death callback gives the terminal back.
void InstallSanitizerDeathHook() {
#ifdef TDMS_SANITIZED
  static bool installed = false;
  if (installed) return;
  installed = true;
  __sanitizer_set_death_callback(RestoreTty);
  // gcc links UBSan as a runtime of its own beside AddressSanitizer's, with
  // a death callback of its own; the name above reaches only the first.
  if (void* ubsan = dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
    using SetDeathCallback = void (*)(void (*)());
    if (auto set = reinterpret_cast<SetDeathCallback>(dlsym(ubsan, "__sanitizer_set_death_callback")))
      set(RestoreTty);
  }
#endif
}

void CopySeq(const std::string& s, char* dst, std::size_t cap, std::size_t& len) {
  len = s.size() < cap ? s.size() : cap;
  std::memcpy(dst, s.data(), len);
}

std::int64_t MonotonicNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Whether the user's locale speaks UTF-8. The program's own locale is put
// back afterwards: nothing else in it should change with the environment.
bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* cs = nl_langinfo(CODESET);
    utf8 = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace

void GiveTerminalBackNow() { RestoreTty(); }

TerminalHost::~TerminalHost() { Stop(); }

}  // namespace tdms

#if defined(__SANITIZE_ADDRESS__) || defined(TDMS_SANITIZED)
// AddressSanitizer calls this as it starts a report: the terminal is given
// back first, so that the report lands on the shell's screen and stays.
extern "C" void __asan_on_error() { tdms::GiveTerminalBackNow(); }
#endif

namespace tdms {

bool TerminalHost::Start(std::string& error) {
  if (started_) return true;
  if (std::string why = TerminalRefusal(std::getenv("TERM")); !why.empty()) {
    error = why;
    return false;
  }
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "no terminal to run on (/dev/tty cannot be opened)";
    return false;
  }
  return StartOnFd(fd, error);
}

bool TerminalHost::StartOnFd(int fd, std::string& error) {
  if (started_) {
    close(fd);
    return true;
  }
  if (tcgetattr(fd, &gSavedMode) != 0) {
    close(fd);
    error = "the controlling terminal cannot be set up";
    return false;
  }
  if (pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    close(fd);
    error = "no pipe for signals";
    return false;
  }
  fd_ = gTtyFd = fd;

  const TerminalCaps caps =
      TerminalCapsFor(std::getenv("TERM"), std::getenv("COLORTERM"), LocaleIsUtf8());
  InitTerminalWriter(writer_, caps);
  pump_.Start(caps.utf8, Byte(gSavedMode.c_cc[VERASE]), EscapeDelayFrom(std::getenv("TDMS_ESCDELAY")));
  startNs_ = MonotonicNs();

  // Raw mode: every byte as typed, no echo, no signals from keys (Ctrl-C,
  // Ctrl-Z, Ctrl-S and Ctrl-Q are the program's keys), no output mangling.
  gRawMode = gSavedMode;
  gRawMode.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  gRawMode.c_oflag &= ~tcflag_t(OPOST);
  gRawMode.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  gRawMode.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  gRawMode.c_cflag |= CS8;
  gRawMode.c_cc[VMIN] = 1;
  gRawMode.c_cc[VTIME] = 0;
  CopySeq(TerminalEnterSequence(caps), gEnterSeq, sizeof gEnterSeq, gEnterLen);
  CopySeq(TerminalLeaveSequence(caps), gLeaveSeq, sizeof gLeaveSeq, gLeaveLen);

  if (!gAtExitInstalled) {
    std::atexit(RestoreAtExit);
    gAtExitInstalled = true;
  }
  InstallSanitizerDeathHook();
  auto install = [](int sig, const struct sigaction& sa) {
    if (sig <= 0 || sig >= NSIG || gHandled[sig]) return;
    if (sigaction(sig, &sa, &gPreviousActions[sig]) == 0) gHandled[sig] = true;
  };
  for (int sig : kOwnSignals) {
    // A break or a stop ignored before (a job a script put in the
    // background) stays ignored; keys still do what they do.
    struct sigaction now;
    if ((sig == SIGINT || sig == SIGTSTP) && sigaction(sig, nullptr, &now) == 0 &&
        !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
      continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = sig == SIGINT     ? OnBreakSignal
                    : sig == SIGWINCH ? OnWinchSignal
                    : sig == SIGCONT  ? OnContSignal
                                      : OnStopSignal;
    if (sig != SIGTSTP) sa.sa_flags = SA_RESTART;
    install(sig, sa);
  }
  struct sigaction fatal;
  std::memset(&fatal, 0, sizeof fatal);
  sigemptyset(&fatal.sa_mask);
  fatal.sa_sigaction = OnFatalSignal;
  fatal.sa_flags = SA_SIGINFO;
  // One ignored already (nohup's SIGHUP, a shell's SIGPIPE) can end
  // nothing: it is left alone, and the terminal stays taken.
  auto installEnding = [&install, &fatal](int sig) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
      return;
    install(sig, fatal);
  };
  for (int sig : kEndingSignals) installEnding(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) installEnding(sig);
  TakeTty();
  started_ = true;
  ReadSize();
  InvalidateTerminal(writer_);
  presentedGeneration_ = ~std::uint64_t(0);
  bellsRung_ = PcBellCount();
  pump_.SetButtons(Byte(PcMouse().buttons));
  return true;
}

void TerminalHost::Stop() {
  if (!started_) return;
  started_ = false;
  if (gRawActive) {
    // Mouse reports already on their way would land in the shell: turn the
    // modes off, let the stragglers arrive and drop them.
    WriteAll(fd_, gLeaveSeq, gLeaveLen);
    std::int64_t end = MonotonicNs() + 50 * 1000000LL;
    for (;;) {
      std::int64_t left = (end - MonotonicNs()) / 1000000;
      if (left <= 0) break;
      struct pollfd pfd = {fd_, POLLIN, 0};
      if (poll(&pfd, 1, int(left)) <= 0) break;
      char junk[256];
      if (read(fd_, junk, sizeof junk) <= 0) break;
    }
    tcsetattr(fd_, TCSAFLUSH, &gSavedMode);
    gRawActive = 0;
  }
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!gHandled[sig]) continue;
    sigaction(sig, &gPreviousActions[sig], nullptr);
    gHandled[sig] = false;
  }
  close(gSignalPipe[0]);
  close(gSignalPipe[1]);
  gSignalPipe[0] = gSignalPipe[1] = -1;
  close(fd_);
  fd_ = gTtyFd = -1;
}

std::int64_t TerminalHost::NowMs() { return (MonotonicNs() - startNs_) / 1000000; }

void TerminalHost::ReadSize() {
  struct winsize ws;
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    SetTerminalSize(writer_, ws.ws_col, ws.ws_row);
}

void TerminalHost::Send(const std::string& bytes) {
  if (bytes.empty() || fd_ < 0) return;
  WriteAll(fd_, bytes.data(), bytes.size());
  bytesSent += bytes.size();
}

void TerminalHost::Present() {
  if (!started_ || !gRawActive) return;
  out_.clear();
  const std::uint32_t bells = PcBellCount();
  if (bells != bellsRung_) {
    bellsRung_ = bells;
    out_.push_back('\a');
  }
  const std::uint64_t gen = PcGeneration();
  // No pointer before the terminal reports a mouse: one drawn mid-screen
  // before the user touched a mouse looks like a fault.
  const bool pointer = pump_.MouseReported();
  if (gen != presentedGeneration_ || !writer_.frontValid || pointer != pointerPresented_) {
    presentedGeneration_ = gen;
    pointerPresented_ = pointer;
    TerminalFrame f;
    ComposePcFrame(frame_, f, pointer);
    FitFrameToTerminal(f, needColumns_, needRows_, writer_.termColumns, writer_.termRows, fitted_);
    RenderFrame(writer_, f, out_);
  }
  Send(out_);
  if (writer_.tooSmall != pump_.Hidden()) {
    pump_.SetHidden(writer_.tooSmall);
    if (!writer_.tooSmall) {
      SetTooSmallNote(writer_, "");
      // Buttons released while hidden are released for the program too.
      const PcMouseState& m = PcMouse();
      if (Byte(m.buttons) != pump_.Buttons()) PcMouseInput(m.x, m.y, pump_.Buttons());
    }
  }
}

bool TerminalHost::Leave() {
  const int keysBefore = PcKeyCount();
  std::string why = leaveHook ? leaveHook() : std::string();
  if (why.empty()) {
    Stop();
    std::exit(leaveExitCode);
  }
  SetTooSmallNote(writer_, why);
  Present();
  return PcKeyCount() > keysBefore;
}

void TerminalHost::SetNeededSize(int columns, int rows) {
  if (columns == needColumns_ && rows == needRows_) return;
  needColumns_ = columns;
  needRows_ = rows;
  InvalidateTerminal(writer_);
  writer_.tooSmall = false;
}

void TerminalHost::ForgetFrame() {
  InvalidateTerminal(writer_);
  ForgetPcFrame(frame_);
}

bool TerminalHost::HandleSignals() {
  if (gResumeFlag) {
    gResumeFlag = 0;
    TakeTty();  // the shell may have changed the modes while we were stopped
    ReadSize();
    InvalidateTerminal(writer_);
    Present();
  }
  if (gWinchFlag) {
    gWinchFlag = 0;
    ReadSize();
    Present();
  }
  if (gBreakFlag) {
    gBreakFlag = 0;
    // What the PC's keyboard interrupt does on Ctrl-Break: key word 0 into
    // the ring, then the break vector.
    PcKeyPush(keys::kCtrlBreak);
    PcKeyboardBreak();
    return true;
  }
  return false;
}

void TerminalHost::Idle(std::int64_t untilMs) {
  if (!started_) return;
  Present();
  const bool forInput = untilMs < 0;
  // While the screen is hidden nothing is given to the program.
  if (!pump_.Hidden() && pump_.Feed(forInput)) return;
  // Nothing to give: sleep until the terminal sends more, a signal, the
  // deadline or the end of the Esc timeout.
  for (;;) {
    const bool wasHidden = pump_.Hidden();
    if (HandleSignals()) return;  // the break key is input
    if (pump_.TakeLeaveWish() && Leave() && forInput) return;
    if (!pump_.Hidden()) {
      if (pump_.Feed(forInput)) return;
      // The screen is back: the program looks again at what it waits for.
      if (wasHidden && forInput) return;
    }
    // The clock is read only when a deadline or an unfinished sequence needs
    // it: waiting for a key costs one poll and one read.
    const bool pending = pump_.EscapePending();
    const std::int64_t now = untilMs >= 0 || pending ? NowMs() : 0;
    int timeout = -1;
    if (untilMs >= 0) {
      if (now >= untilMs) return;
      timeout = int(untilMs - now);
    }
    if (pending) {
      const std::int64_t left = pump_.EscapeLeftMs(now);
      if (left <= 0) {
        pump_.EscapeTimeout();
        continue;
      }
      if (timeout < 0 || left < timeout) timeout = int(left);
    }
    struct pollfd pfds[2] = {{fd_, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
    int r = poll(pfds, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (pfds[1].revents & POLLIN) {
      char junk[64];
      while (read(gSignalPipe[0], junk, sizeof junk) > 0) {
      }
    }
    if (pfds[0].revents & POLLIN) {
      Byte buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        pump_.Bytes(buf, std::size_t(n), [this] { return NowMs(); });
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      pfds[0].revents |= POLLHUP;
    }
    if (pfds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // The terminal is gone: nothing more can arrive. End as a hang-up.
      RestoreTty();
      signal(SIGHUP, SIG_DFL);
      raise(SIGHUP);
      return;
    }
  }
}

}  // namespace tdms
