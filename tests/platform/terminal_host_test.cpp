#include "platform/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/pc_frame.h"

namespace tdms {
namespace {

// The terminal host on a pseudo-terminal: the test plays the terminal on
// the master side.
class TerminalHostOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host follows the user's locale; these checks expect UTF-8 glyphs.
    setenv("LC_ALL", "C.UTF-8", 1);
    PcPowerOn();
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    SetSize(80, 25);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    int fd = dup(slave);
    std::string error;
    ASSERT_TRUE(host.StartOnFd(fd, error)) << error;
    SetActiveHost(&host);
    Read(100);
  }
  void TearDown() override {
    SetActiveHost(nullptr);
    host.Stop();
    close(slave);
    close(master);
  }
  void SetSize(int cols, int rows) {
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &ws);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What the host sent, until quiet for ms.
  std::string Read(int ms) {
    std::string got;
    for (;;) {
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return got;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return got;
      got.append(buf, std::size_t(n));
    }
  }
  // Idles (with a deadline, so a fault cannot hang the test) until n keys
  // are in the ring or the deadline passes; returns the keys read.
  std::vector<Word> Keys(std::size_t n) {
    std::vector<Word> keys;
    const std::int64_t until = host.NowMs() + 3000;
    while (keys.size() < n && host.NowMs() < until) {
      host.Idle(until);
      while (PcKeyWaiting()) keys.push_back(PcKeyRead());
    }
    return keys;
  }

  TerminalHost host;
  int master = -1, slave = -1;
  struct termios before;
};

TEST_F(TerminalHostOnPty, TakesTheTerminalAndGivesItBack) {
  struct termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  host.Stop();
  std::string leave = Read(100);
  EXPECT_NE(leave.find("\x1b[?1003l"), std::string::npos);
  EXPECT_NE(leave.find("\x1b[?1049l"), std::string::npos);
  struct termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

TEST_F(TerminalHostOnPty, PresentsOnlyWhatChanged) {
  host.Present();
  std::string first = Read(50);
  // The whole screen once: a blank screen is one clear under its background.
  EXPECT_NE(first.find("\x1b[0;40m\x1b[H\x1b[2J"), std::string::npos);
  host.Present();
  EXPECT_EQ(Read(50), "");  // nothing changed, nothing sent
  PcWriteCell(kColorSeg, 5 * 80 + 10, 0x4EC9);
  host.Present();
  std::string one = Read(50);
  EXPECT_NE(one.find("\xe2\x95\x94"), std::string::npos);  // the box corner
  EXPECT_LT(one.size(), 40u);
}

TEST_F(TerminalHostOnPty, KeysSplitAcrossReadsAndALoneEsc) {
  Type("\x1b[");
  Read(40);  // longer than the Esc timeout, while the host is not idling
  Type("A");
  EXPECT_EQ(Keys(1), std::vector<Word>{0x4800});
  Type("\x1b");
  const std::int64_t start = host.NowMs();
  EXPECT_EQ(Keys(1), std::vector<Word>{0x011B});
  EXPECT_LT(host.NowMs() - start, 1000);  // well before the idle's deadline
  Type("\x1bx");
  EXPECT_EQ(Keys(1), std::vector<Word>{0x2D00});
}

TEST_F(TerminalHostOnPty, TheBellRings) {
  host.Present();
  Read(50);
  PcVideoTeletype(7);
  host.Present();
  EXPECT_EQ(Read(50), "\a");
}

TEST_F(TerminalHostOnPty, DeadlineWithoutInput) {
  const std::int64_t until = host.NowMs() + 30;
  host.Idle(until);
  EXPECT_GE(host.NowMs(), until);
  EXPECT_FALSE(PcKeyWaiting());
}

TEST_F(TerminalHostOnPty, APasteLongerThanTheRingArrivesWhole) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  Type(text);
  std::vector<Word> keys = Keys(text.size());
  ASSERT_EQ(keys.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(Byte(keys[i]), Byte(text[i])) << i;
}

std::vector<Word> gEvents;
// Button conditions and state of each event (the moved bit left out).
void Record(Word conditions, Word buttons, int, int) {
  gEvents.push_back(Word((conditions & 0x7E) << 8 | buttons));
}

TEST_F(TerminalHostOnPty, PressAndReleaseInOneReadAreTwoEvents) {
  gEvents.clear();
  PcMouseSetHandler(0x7F, &Record);
  Type("\x1b[<0;1;1M\x1b[<0;1;1m");
  Read(20);  // both reports wait in the terminal, to be read at once
  const std::int64_t until = host.NowMs() + 2000;
  // The program polls the driver between waits: it must see the button
  // held after one wait, and released after the next.
  host.Idle(until);
  EXPECT_EQ(PcMouse().buttons, 1);
  host.Idle(until);
  EXPECT_EQ(PcMouse().buttons, 0);
  EXPECT_EQ(gEvents, (std::vector<Word>{0x0201, 0x0400}));
}

bool gBroke = false;
void NoteBreak() { gBroke = true; }

TEST_F(TerminalHostOnPty, SigintIsTheBreakKey) {
  gBroke = false;
  PcSetBreakVector(&NoteBreak);
  raise(SIGINT);
  EXPECT_EQ(Keys(1), std::vector<Word>{0x0000});
  EXPECT_TRUE(gBroke);
}

// A program started with SIGINT or SIGTSTP ignored (a job a script put in
// the background) keeps them ignored on its screen too.
TEST(TerminalHostIgnored, AnIgnoredBreakOrStopStaysIgnored) {
  setenv("LC_ALL", "C.UTF-8", 1);
  PcPowerOn();
  struct sigaction ignore {}, oldInt{}, oldStop{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGTSTP, &ignore, &oldStop);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  {
    TerminalHost host;
    std::string error;
    ASSERT_TRUE(host.StartOnFd(dup(slave), error)) << error;
    SetActiveHost(&host);
    gBroke = false;
    PcSetBreakVector(&NoteBreak);
    for (int sig : {SIGINT, SIGTSTP}) {
      struct sigaction now {};
      sigaction(sig, nullptr, &now);
      EXPECT_EQ(now.sa_handler, SIG_IGN) << "signal " << sig;
    }
    raise(SIGINT);
    raise(SIGTSTP);  // would stop the test if it were taken
    host.Idle(host.NowMs() + 100);
    EXPECT_FALSE(PcKeyWaiting());
    EXPECT_FALSE(gBroke);
    SetActiveHost(nullptr);
    host.Stop();
  }
  close(slave);
  close(master);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTSTP, &oldStop, nullptr);
}

