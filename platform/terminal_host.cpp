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
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "platform/terminal_keys.h"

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

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE,
                                   SIGILL,  SIGABRT, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kHandledCount = int(sizeof kHandledSignals / sizeof kHandledSignals[0]);
struct sigaction gPreviousActions[kHandledCount];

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

void OnFatalSignal(int sig) {
  RestoreTty();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered as the handler returns: the signal takes its course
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

void ComposePcFrame(std::vector<Word>& cells, TerminalFrame& f) {
  const int cols = PcScreenColumns(), rows = PcScreenRows();
  cells.resize(std::size_t(cols) * rows);
  for (int r = 0; r < rows; ++r) {
    Word* to = cells.data() + std::size_t(r) * cols;
    if (const Word* row = PcVisibleRow(r)) {
      std::memcpy(to, row, std::size_t(cols) * sizeof(Word));
    } else {
      for (int c = 0; c < cols; ++c) to[c] = PcVisibleCell(r, c);
    }
  }
  int pc = 0, pr = 0;
  if (PcPointerCell(pc, pr) && pc >= 0 && pc < cols && pr >= 0 && pr < rows) {
    // The software pointer: shown, never written into video memory.
    const PcMouseState& m = PcMouse();
    Word& cell = cells[std::size_t(pr) * cols + pc];
    cell = Word((cell & m.screenMask) ^ m.cursorMask);
  }
  f.columns = cols;
  f.rows = rows;
  f.cells = cells.data();
  Byte mode = 0, columns = 0, page = 0;
  PcVideoReadMode(mode, columns, page);
  f.mono = (mode & 0x7F) == 7;
  PcCursorState cur = PcCursor();
  f.cursorVisible = cur.visible;
  f.cursorRow = cur.row;
  f.cursorCol = cur.col;
  f.cursorStyle = ClassifyCursor(cur.first, cur.last, PcCellScanLines());
}

TerminalHost::~TerminalHost() { Stop(); }

bool TerminalHost::Start(std::string& error) {
  if (started_) return true;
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

  TerminalCaps caps;
  caps.utf8 = LocaleIsUtf8();
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  caps.linuxConsole = term && std::strcmp(term, "linux") == 0;
  caps.trueColor = colorterm && (std::strcmp(colorterm, "truecolor") == 0 ||
                                 std::strcmp(colorterm, "24bit") == 0);
  InitTerminalWriter(writer_, caps);
  InitInputDecoder(decoder_, caps.utf8, Byte(gSavedMode.c_cc[VERASE]));
  escDelayMs_ = EscapeDelayMs();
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
  for (int i = 0; i < kHandledCount; ++i) {
    const int sig = kHandledSignals[i];
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnFatalSignal;
    if (sig == SIGINT) sa.sa_handler = OnBreakSignal;
    if (sig == SIGWINCH) sa.sa_handler = OnWinchSignal;
    if (sig == SIGCONT) sa.sa_handler = OnContSignal;
    if (sig == SIGTSTP) sa.sa_handler = OnStopSignal;
    if (sig == SIGINT || sig == SIGWINCH || sig == SIGCONT) sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, &gPreviousActions[i]);
  }
  TakeTty();
  started_ = true;
  ReadSize();
  InvalidateTerminal(writer_);
  presentedGeneration_ = ~std::uint64_t(0);
  bellsRung_ = PcBellCount();
  const PcMouseState& m = PcMouse();
  mouse_.buttons = Byte(m.buttons);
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
  for (int i = 0; i < kHandledCount; ++i) sigaction(kHandledSignals[i], &gPreviousActions[i], nullptr);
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
  if (gen != presentedGeneration_ || !writer_.frontValid) {
    presentedGeneration_ = gen;
    TerminalFrame f;
    ComposePcFrame(frame_, f);
    RenderFrame(writer_, f, out_);
  }
  Send(out_);
}

void TerminalHost::ForgetFrame() { InvalidateTerminal(writer_); }

void TerminalHost::Deliver(std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    // Plain motion only moves the pointer: a newer position replaces an
    // older one still waiting.
    if (e.kind == InputEvent::Mouse && e.mouse.kind == MouseReport::Motion && !backlog_.empty() &&
        backlog_.back().kind == InputEvent::Mouse &&
        backlog_.back().mouse.kind == MouseReport::Motion &&
        backlog_.back().mouse.button == e.mouse.button) {
      backlog_.back() = e;
      continue;
    }
    if (backlog_.size() < kBacklogLimit) backlog_.push_back(e);
  }
  events.clear();
}

bool TerminalHost::FeedBacklog() {
  // Keys go into the type-ahead ring as far as it has room, so a paste is
  // not cut at 15 keys. A mouse event waits until the keys before it have
  // been read, and only one is given per wait: the program polls the
  // driver's state, and a press and its release given together would look
  // like no click at all.
  bool fed = false;
  while (!backlog_.empty()) {
    const InputEvent& e = backlog_.front();
    if (e.kind == InputEvent::Key) {
      if (PcKeyCount() >= 15) break;
      PcKeyPush(e.key);
      backlog_.pop_front();
      fed = true;
      continue;
    }
    if (fed || PcKeyCount() > 0) break;
    TrackMouse(mouse_, e.mouse);
    PcMouseInputCell(e.mouse.col - 1, e.mouse.row - 1, mouse_.buttons);
    backlog_.pop_front();
    return true;
  }
  return fed || PcKeyCount() > 0;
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
  if (!backlog_.empty() && FeedBacklog()) return;
  for (;;) {
    events_.clear();
    if (HandleSignals()) return;  // the break key is input
    // The clock is read only when a deadline or an unfinished sequence needs
    // it: waiting for a key costs one poll and one read.
    const bool pending = DecodePending(decoder_);
    const std::int64_t now = untilMs >= 0 || pending ? NowMs() : 0;
    int timeout = -1;
    if (untilMs >= 0) {
      if (now >= untilMs) return;
      timeout = int(untilMs - now);
    }
    if (pending) {
      const std::int64_t left = pendingSinceMs_ + escDelayMs_ - now;
      if (left <= 0) {
        DecodeTimeout(decoder_, events_);
        pendingSinceMs_ = -1;
        Deliver(events_);
        if (FeedBacklog()) return;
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
        const bool wasPending = DecodePending(decoder_);
        DecodeBytes(decoder_, buf, std::size_t(n), events_);
        if (!DecodePending(decoder_))
          pendingSinceMs_ = -1;
        else if (!wasPending || !events_.empty())
          pendingSinceMs_ = NowMs();
        Deliver(events_);
        if (FeedBacklog()) return;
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
