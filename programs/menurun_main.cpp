// menurun: shows one menu of a menu library on the terminal and prints the
// key of the item chosen, so that shell scripts can use designed menus:
//   key=$(menurun MENUS.LIB) || exit
// With --exec it is a launcher: an item of key 151 or above runs its help
// line as a shell command, and the menu comes back afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/library_io.h"
#include "engine/menu_choice.h"
#include "engine/menu_json.h"
#include "engine/menu_model.h"
#include "engine/menu_screen.h"
#include "platform/cp437.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {
namespace {

constexpr const char* kUsage =
    "Usage: menurun [OPTIONS] LIBRARY [MENU]\n"
    "Shows a menu of a menu library (menu 100 unless MENU is given) on the\n"
    "terminal and prints the key of the chosen item on standard output.\n"
    "\n"
    "Options:\n"
    "  --default-item KEY  open the menu on the item of that key\n"
    "  --print WHAT        print the chosen item's key (the default), its name\n"
    "                      (blanks around it dropped) or its help line:\n"
    "                      key, name or help\n"
    "  --output-fd N       print the choice on file descriptor N, not 1\n"
    "  --exec              a launcher: an item of key 151 or above whose help\n"
    "                      line is not empty runs that line with /bin/sh -c on\n"
    "                      the normal screen; the menu comes back when it ends\n"
    "  --verbose           with --exec, show each command on standard error\n"
    "                      before it runs, and its exit status after\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "  --                  ends the options: a name may begin with -\n"
    "\n"
    "Keys and the mouse work as in the menu maker: arrows, Home, End, Enter\n"
    "or a click to choose, the selection letter of an item, Esc or the right\n"
    "button to close a submenu or leave. A LIBRARY name without an extension\n"
    "gets .LIB. The library is only read.\n"
    "The terminal needs at least 80 columns and 25 rows; a smaller one shows a\n"
    "message instead and drops what is typed until it is enlarged, and Ctrl-Q\n"
    "there leaves as Esc does.\n"
    "Exit status: 0 an item was chosen, 1 the user left with Esc, 2 bad command\n"
    "line, 255 the library or menu cannot be read, no terminal (or one that\n"
    "cannot move the cursor, such as TERM=dumb), or SIGINT.\n";

constexpr const char* kVersion = "menurun (Tarnwick Dynamic Menu System) 1.0\n";

// Items of this key and above carry a command in their help line.
constexpr LongInt kFirstCommandKey = 151;

enum class Print { Key, Name, Help };

struct Options {
  bool haveDefault = false;
  LongInt defaultKey = 0;
  Print print = Print::Key;
  int outputFd = 1;
  bool exec = false;
  bool verbose = false;
  std::vector<std::string> args;
};

int UsageError(const std::string& text) {
  std::fprintf(stderr, "menurun: %s (see menurun --help)\n", text.c_str());
  return 2;
}

int Failure(const std::string& text) {
  std::fprintf(stderr, "menurun: %s\n", text.c_str());
  return 255;
}

bool ParseWhole(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  std::size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size() || s.size() - i > 11) return false;
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  long long v = std::stoll(s);
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// -1 to go on, otherwise the exit code.
int ParseOptions(int argc, char** argv, Options& o) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      o.args.push_back(a);
      continue;
    }
    std::string value;
    bool hasValue = false;
    if (std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      hasValue = true;
    }
    auto take = [&](const char* what) {
      if (hasValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      (void)what;
      return true;
    };
    if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version" || a == "-V") {
      std::fputs(kVersion, stdout);
      return 0;
    } else if (a == "--exec") {
      o.exec = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--default-item") {
      long long key;
      if (!take("KEY")) return UsageError("--default-item needs a key");
      if (!ParseWhole(value, -2147483648LL, 2147483647LL, key))
        return UsageError("--default-item takes an item key (a whole number), not '" + value + "'");
      o.haveDefault = true;
      o.defaultKey = LongInt(key);
    } else if (a == "--print") {
      if (!take("WHAT")) return UsageError("--print needs key, name or help");
      if (value == "key")
        o.print = Print::Key;
      else if (value == "name")
        o.print = Print::Name;
      else if (value == "help")
        o.print = Print::Help;
      else
        return UsageError("--print takes key, name or help, not '" + value + "'");
    } else if (a == "--output-fd") {
      long long fd;
      if (!take("N")) return UsageError("--output-fd needs a file descriptor number");
      if (!ParseWhole(value, 0, 1 << 20, fd))
        return UsageError("--output-fd takes a file descriptor number, not '" + value + "'");
      if (fcntl(int(fd), F_GETFD) < 0) return UsageError("file descriptor " + value + " is not open");
      o.outputFd = int(fd);
    } else {
      return UsageError("unknown option '" + a + "'");
    }
  }
  if (o.args.empty()) return UsageError("a library name is needed");
  if (o.args.size() > 2) return UsageError("too many arguments: a library and at most one menu name");
  return -1;
}