TEST_F(TerminalHostOnPty, ResizeToTooSmallAndBack) {
  host.Present();
  Read(50);
  SetSize(60, 20);
  raise(SIGWINCH);
  host.Idle(host.NowMs() + 20);
  EXPECT_NE(Read(50).find("Terminal too small: needs 80x25, has 60x20"), std::string::npos);
  SetSize(90, 30);
  raise(SIGWINCH);
  host.Idle(host.NowMs() + 20);
  // A full redraw: cleared, and the frame's rows filled on the larger terminal.
  const std::string redraw = Read(50);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find("\x1b[80X"), std::string::npos);
}

TEST_F(TerminalHostOnPty, KeysTypedWhileTooSmallAreDroppedForGood) {
  host.Present();
  Read(50);
  SetSize(80, 24);
  raise(SIGWINCH);
  host.Idle(host.NowMs() + 20);
  ASSERT_TRUE(host.Hidden());
  EXPECT_NE(Read(50).find("press Ctrl-Q to leave"), std::string::npos);
  Type("abc\x1b[B");
  for (int i = 0; i < 5; ++i) host.Idle(host.NowMs() + 20);
  EXPECT_EQ(PcKeyCount(), 0);
  SetSize(80, 25);
  raise(SIGWINCH);
  host.Idle(host.NowMs() + 50);
  EXPECT_FALSE(host.Hidden());
  EXPECT_EQ(PcKeyCount(), 0);  // not even now that the screen is back
  Type("d");
  EXPECT_EQ(Keys(1), std::vector<Word>{0x2064});
}

