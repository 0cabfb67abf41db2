// menumaker: parses the options, sets up the emulated PC on the terminal and
// runs the maker (or the key test screen).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "maker/keytest.h"
#include "maker/maker_main.h"
#include "maker/reset.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "platform/program_edge.h"
#include "platform/terminal_host.h"
#include "util/options.h"
#include "util/strings.h"

namespace {

constexpr const char* kUsage =
    "Usage: menumaker [options] [library [menu]]\n"
    "Designs pull-down and pop-up text menus and stores them in menu libraries.\n"
    "A library named on the command line is read at start-up.\n"
    "\n"
    "Options:\n"
    "  --rows 25|43|50  screen rows (43 and 50 are the 8x8 character layouts)\n"
    "  --mono           run as on a monochrome adapter (mode 7)\n"
    "  --keytest        show the key word of each key and mouse button pressed;\n"
    "                   press Esc twice in a row to end\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "  --               ends the options: a library name may begin with -\n"
    "\n"
    "The screen needs a terminal of at least 80 columns and the chosen rows\n"
    "(80x25 by default). A smaller one shows a message instead and drops what\n"
    "is typed until it is enlarged; Ctrl-Q there leaves, unless the menu has\n"
    "changes not written to a library (then enlarge it to answer the question).\n"
    "SIGINT (kill -INT) acts as the PC's Ctrl-Break; Ctrl-C is an ordinary key.\n"
    "TDMS_ESCDELAY sets how many milliseconds Esc waits for a following key\n"
    "(default 25). Under tmux, set escape-time to 10-50 for a quick Esc.\n";

constexpr const char* kVersion = "menumaker (Tarnwick Dynamic Menu System) 1.0\n";

// What the command line asked for; args holds the library name and then the menu name, either of
// which may be absent.
struct Options {
  int rows = 25;
  bool mono = false;
  bool keytest = false;
  std::vector<std::string> args;
};

// These values are compared with OptionWord::option, while ReadOptions is given only the table
// below, so both lists must keep the same order: --mono is entry 1 and kMono is 1.
enum OptionId { kRows, kMono, kKeytest };
constexpr tdms::OptionDef kOptions[] = {{"--rows", true}, {"--mono"}, {"--keytest"}};

// Hands back the exit code for a bad command line, so a caller can report and leave in one return
// statement.
int Error(const std::string& text) {
  std::fprintf(stderr, "menumaker: %s\n", text.c_str());
  return 2;
}

// -1 to run, otherwise the exit code (after help, version or an error).
int ParseOptions(int argc, char** argv, Options& o) {
  using tdms::OptionWord;
  // Words take effect in order and the first one that returns decides: --help before --rows 7
  // prints the help and gives 0, the reverse gives 2. With --rows given twice, the last value
  // stays.
  for (const OptionWord& w : tdms::ReadOptions(argc, argv, kOptions, false)) {
    switch (w.kind) {
      case OptionWord::Argument: o.args.push_back(w.value); break;
      case OptionWord::Help: std::fputs(kUsage, stdout); return 0;
      case OptionWord::Version: std::fputs(kVersion, stdout); return 0;
      case OptionWord::Unknown:
        return Error("unknown option '" + tdms::EscapeForMessage(w.name) + "' (see menumaker --help)");
      // The message can name --rows outright because no other entry of kOptions takes a value; a
      // second such option would need its own text.
      case OptionWord::MissingValue: return Error("--rows needs a value: 25, 43 or 50");
      case OptionWord::Option:
        if (w.option == kMono) o.mono = true;
        if (w.option == kKeytest) o.keytest = true;
        // The two flags are finished here; what follows reads a value, which only --rows has.
        if (w.option != kRows) break;
        if (w.value != "25" && w.value != "43" && w.value != "50")
          return Error("--rows takes 25, 43 or 50, not '" + tdms::EscapeForMessage(w.value) + "'");
        // The check above leaves just three spellings, so stoi cannot throw and the number fits
        // the Byte casts in Main.
        o.rows = std::stoi(w.value);
        break;
    }
  }
  // Counted after the loop, so three names followed by --help still print the help.
  if (o.args.size() > 2)
    return Error("too many arguments: a library and at most one menu name (see menumaker --help)");
  return -1;
}

int Main(int argc, char** argv) {
  Options o;
  int rc = ParseOptions(argc, argv, o);
  // Help and version end with 0, so the test must include zero.
  if (rc >= 0) return rc;
  // NO_COLOR asks for what --mono shows.
  if (tdms::NoColorAsked()) o.mono = true;

  tdms::ResetMaker(tdms::MachineFor(o.mono, tdms::Byte(o.rows)), tdms::Byte(o.rows));
  tdms::TerminalHost host;
  std::string error;
  // On failure the host has not yet been made active, so there is no pointer to clear before
  // returning.
  if (!host.Start(error)) {
    std::fprintf(stderr, "menumaker: %s\n", error.c_str());
    return 1;
  }
  // Leaving from the size message: the key test holds nothing to lose.
  if (!o.keytest) host.leaveHook = tdms::MakerLeaveAnswer;
  // The active host points at a local of this function, so it has to be cleared before Main
  // returns.
  tdms::SetActiveHost(&host);
  // The key test takes no arguments: names given along with --keytest are accepted but not used.
  rc = o.keytest ? tdms::RunKeyTest() : tdms::MakerMain(o.args);
  host.Present();
  tdms::SetActiveHost(nullptr);
  host.Stop();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  return tdms::RunAtProgramEdge("menumaker", [&] { return Main(argc, argv); });
}
