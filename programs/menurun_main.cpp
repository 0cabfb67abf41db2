// menurun: shows one menu of a menu library on the terminal and prints the
// key of the item chosen, so that shell scripts can use designed menus:
//   key=$(menurun MENUS.LIB) || exit
// With --exec it is a launcher: an item of key 151 or above runs its help
// line as a shell command, and the menu comes back afterwards.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/menu_run.h"
#include "engine/menu_choice.h"
#include "engine/menu_model.h"
#include "engine/menu_screen.h"
#include "platform/cp437.h"
#include "platform/program_edge.h"
#include "util/options.h"
#include "util/strings.h"

namespace tdms {
namespace {

constexpr const char* kUsage =
    "Usage: menurun [OPTIONS] LIBRARY [MENU]\n"
    "       menurun [OPTIONS] JSON [MENU]\n"
    "       menurun [OPTIONS] --menu TITLE KEY TEXT [KEY TEXT ...]\n"
    "Shows a menu of a menu library (menu 100 unless MENU is given) on the\n"
    "terminal and prints the key of the chosen item on standard output.\n"
    "JSON is a file of the JSON that menulib load reads (told from a library\n"
    "by its content), or - for standard input.\n"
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
    "  --pause             with --exec, show \"Press a key to return to the menu.\"\n"
    "                      after each command, its output kept until a key\n"
    "  --menu TITLE KEY TEXT [KEY TEXT ...]\n"
    "                      no file: a framed box of these items (key, text)\n"
    "                      with that title; the words after it are all the\n"
    "                      menu's, so it comes last\n"
    "  --bar               with --menu, a horizontal bar instead of a box\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "  --                  ends the options: a name may begin with -\n"
    "\n"
    "Keys and the mouse work as in the menu maker: arrows, Home, End, Enter\n"
    "or a click to choose, the selection letter of an item, Esc or the right\n"
    "button to close a submenu or leave. A LIBRARY name without an extension\n"
    "gets .LIB. The library is only read.\n"
    "The terminal needs to hold what the menu draws (its boxes, shadows and\n"
    "help rows, submenus too); a smaller one shows a message naming the size\n"
    "instead and drops what is typed until it is enlarged, and Ctrl-Q there\n"
    "leaves as Esc does.\n"
    "Exit status: 0 an item was chosen, 1 the user left with Esc, 2 bad command\n"
    "line, 255 the library or menu cannot be read, no terminal (or one that\n"
    "cannot move the cursor, such as TERM=dumb), or SIGINT.\n";

constexpr const char* kVersion = "menurun (Tarnwick Dynamic Menu System) 1.0\n";

// What SIGINT ends the program with, on standard error, exit status 255.
constexpr char kInterrupted[] = "menurun: interrupted";

// SIGINT while the menu is not on the screen: nothing to give back first.
void OnInterrupt(int) {
  static const char line[] = "menurun: interrupted\n";
  ssize_t ignored = write(2, line, sizeof line - 1);
  (void)ignored;
  _exit(255);
}

struct Options {
  bool haveDefault = false;
  LongInt defaultKey = 0;
  PrintWhat print = PrintWhat::Key;
  int outputFd = 1;
  RunOptions run;
  std::vector<std::string> args;
  bool bar = false;
  bool inlineMenu = false;              // --menu given
  std::vector<std::string> inlineWords;  // the words after --menu
};

// Returns the exit code so that a caller can report and leave in one statement. Main uses it too,
// for names and default keys that turn out to be unusable.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "menurun: %s (see menurun --help)\n", text.c_str());
  return 2;
}

int Failure(const std::string& text) {
  std::fprintf(stderr, "menurun: %s\n", text.c_str());
  return 255;
}

enum OptionId { kExec, kVerbose, kDefaultItem, kPrint, kOutputFd, kPause, kBar, kMenu };
constexpr OptionDef kOptions[] = {{"--exec"},          {"--verbose"},    {"--default-item", true},
                                  {"--print", true},   {"--output-fd", true}, {"--pause"},
                                  {"--bar"},           {"--menu"}};

// Where --menu stands among the options (argc when it does not): the words
// after it are the menu's, whatever they look like.
int MenuWordAt(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    if (word == "--menu" || word.rfind("--menu=", 0) == 0) return i;
    for (const OptionDef& d : kOptions)
      if (d.takesValue && word == d.name) ++i;
  }
  return argc;
}