TEST_F(TerminalHostOnPty, LeavingFromTheMessageAsksTheProgramFirst) {
  int asked = 0;
  host.leaveHook = [&] {
    ++asked;
    PcKeyPush(0x1011);  // the program types its own Quit
    return std::string("Unsaved: enlarge the window.");
  };
  host.Present();
  Read(50);
  SetSize(40, 24);
  raise(SIGWINCH);
  host.Idle(host.NowMs() + 20);
  Read(50);
  Type("x\x11");
  const std::int64_t until = host.NowMs() + 300;
  while (asked == 0 && host.NowMs() < until) host.Idle(until);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(Read(50).find("Unsaved: enlarge the"), std::string::npos);
  EXPECT_TRUE(host.Hidden());
  // Only the program's own key waits; the typed x is gone.
  ASSERT_EQ(PcKeyCount(), 1);
  EXPECT_EQ(PcKeyRead(), 0x1011);
}

TEST_F(TerminalHostOnPty, LeavingFromTheMessageEndsWhenNothingIsLost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host.leaveExitCode = 7;
        host.leaveHook = [] { return std::string(); };
        SetSize(80, 24);
        raise(SIGWINCH);
        host.Idle(host.NowMs() + 20);
        Type("\x11");
        host.Idle(host.NowMs() + 2000);
        std::exit(99);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST_F(TerminalHostOnPty, ThePointerWaitsForTheFirstMouseReport) {
  PcWriteCell(kColorSeg, 12 * 80 + 40, 0x1741);
  PcMouseTextPointer(0x00FF, 0x4F00);
  PcMouseSetPos(40 * 8, 12 * 8);
  PcMouseShow();
  host.Present();
  std::string before = Read(50);
  EXPECT_EQ(before.find("\x1b[97;41m"), std::string::npos) << "pointer shown before any report";
  host.Present();
  EXPECT_EQ(Read(50), "");
  Type("\x1b[<35;41;13M");  // plain motion onto the same cell
  host.Idle(host.NowMs() + 100);
  host.Present();
  const std::string shown = Read(50);
  EXPECT_NE(shown.find("A"), std::string::npos) << shown;
  EXPECT_NE(shown.find("41m"), std::string::npos) << shown;  // red under the pointer
  Type("\x1b[<35;1;1M");  // from now on it follows the mouse
  host.Idle(host.NowMs() + 100);
  host.Present();
  EXPECT_NE(Read(50).find("A"), std::string::npos);  // the cell it left is drawn again
}

// A compiled terminfo entry (legacy format) with 11 string capabilities,
// the last of them cup when cup is true.
void WriteEntry(const std::string& path, bool cup) {
  std::string d;
  auto le16 = [&](int v) {
    d.push_back(char(v & 0xFF));
    d.push_back(char((v >> 8) & 0xFF));
  };
  const std::string names = "faketerm|a test terminal";
  const std::string table = "\x1b[%i%p1%d;%p2%dH";
  le16(0432);
  le16(int(names.size()) + 1);
  le16(0);
  le16(0);
  le16(11);
  le16(int(table.size()) + 1);
  d += names;
  d.push_back('\0');
  if (d.size() % 2) d.push_back('\0');
  for (int i = 0; i < 10; ++i) le16(-1 & 0xFFFF);
  le16(cup ? 0 : 0xFFFF);
  d += table;
  d.push_back('\0');
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(d.data(), 1, d.size(), f);
  std::fclose(f);
}

TEST(TerminalRefusal, TerminalsThatCannotMoveTheCursorAreRefused) {
  char dir[] = "/tmp/tdms-terminfo-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string sub = std::string(dir) + "/f";
  mkdir(sub.c_str(), 0700);
  WriteEntry(sub + "/fakecup", true);
  WriteEntry(sub + "/fakenocup", false);
  const char* old = std::getenv("TERMINFO");
  const std::string saved = old ? old : "";
  setenv("TERMINFO", dir, 1);
  struct Case {
    const char* term;
    bool refused;
  };
  const Case cases[] = {
      {nullptr, false},  {"", false},          {"dumb", true},
      {"fakenocup", true}, {"fakecup", false}, {"xterm-256color", false},
      {"no-such-terminal-anywhere", false},  // unknown here: taken as an xterm
  };
  for (const Case& c : cases) {
    const std::string why = TerminalRefusal(c.term);
    EXPECT_EQ(!why.empty(), c.refused) << (c.term ? c.term : "(unset)") << ": " << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
  EXPECT_NE(TerminalRefusal("dumb").find("TERM=dumb"), std::string::npos);
  if (old) setenv("TERMINFO", saved.c_str(), 1); else unsetenv("TERMINFO");
  unlink((sub + "/fakecup").c_str());
  unlink((sub + "/fakenocup").c_str());
  rmdir(sub.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace tdms

namespace tdms {
namespace {

TEST(ComposePcFrame, PointerIsAppliedToTheFrameNotToVideoMemory) {
  PcPowerOn();
  PcWriteCell(kColorSeg, 12 * 80 + 40, 0x1741);
  PcMouseTextPointer(0x00FF, 0x4F00);
  PcMouseSetPos(40 * 8, 12 * 8);
  std::vector<Word> cells;
  TerminalFrame f;
  ComposePcFrame(cells, f);
  EXPECT_EQ(cells[12 * 80 + 40], 0x1741);  // hidden pointer: nothing shown
  PcMouseShow();
  ComposePcFrame(cells, f);
  EXPECT_EQ(cells[12 * 80 + 40], 0x4F41);  // the character stays, the attribute is 4Fh
  EXPECT_EQ(PcVisibleCell(12, 40), 0x1741);
  PcMouseTextPointer(0x0000, 0x0F04);      // the monochrome diamond
  ComposePcFrame(cells, f);
  EXPECT_EQ(cells[12 * 80 + 40], 0x0F04);
}

TEST(ComposePcFrame, CursorAndAdapter) {
  struct Case {
    PcMachine machine;
    Byte rows, first, last;
    CursorStyle style;
    bool mono;
  };
  const Case cases[] = {
      {PcMachine::kVga, 25, 6, 7, CursorStyle::Thin, false},
      {PcMachine::kVga, 25, 5, 7, CursorStyle::Thick, false},
      {PcMachine::kVga, 50, 5, 7, CursorStyle::Thin, false},
      {PcMachine::kVga, 50, 3, 7, CursorStyle::Thick, false},
      {PcMachine::kMda, 25, 11, 12, CursorStyle::Thin, true},
      {PcMachine::kMda, 25, 0, 12, CursorStyle::Full, true},
      {PcMachine::kVga, 25, 0x20, 0, CursorStyle::Hidden, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.first) * 100 + c.last);
    PcPowerOn(c.machine, c.rows);
    PcVideoSetCursorShape(c.first, c.last);
    PcVideoSetCursorPos(0, 3, 7);
    std::vector<Word> cells;
    TerminalFrame f;
    ComposePcFrame(cells, f);
    EXPECT_EQ(f.rows, c.rows);
    EXPECT_EQ(f.mono, c.mono);
    EXPECT_EQ(f.cursorRow, 3);
    EXPECT_EQ(f.cursorCol, 7);
    if (c.style == CursorStyle::Hidden) {
      EXPECT_FALSE(f.cursorVisible);
    } else {
      EXPECT_EQ(f.cursorStyle, c.style);
    }
  }
}

}  // namespace
}  // namespace tdms

namespace tdms {
namespace {

// Fatal signals, each in a child process on a pseudo-terminal of its own:
// the terminal is given back first, then the action installed before the
// host runs (or the default one, or none when it was ignored).
int gChildTty = -1;
int gChildReport = -1;

void Report(const char* what) {
  struct termios t;
  const bool cooked = tcgetattr(gChildTty, &t) == 0 && (t.c_lflag & ICANON);
  std::string line = std::string(what) + (cooked ? " cooked" : " raw");
  ssize_t ignored = write(gChildReport, line.data(), line.size());
  (void)ignored;
}
void PlainHandler(int) {
  Report("plain");
  _exit(40);
}
void InfoHandler(int sig, siginfo_t* info, void*) {
  Report(info && info->si_signo == sig ? "info" : "info without its record");
  _exit(41);
}

enum class Before { Default, Ignored, Plain, Info };

struct SignalCase {
  int sig;
  Before before;
  const char* report;  // what the child wrote
  int exitCode;        // -1: killed by the signal
};

TEST(TerminalHostSignals, RestoreThenChainToTheActionBefore) {
  std::vector<SignalCase> cases = {
      {SIGTERM, Before::Plain, "plain cooked", 40},
      {SIGHUP, Before::Plain, "plain cooked", 40},
      {SIGSEGV, Before::Info, "info cooked", 41},
      {SIGFPE, Before::Info, "info cooked", 41},
      {SIGUSR1, Before::Plain, "plain cooked", 40},
      {SIGALRM, Before::Info, "info cooked", 41},
      {SIGPIPE, Before::Ignored, "went on raw", 0},
      {SIGUSR2, Before::Ignored, "went on raw", 0},
  };
  // Every signal whose default ends the process ends it still, by itself,
  // once the terminal is back.
  for (int sig : {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,   SIGSTKFLT,
                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS})
    cases.push_back({sig, Before::Default, "", -1});
  cases.push_back({SIGRTMIN, Before::Default, "", -1});
  cases.push_back({SIGRTMIN + 3, Before::Default, "", -1});
  cases.push_back({SIGRTMAX, Before::Default, "", -1});
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.sig << ", action before " << int(c.before));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(report[0]);
      gChildReport = report[1];
      gChildTty = slave;
      setenv("LC_ALL", "C.UTF-8", 1);
      struct sigaction sa;
      std::memset(&sa, 0, sizeof sa);
      sigemptyset(&sa.sa_mask);
      if (c.before == Before::Default) sa.sa_handler = SIG_DFL;
      if (c.before == Before::Ignored) sa.sa_handler = SIG_IGN;
      if (c.before == Before::Plain) sa.sa_handler = PlainHandler;
      if (c.before == Before::Info) {
        sa.sa_sigaction = InfoHandler;
        sa.sa_flags = SA_SIGINFO;
      }
      sigaction(c.sig, &sa, nullptr);
      PcPowerOn();
      TerminalHost host;
      std::string error;
      if (!host.StartOnFd(dup(slave), error)) _exit(3);
      raise(c.sig);
      // Still here: the signal was ignored, and the host has the terminal.
      Report("went on");
      host.Stop();
      _exit(0);
    }
    close(report[1]);
    // Play the terminal until the child is gone, keeping what it sent.
    std::string sent, said;
    int status = 0;
    int reportFd = report[0];
    bool ended = false;
    for (int waits = 0; waits < 500 && !ended; ++waits) {
      struct pollfd p[2] = {{master, POLLIN, 0}, {reportFd, POLLIN, 0}};
      poll(p, 2, 10);
      char buf[4096];
      if (p[0].revents & POLLIN) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) sent.append(buf, std::size_t(n));
      }
      if (p[1].revents & (POLLIN | POLLHUP)) {
        ssize_t n = read(reportFd, buf, sizeof buf);
        if (n > 0)
          said.append(buf, std::size_t(n));
        else
          reportFd = -1;  // the child's end is closed: stop watching it
      }
      ended = waitpid(pid, &status, reportFd < 0 ? 0 : WNOHANG) == pid;
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the child did not end";
    }
    for (;;) {  // what the terminal still holds
      struct pollfd p = {master, POLLIN, 0};
      char buf[4096];
      ssize_t n = poll(&p, 1, 0) > 0 ? read(master, buf, sizeof buf) : 0;
      if (n <= 0) break;
      sent.append(buf, std::size_t(n));
    }
    EXPECT_EQ(said, c.report);
    if (c.exitCode < 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
    }
    EXPECT_NE(sent.find("\x1b[?1049l"), std::string::npos) << "the alternate screen was not left";
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(report[0]);
    close(slave);
    close(master);
  }
}

void ReturningHandler(int) {}

// A handler of the program's that returns lets the program go on where
// the signal met it: errno is as it was there, even when giving the
// terminal back and taking it again failed (the terminal hung up).
TEST(TerminalHostSignals, AHandlerThatReturnsFindsErrnoAsItWas) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(2);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) _exit(2);
    setenv("LC_ALL", "C.UTF-8", 1);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = ReturningHandler;
    sigaction(SIGUSR1, &sa, nullptr);
    PcPowerOn();
    TerminalHost host;
    std::string error;
    if (!host.StartOnFd(dup(slave), error)) _exit(3);
    close(master);  // writes to the terminal fail from here on
    errno = EDOM;
    raise(SIGUSR1);
    const int after = errno;
    _exit(after == EDOM ? 0 : 10);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace tdms
