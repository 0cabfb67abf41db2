// The hand-off between the input pump and the readers of keys and clicks,
// for orders of keys and mouse reports a terminal really sends: on the
// headless host, and on the terminal host on a pseudo-terminal in a child
// process whose processor time is sampled while it waits.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input_pump_harness.h"
#include "platform/headless_host.h"
#include "platform/terminal_host.h"

namespace tdms {
namespace {

constexpr Word kCtrlQ = 0x1011;

std::string Press(int b, int col, int row) {
  return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col) + ";" + std::to_string(row) + "M";
}
std::string Release(int b, int col, int row) {
  return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col) + ";" + std::to_string(row) + "m";
}
std::string Drag(int col, int row) { return Press(32, col, row); }

std::string Letters(int n, char from = 'a') {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(char(from + i % 26));
  return s;
}
std::vector<Word> KeysOf(const std::string& s) {
  std::vector<Word> w;
  for (char c : s) w.push_back(keys::OfChar(Byte(c)));
  return w;
}
std::vector<Word> operator+(std::vector<Word> a, const std::vector<Word>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr Word kX = 0x2D78;

struct Interleaving {
  const char* what;
  std::vector<std::string> writes;  // the terminal's writes, in order
  std::vector<Word> reads;          // what NextKeyOrClick gives, in order
  int clickCol, clickRow;           // where the last click ended
};

const std::vector<Interleaving>& Cases() {
  static const std::vector<Interleaving> cases = {
      {"press, key, release", {Press(0, 10, 7), "x", Release(0, 10, 7)}, {MouseLeftKey, kX}, 10, 7},
      {"key, press, release", {"x", Press(0, 10, 7), Release(0, 10, 7)}, {kX, MouseLeftKey}, 10, 7},
      {"press, release, key", {Press(0, 10, 7), Release(0, 10, 7), "x"}, {MouseLeftKey, kX}, 10, 7},
      {"chord with a key inside: left, x, right, left up, right up",
       {Press(0, 5, 5), "x", Press(2, 5, 5), Release(0, 5, 5), Release(2, 5, 5)},
       {MouseBothKey, kX}, 5, 5},
      {"chord with keys between every report",
       {Press(2, 3, 4), "a", Press(1, 3, 4), "b", Release(2, 3, 4), "c", Release(1, 3, 4)},
       {0xEA00, 0x1E61, 0x3062, 0x2E63}, 3, 4},
      {"motion and a drag between press and release",
       {Drag(40, 10), Press(0, 41, 11), Drag(42, 11), "x", Drag(43, 12), Release(0, 43, 12)},
       {MouseLeftKey, kX}, 43, 12},
      {"a paste of 40 keys around a click",
       {Letters(20) + Press(0, 9, 9) + Release(0, 9, 9) + Letters(20, 'k')},
       KeysOf(Letters(20)) + std::vector<Word>{MouseLeftKey} + KeysOf(Letters(20, 'k')), 9, 9},
      {"a paste of 40 keys inside a click",
       {Press(0, 9, 9) + Letters(40) + Release(0, 12, 9)},
       std::vector<Word>{MouseLeftKey} + KeysOf(Letters(40)), 12, 9},
      {"two clicks with keys between", {Press(0, 1, 1), "x", Release(0, 1, 1), "y", Press(2, 80, 25),
                                        "z", Release(2, 80, 25)},
       {MouseLeftKey, kX, 0x1579, MouseRightKey, 0x2C7A}, 80, 25},
  };
  return cases;
}

// The program: keys and clicks until ^Q, each with the click's cell.
struct Read {
  Word w;
  int col, row;
};
std::vector<Read> ReadUntilCtrlQ(const std::function<void(const Read&)>& each = {}) {
  std::vector<Read> got;
  for (;;) {
    const Word w = NextKeyOrClick();
    got.push_back({w, ClickCol, ClickRow});
    if (each) each(got.back());
    if (w == kCtrlQ || got.size() > 200) return got;
  }
}

void ExpectReads(const Interleaving& c, const std::vector<Read>& got) {
  std::vector<Word> words;
  for (const Read& r : got) words.push_back(r.w);
  EXPECT_EQ(words, c.reads + std::vector<Word>{kCtrlQ});
  EXPECT_EQ(ClickCol, c.clickCol);
  EXPECT_EQ(ClickRow, c.clickRow);
}

TEST(InputHandoff, HeadlessHostDeliversTheKeyAndTheClick) {
  for (bool oneWrite : {false, true}) {
    for (const Interleaving& c : Cases()) {
      SCOPED_TRACE(std::string(c.what) + (oneWrite ? ", in one write" : ", write by write"));
      pumptest::StartMachine();
      HeadlessHost host;
      std::string all;
      for (const std::string& w : c.writes) {
        all += w;
        if (!oneWrite) host.Send(w);
      }
      if (oneWrite) host.Send(all);
      const pumptest::Decoded decoded = pumptest::DecodeWrites({all});
      const std::size_t events = decoded.keys.size() + decoded.mouse.size();
      host.Send("\x11");
      std::vector<Read> got;
      HeadlessRun run = RunHeadless(host, [&] { got = ReadUntilCtrlQ(); });
      EXPECT_TRUE(run.returned);
      EXPECT_TRUE(host.ScriptEmpty());
      ExpectReads(c, got);
      // Every wait gave the program something: no wait was spent in vain
      // beyond the one per write that found nothing yet.
      EXPECT_LE(host.idleCalls, std::int64_t(events + c.writes.size() + 2));
    }
  }
}

// --- On a pseudo-terminal ------------------------------------------------------

// Processor time (user and system) of a process, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

std::int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The program in a child process on the slave side; the test is the
// terminal on the master side and reads what the program reports.
class ProgramOnPty {
 public:
  bool Start() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    struct winsize ws = {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &ws);
    int report[2];
    if (pipe(report) != 0) return false;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(master_);
      close(report[0]);
      setenv("LC_ALL", "C.UTF-8", 1);
      pumptest::StartMachine();
      TerminalHost host;
      std::string error;
      if (!host.StartOnFd(slave, error)) _exit(3);
      SetActiveHost(&host);
      ReadUntilCtrlQ([&](const Read& r) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%04X %d %d\n", r.w, r.col, r.row);
        if (write(report[1], line, std::size_t(n)) != n) _exit(4);
      });
      SetActiveHost(nullptr);
      host.Stop();
      _exit(0);
    }
    close(slave);
    close(report[1]);
    report_ = report[0];
    Run(150);  // the program starts and waits
    return true;
  }
  ~ProgramOnPty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Plays the terminal for ms: takes what the program draws, collects what
  // it reports. Stops early once `until` reads have come.
  void Run(int ms, std::size_t until = ~std::size_t(0)) {
    const std::int64_t end = NowMs() + ms;
    while (reads.size() < until) {
      const std::int64_t left = end - NowMs();
      if (left <= 0) return;
      struct pollfd p[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
      if (poll(p, 2, int(left)) <= 0) continue;
      char buf[4096];
      if (p[0].revents & POLLIN) {
        if (read(master_, buf, sizeof buf) <= 0) return;
      }
      if (p[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = read(report_, buf, sizeof buf);
        if (n <= 0) return;
        text_.append(buf, std::size_t(n));
        for (std::size_t nl; (nl = text_.find('\n')) != std::string::npos; text_.erase(0, nl + 1)) {
          unsigned w = 0;
          int col = 0, row = 0;
          if (std::sscanf(text_.c_str(), "%X %d %d", &w, &col, &row) == 3)
            reads.push_back({Word(w), col, row});
        }
      }
    }
  }
  // True when the program ended by itself with exit code 0 within ms.
  bool Ends(int ms) {
    const std::int64_t end = NowMs() + ms;
    while (NowMs() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      Run(20);
    }
    return false;
  }
  pid_t Pid() const { return pid_; }

  std::vector<Read> reads;

 private:
  int master_ = -1, report_ = -1;
  pid_t pid_ = -1;
  std::string text_;
};

void RunOnPty(const Interleaving& c, int gapMs) {
  ProgramOnPty program;
  ASSERT_TRUE(program.Start());
  for (const std::string& w : c.writes) {
    program.Type(w);
    if (gapMs) program.Run(gapMs);
  }
  program.Run(3000, c.reads.size());
  EXPECT_EQ(program.reads.size(), c.reads.size()) << "the program stopped reading";
  // Waiting for the next key, the program sleeps.
  const long before = CpuTicks(program.Pid());
  program.Run(300);
  const long used = CpuTicks(program.Pid()) - before;
  EXPECT_LE(used, sysconf(_SC_CLK_TCK) / 20) << "processor time while waiting 300 ms, in ticks";
  program.Type("\x11");
  program.Run(2000, c.reads.size() + 1);
  EXPECT_TRUE(program.Ends(2000)) << "^Q was not read";
  std::vector<Word> words;
  for (const Read& r : program.reads) words.push_back(r.w);
  EXPECT_EQ(words, c.reads + std::vector<Word>{kCtrlQ});
  // The last click's cell, as the program saw it.
  for (auto r = program.reads.rbegin(); r != program.reads.rend(); ++r) {
    if (r->w >= 0xE900 && (r->w & 0xFF) == 0) {
      EXPECT_EQ(r->col, c.clickCol);
      EXPECT_EQ(r->row, c.clickRow);
      break;
    }
  }
}

TEST(InputHandoff, TerminalHostOnAPtyDeliversTheKeyAndTheClickAndSleeps) {
  for (const Interleaving& c : Cases()) {
    SCOPED_TRACE(c.what);
    RunOnPty(c, 0);
  }
}

TEST(InputHandoff, TheReportedLockUpWithWritesApart) {
  // Press, x, release as three writes 0.3 s apart.
  RunOnPty(Cases()[0], 300);
}

}  // namespace
}  // namespace tdms
