#include "cli/launcher.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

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
  return ResumeMenuScreen(error);
}

}  // namespace tdms
