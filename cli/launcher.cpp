#include "cli/launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/menu_screen.h"
#include "platform/cp437.h"
#include "util/strings.h"

namespace tdms {
namespace {

bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

void Announce(const std::string& command, const LauncherOptions& o) {
  if (o.verbose) std::fprintf(o.err, "menurun: running: %s\n", EscapeForMessage(command).c_str());
}

void Report(int status, const LauncherOptions& o) {
  if (!o.verbose) return;
  if (status < 0)
    std::fprintf(o.err, "menurun: /bin/sh cannot be started: %s\n", std::strerror(errno));
  else
    std::fprintf(o.err, "menurun: exit status %d\n", status);
}

// The signals that end a program from outside, caught while a pause has
// the terminal in its own mode so that the mode is put back first.
constexpr int kPauseSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Any other that would end the program there is caught too while it has
// its default action; one with a handler of the program's goes on to it.
constexpr int kOtherEndingSignals[] = {
    SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kSequenceGapMs = 25;
volatile sig_atomic_t gPauseSignal = 0;
void OnPauseSignal(int sig) { gPauseSignal = sig; }

void WriteText(int fd, const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = write(fd, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    n -= std::size_t(w);
  }
}

}  // namespace

bool PauseForKey(int fd) {
  struct termios saved {};
  if (tcgetattr(fd, &saved) != 0) return false;
  struct termios keyMode = saved;
  keyMode.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG | IEXTEN);
  keyMode.c_iflag &= ~tcflag_t(IXON | ICRNL);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;

  // The signals caught: the four, and the others at their default action
  // (the real-time signals among them).
  std::vector<int> caughtSignals(std::begin(kPauseSignals), std::end(kPauseSignals));
  std::vector<int> others(std::begin(kOtherEndingSignals), std::end(kOtherEndingSignals));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) others.push_back(sig);
  for (int sig : others) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL)
      caughtSignals.push_back(sig);
  }
  sigset_t block, old;
  sigemptyset(&block);
  for (int sig : caughtSignals) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &old);
  struct sigaction catcher {};
  std::vector<struct sigaction> previous(caughtSignals.size());
  catcher.sa_handler = OnPauseSignal;
  sigemptyset(&catcher.sa_mask);
  gPauseSignal = 0;
  for (std::size_t i = 0; i < caughtSignals.size(); ++i) {
    sigaction(caughtSignals[i], &catcher, &previous[i]);
    // One that is ignored (nohup) stays ignored and ends nothing.
    if (!(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN)
      sigaction(caughtSignals[i], &previous[i], nullptr);
  }

  // TCSAFLUSH drops what was typed while the command ran.
  tcsetattr(fd, TCSAFLUSH, &keyMode);
  WriteText(fd, kPauseMessage);
  sigset_t waiting = old;
  for (int sig : caughtSignals) sigdelset(&waiting, sig);
  struct pollfd pfd = {fd, POLLIN, 0};
  char buf[64];
  for (;;) {
    const int r = ppoll(&pfd, 1, nullptr, &waiting);
    if (gPauseSignal != 0) break;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (pfd.revents & (POLLERR | POLLNVAL))) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // The rest of an escape sequence follows a lone Esc at once.
    if (n == 1 && buf[0] == '\x1b') {
      while (poll(&pfd, 1, kSequenceGapMs) > 0 && (pfd.revents & POLLIN) && read(fd, buf, sizeof buf) > 0) {
      }
    }
    break;
  }
  tcsetattr(fd, TCSANOW, &saved);
  if (gPauseSignal == 0) WriteText(fd, "\n");
  for (std::size_t i = 0; i < caughtSignals.size(); ++i) sigaction(caughtSignals[i], &previous[i], nullptr);
  const int caught = gPauseSignal;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (caught != 0) raise(caught);
  return true;
}

std::string ItemCommand(const ItemDesc* item) {
  if (item == nullptr || item->Key < kFirstCommandKey) return "";
  std::string command = Cp437ToUtf8(StringFromHeap(item->Help));
  return Blank(command) ? "" : command;
}

int RunShellCommand(const std::string& command) {
  struct sigaction ignore {}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid = fork();
  if (pid == 0) {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  const int e = errno;
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  errno = e;
  if (pid < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

bool LaunchCommand(const std::string& command, const LauncherOptions& o, std::string& error) {
  SuspendMenuScreen();
  Announce(command, o);
  Report(RunShellCommand(command), o);
  if (o.pause && (o.pauseFd >= 0 || !MenuScreenHeadless())) {
    const int fd = o.pauseFd >= 0 ? o.pauseFd : open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      PauseForKey(fd);
      if (fd != o.pauseFd) close(fd);
    }
  }
  return ResumeMenuScreen(error);
}

}  // namespace tdms