// -1 after a value taken, otherwise the exit code.
int TakeOption(const OptionWord& w, Options& o) {
  const std::string& value = w.value;
  long long n = 0;
  switch (OptionId(w.option)) {
    case kExec: o.run.exec = true; break;
    case kVerbose: o.run.launcher.verbose = true; break;
    case kPause: o.run.launcher.pause = true; break;
    case kBar: o.bar = true; break;
    case kMenu: o.inlineMenu = true; break;
    case kDefaultItem:
      if (!ParseWholeNumber(value, -2147483648LL, 2147483647LL, n))
        return UsageError("--default-item takes an item key (a whole number), not '" +
                          EscapeForMessage(value) + "'");
      o.haveDefault = true;
      o.defaultKey = LongInt(n);
      break;
    case kPrint:
      if (value != "key" && value != "name" && value != "help")
        return UsageError("--print takes key, name or help, not '" + EscapeForMessage(value) + "'");
      o.print = value == "key" ? PrintWhat::Key : value == "name" ? PrintWhat::Name : PrintWhat::Help;
      break;
    case kOutputFd:
      if (!ParseWholeNumber(value, 0, 1 << 20, n))
        return UsageError("--output-fd takes a file descriptor number, not '" +
                          EscapeForMessage(value) + "'");
      if (fcntl(int(n), F_GETFD) < 0)
        return UsageError("file descriptor " + EscapeForMessage(value) + " is not open");
      o.outputFd = int(n);
      break;
  }
  return -1;
}

const char* MissingValue(int option) {
  return option == kDefaultItem ? "--default-item needs a key"
         : option == kPrint     ? "--print needs key, name or help"
                                : "--output-fd needs a file descriptor number";
}

// -1 to go on, otherwise the exit code.
int ParseOptions(int argc, char** argv, Options& o) {
  const int menuAt = MenuWordAt(argc, argv);
  o.inlineWords.assign(argv + std::min(menuAt + 1, argc), argv + argc);
  for (const OptionWord& w : ReadOptions(std::min(menuAt + 1, argc), argv, kOptions, true)) {
    switch (w.kind) {
      case OptionWord::Argument: o.args.push_back(w.value); break;
      case OptionWord::Help: std::fputs(kUsage, stdout); return 0;
      case OptionWord::Version: std::fputs(kVersion, stdout); return 0;
      case OptionWord::Unknown: return UsageError("unknown option '" + EscapeForMessage(w.name) + "'");
      case OptionWord::MissingValue: return UsageError(MissingValue(w.option));
      case OptionWord::Option:
        if (int rc = TakeOption(w, o); rc >= 0) return rc;
        break;
    }
  }
  if (o.run.launcher.pause && !o.run.exec) return UsageError("--pause goes with --exec");
  if (o.bar && !o.inlineMenu) return UsageError("--bar goes with --menu");
  if (o.inlineMenu) {
    if (!o.args.empty()) return UsageError("--menu takes the menu from the command line, not from " + EscapeForMessage(o.args[0]));
    return -1;
  }
  if (o.args.empty()) return UsageError("a library name is needed");
  if (o.args.size() > 2) return UsageError("too many arguments: a library and at most one menu name");
  return -1;
}