std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Runs command with /bin/sh -c and waits for it, as system() does: the
// break and quit keys go to the command, not to us. Its exit status, or
// -1 when it could not be started.
int RunCommand(const std::string& command) {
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
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (pid < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

int Main(int argc, char** argv) {
  Options o;
  if (int rc = ParseOptions(argc, argv, o); rc >= 0) return rc;

  std::string typed, menuName = "100";
  if (!Utf8ToCp437(o.args[0], typed) || typed.empty())
    return UsageError("the library name " + o.args[0] + " cannot be written in code page 437");
  // The path as written and whole: the file layer finds a spelling that
  // differs only in case, but looks for it only where the written one is
  // missing; one the system cannot take is refused when it is opened.
  const std::string libName = PathDefaultExtension(typed, "LIB");
  if (o.args.size() == 2 && (!Utf8ToCp437(o.args[1], menuName) || menuName.empty()))
    return UsageError("the menu name " + o.args[1] + " cannot be written in code page 437");

  // The menu is read before the terminal is taken: a library that cannot be
  // read is reported on the shell's own screen.
  MenuScreenOptions screen;
  PrepareMenuScreen(screen);
  Menu m = ReadMenu(libName, menuName, nullptr);
  if (Byte status = MenuStatus(); status != 0 || m == nullptr) {
    if (m != nullptr) DisposeMenu(m);
    const std::string lib = o.args[0] + (libName == typed ? "" : ".LIB");
    // A missing library is said plainly; any other gets the system's reason.
    const std::string reason = LibraryFailureWasMissing() ? "" : LibraryFailureReason();
    if (status == 2 || status == 3)
      return Failure(lib + ": " + LibraryStatusText(status) + (status == 2 && !reason.empty() ? ": " + reason : ""));
    if (status == 4) return Failure(lib + " has no menu named " + Cp437ToUtf8(menuName));
    return Failure(lib + ": menu " + Cp437ToUtf8(menuName) + ": " + LibraryStatusText(status != 0 ? status : 8));
  }
  if (o.haveDefault) {
    ItemDesc* item = nullptr;
    if (!FindMenuItem(m, o.defaultKey, item)) {
      DisposeMenu(m);
      return UsageError("menu " + Cp437ToUtf8(menuName) + " has no item of key " + std::to_string(o.defaultKey));
    }
  }

  std::string error;
  if (!StartMenuScreen(screen, error)) {
    DisposeMenu(m);
    return Failure(error);
  }
  if (o.haveDefault) SelectMenuItem(m, o.defaultKey);

  ItemDesc* chosen = nullptr;
  int rc = 1;
  for (;;) {
    Byte how = 0;
    MenuChoice(m, how);
    if (MenuErrorCode != 0) {
      Byte status = MenuStatus();
      StopMenuScreen();
      DisposeMenu(m);
      return Failure(std::string("the menu cannot be shown: ") + LibraryStatusText(status));
    }
    SubMenuDesc* s = m->Current;
    chosen = s != nullptr ? s->CurrentItem : nullptr;
    // Esc always leaves, even where the library lists it as an exit key.
    if (MenuLastCommand == MenuCmdQuit || how == 27 || chosen == nullptr) {
      rc = 1;
      chosen = nullptr;
      break;
    }
    const std::string command = Cp437ToUtf8(StringFromHeap(chosen->Help));
    if (o.exec && chosen->Key >= kFirstCommandKey && !Trimmed(command).empty()) {
      SuspendMenuScreen();
      if (o.verbose) std::fprintf(stderr, "menurun: running: %s\n", command.c_str());
      int status = RunCommand(command);
      if (o.verbose) {
        if (status < 0)
          std::fprintf(stderr, "menurun: /bin/sh cannot be started: %s\n", std::strerror(errno));
        else
          std::fprintf(stderr, "menurun: exit status %d\n", status);
      }
      if (!ResumeMenuScreen(error)) {
        StopMenuScreen();
        DisposeMenu(m);
        return Failure(error);
      }
      continue;
    }
    rc = 0;
    break;
  }

  std::string out;
  if (chosen != nullptr) {
    if (o.print == Print::Key)
      out = std::to_string(chosen->Key);
    else if (o.print == Print::Name)
      out = Cp437ToUtf8(Trimmed(StringFromHeap(chosen->Name)));
    else
      out = Cp437ToUtf8(StringFromHeap(chosen->Help));
    out += '\n';
  }
  StopMenuScreen();
  DisposeMenu(m);
  if (!out.empty()) {
    // A reader that went away: report it rather than die of SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    if (!WriteAll(o.outputFd, out)) return Failure(std::string("the choice cannot be written: ") + std::strerror(errno));
  }
  return rc;
}

}  // namespace
}  // namespace tdms

int main(int argc, char** argv) { return tdms::Main(argc, argv); }
