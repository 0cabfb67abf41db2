// menulib: looks into menu library files and packs them, for people who
// keep libraries outside the maker.
//
//   menulib list LIB             the version and the ten directory entries
//   menulib dump [--json] LIB [MENU]
//                                the trees ReadMenu rebuilds
//   menulib check LIB            reads every live menu
//   menulib pack LIB             Pack lib, as the maker does it
//   menulib show LIB [MENU] [--open PATH] [--rows N] [--mono] [--format F]
//                                the screen the engine draws for a menu
//   menulib load JSON LIB [MENU] menus from dump --json's text into LIB
//
// A library path is used as written; .LIB is added only to a path that does
// not exist and has no extension. Texts in libraries are code page 437 and
// are shown in UTF-8.
// Exit codes: 0 done, 1 the operation failed, 2 bad command line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/library_commands.h"
#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "engine/replace_file.h"
#include "engine/reset.h"
#include "platform/cp437.h"
#include "platform/terminal_caps.h"
#include "platform/dos_files.h"
#include "platform/program_edge.h"
#include "screen/screen_state.h"
#include "util/heap.h"
#include "util/options.h"
#include "util/strings.h"

namespace tdms {
namespace {

const char kUsage[] =
    "Usage: menulib COMMAND [OPTIONS] LIBRARY [MENU]\n"
    "Looks into a menu library file (the maker's LIB files), packs it, shows a\n"
    "menu of it, or writes menus into it from JSON.\n"
    "\n"
    "Commands:\n"
    "  list LIB          the library's version and its ten directory entries:\n"
    "                    number, name, state (live, obsolete, free), offset and\n"
    "                    block size in bytes\n"
    "  dump LIB [MENU]   every live menu (or only MENU) as an indented tree\n"
    "       --json       the same as JSON instead, one member a line\n"
    "       --compact    with --json: all on one line\n"
    "  check LIB         reads every live menu; exit 1 and one line per menu\n"
    "                    that does not read cleanly or cannot be looked up\n"
    "  pack LIB          drops obsolete copies, as the maker's Pack lib does: the\n"
    "                    packed copy is written beside LIB with the extension\n"
    "                    .$$$, then replaces LIB, and the old library is kept\n"
    "                    with the extension .BAK (MENUS.LIB: MENUS.$$$, then\n"
    "                    MENUS.BAK); a LIB that is a symbolic link is packed\n"
    "                    where it points, the link kept. Nothing to pack is\n"
    "                    said on standard error, with exit status 0\n"
    "  show LIB [MENU]   the screen the engine draws for MENU (default: the\n"
    "                    first live menu), without running it\n"
    "       --open PATH  opens submenus as a user chooses them, from the root:\n"
    "                    steps of item numbers or selection characters joined\n"
    "                    by dots (--open 2.1, --open F.s)\n"
    "       --rows N     25, 43 or 50 screen rows (default 25)\n"
    "       --mono       as on a monochrome adapter\n"
    "       --format F   ansi (coloured text; the default on a terminal), text\n"
    "                    (characters only; the default otherwise) or html (one\n"
    "                    self-contained page)\n"
    "  load JSON LIB [MENU]\n"
    "                    writes the menus of JSON (a file, or - for standard\n"
    "                    input; the shape dump --json prints, or the short\n"
    "                    form of menulib(5): {\"items\":[{\"name\":\"File\"}]})\n"
    "                    into LIB, each under its name (a lone short menu as\n"
    "                    100); with MENU only that menu, or the only one stored\n"
    "                    as MENU. At most 64 MiB of JSON is read. A fault is\n"
    "                    reported with its JSON path and LIB is left as it was\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "  --                ends the options: a name may begin with -\n"
    "\n"
    "A LIBRARY path is used as written; .LIB is added only when the path does\n"
    "not exist and has no extension (menus: menus.LIB). A library found only\n"
    "under another case (MENUS.LIB for menus) is named as spelt on disk.\n"
    "Exit status: 0 done, 1 the operation failed, 2 bad command line.\n";

const char kVersion[] = "menulib (Tarnwick Dynamic Menu System) 1.0\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Error(const std::string& text) {
  std::fprintf(stderr, "menulib: %s\n", text.c_str());
  return 2;
}

enum OptionId { kOpen, kRows, kFormat, kMono, kJson, kCompact };
constexpr OptionDef kOptions[] = {
    {"--open", true}, {"--rows", true}, {"--format", true}, {"--mono"}, {"--json"}, {"--compact"}};

struct Options {
  bool json = false;
  bool compact = false;
  ShowOptions show;
  bool showOption = false;
  std::vector<std::string> words;
};

// -1 after a value taken, otherwise the exit code.
int TakeValue(const OptionWord& w, Options& o) {
  if (w.option != kJson && w.option != kCompact) o.showOption = true;
  if (w.option == kOpen) o.show.open = w.value;
  if (w.option == kRows) {
    if (w.value != "25" && w.value != "43" && w.value != "50")
      return Error("--rows takes 25, 43 or 50, not '" + EscapeForMessage(w.value) + "'");
    o.show.screen.rows = std::stoi(w.value);
  }
  if (w.option == kFormat) {
    if (w.value != "ansi" && w.value != "text" && w.value != "html")
      return Error("--format takes ansi, text or html, not '" + EscapeForMessage(w.value) + "'");
    o.show.format = w.value;
  }
  if (w.option == kMono) o.show.screen.mono = true;
  if (w.option == kJson) o.json = true;
  if (w.option == kCompact) o.compact = true;
  return -1;
}

// -1 to go on, otherwise the exit code.
int ParseOptions(int argc, char** argv, Options& o) {
  for (const OptionWord& w : ReadOptions(argc, argv, kOptions, false)) {
    switch (w.kind) {
      case OptionWord::Argument: o.words.push_back(w.value); break;
      case OptionWord::Help: std::fputs(kUsage, stdout); return 0;
      case OptionWord::Version: std::fputs(kVersion, stdout); return 0;
      case OptionWord::Unknown:
        return Error("unknown option " + EscapeForMessage(w.name) + " (see menulib --help)");
      case OptionWord::MissingValue: return Error(w.name + " needs a value");
      case OptionWord::Option:
        if (int rc = TakeValue(w, o); rc >= 0) return rc;
        break;
    }
  }
  return -1;
}

// -1 when the command and its words fit together, otherwise the exit code.
int CheckCommand(const Options& o) {
  if (o.words.empty()) return Usage();
  const std::string& command = o.words[0];
  bool known = command == "list" || command == "dump" || command == "check" || command == "pack" ||
               command == "show" || command == "load";
  if (!known) return Error("unknown command " + EscapeForMessage(command) + " (see menulib --help)");
  const bool named = command == "dump" || command == "show";
  std::size_t least = command == "load" ? 3 : 2;
  std::size_t most = named ? 3 : command == "load" ? 4 : 2;
  if (o.words.size() < least || o.words.size() > most)
    return Error(command + " takes " +
                 (named                ? "a library and at most one menu name"
                  : command == "load" ? "a JSON file, a library and at most one menu name"
                                      : "one library name") +
                 " (see menulib --help)");
  if (o.showOption && command != "show")
    return Error("--open, --rows, --mono and --format go with show only");
  if (o.json && command != "dump") return Error("--json goes with dump only");
  if (o.compact && !o.json) return Error("--compact goes with dump --json only");
  return -1;
}

int Main(int argc, char** argv) {
  Options o;
  if (int rc = ParseOptions(argc, argv, o); rc >= 0) return rc;
  if (int rc = CheckCommand(o); rc >= 0) return rc;
  std::vector<std::string>& words = o.words;
  const std::string command = words[0];
  // load names its JSON first; the library and menu follow.
  std::string jsonPath;
  if (command == "load") {
    jsonPath = words[1];
    words.erase(words.begin() + 1);
  }

  const CommandStreams io;
  std::string lib;
  if (int rc = LibraryName(words[1], lib, io); rc != 0) return rc;
  std::string menuName;
  if (words.size() == 3 && !Utf8ToCp437(words[2], menuName))
    return Error("the menu name " + EscapeForMessage(words[2]) + " cannot be written in code page 437");
  const std::string* menu = words.size() == 3 ? &menuName : nullptr;

  // Rebuilt menus take the size of the screen the maker starts on, detected
  // rather than started: the start-up would bind the standard streams to
  // the console, and what is printed here is the shell's.
  ResetEngine();
  DetectScreen();

  if (command == "load") return LoadLibraryFromJson(jsonPath, lib, menu, io);
  if (command == "list") return ListLibrary(lib, io);
  if (command == "dump") return DumpLibrary(lib, o.json, menu, io, o.compact);
  if (command == "check") return CheckLibrary(lib, io);
  // NO_COLOR asks for what --mono shows.
  if (NoColorAsked()) o.show.screen.mono = true;
  if (command == "show") return ShowLibraryMenu(lib, menu, o.show, io);
  return PackLibraryFile(lib, io);
}

}  // namespace
}  // namespace tdms

int main(int argc, char** argv) {
  return tdms::RunAtProgramEdge("menulib", [&] { return tdms::Main(argc, argv); });
}