// The library and menu names in code page 437; -1 when they can be used,
// otherwise the exit code.
int Names(const Options& o, bool json, std::string& libName, std::string& shownName, std::string& menuName) {
  if (o.args.size() == 2 && (!Utf8ToCp437(o.args[1], menuName) || menuName.empty()))
    return UsageError("the menu name " + EscapeForMessage(o.args[1]) + " cannot be written in code page 437");
  if (json) return -1;  // the file is opened as written
  std::string typed;
  if (!Utf8ToCp437(o.args[0], typed) || typed.empty())
    return UsageError("the library name " + EscapeForMessage(o.args[0]) +
                      " cannot be written in code page 437");
  // The path as written and whole: the file layer finds a spelling that
  // differs only in case, but looks for it only where the written one is
  // missing; one the system cannot take is refused when it is opened.
  libName = PathDefaultExtension(typed, "LIB");
  shownName = EscapeForMessage(o.args[0]) + (libName == typed ? "" : ".LIB");
  return -1;
}

int Main(int argc, char** argv) {
  Options o;
  if (int rc = ParseOptions(argc, argv, o); rc >= 0) return rc;
  std::string libName, shownName, menuName = "100", error;
  InlineMenu inlineMenu;
  inlineMenu.bar = o.bar;
  if (o.inlineMenu) {
    if (!ParseInlineMenu(o.inlineWords, inlineMenu, error)) return UsageError(error);
  }
  const bool json = !o.inlineMenu && MenuFileKindOf(o.args[0]) == MenuFileKind::Json;
  if (!o.inlineMenu)
    if (int rc = Names(o, json, libName, shownName, menuName); rc >= 0) return rc;
  // SIGINT ends the run with its message, before the menu, on it (the
  // menu screen's break key) and after it; one that is ignored (a job
  // started in the background) stays ignored.
  struct sigaction interrupt {}, before{};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
    sigaction(SIGINT, &interrupt, nullptr);

  // The menu is read before the terminal is taken: a library that cannot be
  // read is reported on the shell's own screen.
  MenuScreenOptions screen;
  screen.breakMessage = kInterrupted;
  PrepareMenuScreen(screen);
  Menu m = nullptr;
  if (o.inlineMenu) {
    m = BuildInlineMenu(inlineMenu);
    if (m == nullptr) error = "the menu cannot be built: not enough memory";
    if (m != nullptr && !RootItemsFit(m)) {
      DisposeMenu(m);
      return UsageError(std::string("--menu: the items do not fit on the screen as a ") +
                        (o.bar ? "bar" : "box"));
    }
  } else if (json) {
    m = ReadJsonMenuToRun(o.args[0], menuName, error);
  } else {
    m = ReadMenuToRun(libName, shownName, menuName, error);
  }
  if (m == nullptr) return Failure(error);
  ItemDesc* item = nullptr;
  if (o.haveDefault && !FindMenuItem(m, o.defaultKey, item)) {
    DisposeMenu(m);
    return UsageError((o.inlineMenu ? std::string("the menu") : "menu " + Cp437ForMessage(menuName)) +
                      " has no item of key " + std::to_string(o.defaultKey));
  }
  if (!StartMenuScreen(screen, error)) {
    DisposeMenu(m);
    return Failure(error);
  }
  FitMenuScreenTo(*m);
  if (o.haveDefault) SelectMenuItem(m, o.defaultKey);

  const ItemDesc* chosen = nullptr;
  const RunOutcome outcome = RunMenu(m, o.run, chosen, error);
  const std::string out = outcome == RunOutcome::Chosen ? ChoiceText(chosen, o.print) + "\n" : "";
  StopMenuScreen();
  DisposeMenu(m);
  if (outcome == RunOutcome::Failed) return Failure(error);
  if (!out.empty()) {
    // A reader that went away: report it rather than die of SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    if (!WriteAll(o.outputFd, out)) return Failure(std::string("the choice cannot be written: ") + std::strerror(errno));
  }
  return outcome == RunOutcome::Chosen ? 0 : 1;
}

}  // namespace
}  // namespace tdms

int main(int argc, char** argv) {
  return tdms::RunAtProgramEdge("menurun", [&] { return tdms::Main(argc, argv); });
}
