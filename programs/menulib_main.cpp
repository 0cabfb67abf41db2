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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/library_format.h"
#include "engine/library_io.h"
#include "engine/menu_json.h"
#include "engine/menu_model.h"
#include "engine/menu_picture.h"
#include "engine/replace_file.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "screen/screen_state.h"
#include "util/heap.h"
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
    "       --json       the same as JSON instead\n"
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
    "                    input; the shape dump --json prints) into LIB, each\n"
    "                    under its name; with MENU only that menu, or the only\n"
    "                    one stored as MENU. A fault is reported with its JSON\n"
    "                    path and LIB is left as it was\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "  --                ends the options: a name may begin with -\n"
    "\n"
    "A LIBRARY path is used as written; .LIB is added only when the path does\n"
    "not exist and has no extension (menus: menus.LIB). A library found only\n"
    "under another case (MENUS.LIB for menus) is named as spelt on disk.\n"
    "Exit status: 0 done, 1 the operation failed, 2 bad command line.\n";

const char kVersion[] = "menulib (Tarnwick Dynamic Menu System) 1.0\n";

const char* Meaning(Byte status, bool packing = false) {
  switch (status) {
    case MenuOutOfMemory: return "not enough memory";
    case LibCannotOpen: return "the library cannot be opened";
    case LibNotALibrary: return "not a menu library (unknown signature)";
    case LibNoEntry: return packing ? "no entry is obsolete, nothing to pack" : "no menu of that name";
    case LibReadError: return "read error: data missing or out of place";
    case LibWriteError: return "write error";
    case LibCannotCreate: return "the file cannot be created";
    case LibDamagedData: return "damaged menu data";
    case LibDirectoryFull: return "the library directory is full";
  }
  return "unknown failure";
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "menulib: %s\n", text.c_str());
  return 1;
}

// "name: the library cannot be opened: reason" and the like: the file the
// failing call was on (the copy, when a pack could not write it; else
// `name`) and the system's reason, when a file operation failed.
std::string FileFailure(const std::string& name, Byte status) {
  const std::string file = LibraryFailureFile();
  const std::string reason = LibraryFailureReason();
  std::string text = Cp437ToUtf8(file.empty() ? name : file) + ": " + Meaning(status);
  if (!reason.empty()) text += ": " + reason;
  return text;
}

void Shown(const std::string& text) { std::fprintf(stderr, "menulib: %s\n", Cp437ToUtf8(text).c_str()); }
int MessagesShown = 0;
// The replace step's messages, each with the reason of the call that failed
// just before it.
void CountAndShow(const std::string& text) {
  const std::string reason = LibraryFailureReason();
  ++MessagesShown;
  Shown(reason.empty() ? text : text + ": " + reason);
}

// ---- the directory ----

struct Library {
  std::string name;  // completed, code page 437
  LibraryDirectory dir;
  LongInt size = 0;
};

int Version(const LibraryDirectory& dir) { return RecordSizeOf(dir) == RecordSizeV1 ? 1 : 2; }

const char* StateName(EntryState s) {
  return s == EntryState::Live ? "live" : s == EntryState::Obsolete ? "obsolete" : "free";
}

// Entries of the live menus, each name once (a lookup finds the first).
std::vector<int> LiveEntries(const LibraryDirectory& dir) {
  std::vector<int> out;
  for (int i = 1; i <= LibEntryCount; ++i)
    if (EntryStateOf(dir, i) == EntryState::Live && FindLibraryEntry(dir, EntryName(dir, i)) == i)
      out.push_back(i);
  return out;
}

// One line for each live entry that no lookup reaches, so its menu can be
// neither read nor checked: empty when there is none.
std::vector<std::string> Unreachable(const Library& lib) {
  std::vector<std::string> out;
  for (int i = 1; i <= LibEntryCount; ++i) {
    if (EntryStateOf(lib.dir, i) != EntryState::Live) continue;
    std::string name = EntryName(lib.dir, i);
    int found = FindLibraryEntry(lib.dir, name);
    if (found == i) continue;
    std::string why;
    if (EntryNameLength(lib.dir, i) > LibNameLength)
      why = "its name's length byte is " + std::to_string(EntryNameLength(lib.dir, i));
    else if (UpcaseString(name) != name)
      why = "its name has lower-case letters";
    else
      why = "entry " + std::to_string(found) + " has the same name";
    out.push_back(Cp437ToUtf8(lib.name) + ": entry " + std::to_string(i) + " \"" +
                  Cp437ToUtf8(name) + "\" cannot be looked up: " + why);
  }
  return out;
}

bool OpenDirectory(Library& lib, int& exitCode) {
  Byte status = ReadLibraryDirectory(lib.name, lib.dir, lib.size);
  if (status == 0) return true;
  exitCode = Fail(FileFailure(lib.name, status));
  return false;
}

int List(Library& lib) {
  int code = 0;
  if (!OpenDirectory(lib, code)) return code;
  int used = 0;
  for (int i = 1; i <= LibEntryCount; ++i) used += EntryStateOf(lib.dir, i) != EntryState::Free;
  std::printf("%s: version %d, %d of %d entries used, %ld bytes\n", Cp437ToUtf8(lib.name).c_str(),
              Version(lib.dir), used, LibEntryCount, long(lib.size));
  std::printf("%5s  %-12s  %-8s  %10s  %10s\n", "entry", "name", "state", "offset", "size");
  for (int i = 1; i <= LibEntryCount; ++i) {
    EntryState s = EntryStateOf(lib.dir, i);
    std::string name = s == EntryState::Live ? Cp437ToUtf8(EntryName(lib.dir, i)) : "";
    std::int64_t size = EntryBlockSize(lib.dir, i, lib.size);
    std::string sizeText = size < 0 ? (s == EntryState::Free ? "-" : "bad") : std::to_string(size);
    // Pad by characters, not bytes, so UTF-8 names line up.
    std::size_t chars = s == EntryState::Live ? EntryName(lib.dir, i).size() : 0;
    std::string padded = name + std::string(chars < 12 ? 12 - chars : 0, ' ');
    std::printf("%5d  %s  %-8s  %10ld  %10s\n", i, padded.c_str(), StateName(s),
                long(EntryOffset(lib.dir, i)), sizeText.c_str());
  }
  return 0;
}

// ---- the trees ----

void TextSub(const SubMenuDesc* s, int depth, std::string& out) {
  std::string pad(std::size_t(depth) * 2, ' ');
  char buf[200];
  std::snprintf(buf, sizeof buf, "%ssubmenu %s at %d,%d to %d,%d, help row %d, frame", pad.c_str(),
                s->Orientation == Horizontal ? "horizontal" : "vertical", s->Left, s->Top,
                s->Right, s->Bottom, s->HelpRow);
  out += buf;
  if (s->NoFrame) {
    out += " none";
  } else {
    out += " " + Cp437ToUtf8(std::string(s->Frame.begin(), s->Frame.end()));
    for (Byte c : s->Frame) out += " " + HexByte(c);
  }
  out += ", colours";
  const Byte* col = &s->Colors.FrameColor;
  for (int i = 0; i < 8; ++i) out += " " + HexByte(col[i]);
  out += "\n" + pad + "  title ";
  out += s->Header == nullptr ? "none" : "\"" + Cp437ToUtf8(StringFromHeap(s->Header)) + "\"";
  std::snprintf(buf, sizeof buf, "; explode delay %d ms", s->Draw.ExplodeDelay);
  out += buf;
  if (s->Draw.Exploding) out += ", exploding";
  if (s->Draw.Shadowed) out += ", shadowed";
  if (s->Draw.Noisy) out += ", noisy";
  out += "\n";
  for (const ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
    std::snprintf(buf, sizeof buf, "%s  item key %ld, pos %d, select %d: ", pad.c_str(),
                  long(it->Key), it->Pos, it->SelectPos);
    out += buf;
    out += "\"" + Cp437ToUtf8(StringFromHeap(it->Name)) + "\"";
    if (HeapStringLength(it->Help) > 0) out += " help \"" + Cp437ToUtf8(StringFromHeap(it->Help)) + "\"";
    out += "\n";
    if (it->Child != nullptr) TextSub(it->Child, depth + 2, out);
  }
}



std::string ExitKeyList(Menu m, const char* sep) {
  std::string out;
  for (int c = 0; c < 256; ++c)
    if (m->ExitKeys.Has(Byte(c))) out += (out.empty() ? "" : sep) + std::to_string(c);
  return out;
}

int Dump(Library& lib, bool json, const std::string* menuName) {
  int code = 0;
  if (!OpenDirectory(lib, code)) return code;
  std::vector<int> entries;
  if (menuName != nullptr) {
    int i = FindLibraryEntry(lib.dir, *menuName);
    if (i == 0 || EntryStateOf(lib.dir, i) != EntryState::Live)
      return Fail(Cp437ToUtf8(lib.name) + " has no menu named " + Cp437ToUtf8(*menuName));
    entries.push_back(i);
  } else {
    entries = LiveEntries(lib.dir);
  }

  std::string out;
  if (json) {
    out = "{\"version\":" + std::to_string(Version(lib.dir)) + ",\"entries\":[";
    for (int i = 1; i <= LibEntryCount; ++i) {
      EntryState s = EntryStateOf(lib.dir, i);
      out += (i > 1 ? "," : "");
      out += "{\"index\":" + std::to_string(i) + ",\"name\":" + JsonText(EntryName(lib.dir, i)) +
             ",\"state\":\"" + StateName(s) + "\",\"offset\":" +
             std::to_string(EntryOffset(lib.dir, i)) + "}";
    }
    out += "],\"menus\":{";
  } else {
    out = Cp437ToUtf8(lib.name) + ": version " + std::to_string(Version(lib.dir)) + "\n";
  }

  // What a full dump leaves out is said, though the dump itself is sound.
  if (menuName == nullptr)
    for (const std::string& line : Unreachable(lib)) Fail(line + "; not shown");

  bool first = true;
  for (int i : entries) {
    std::string name = EntryName(lib.dir, i);
    Menu m = ReadMenu(lib.name, name, nullptr);
    Byte status = MenuStatus();
    if (status != 0) {
      Fail(Cp437ToUtf8(lib.name) + ": menu " + Cp437ToUtf8(name) + ": " + Meaning(status));
      code = 1;
    } else if (json) {
      out += (first ? "" : ",") + JsonText(name) + ":{\"exitKeys\":[" + ExitKeyList(m, ",") +
             "],\"root\":";
      AppendSubMenuJson(m->Root, out);
      out += "}";
      first = false;
    } else {
      out += "\nmenu " + Cp437ToUtf8(name) + " (entry " + std::to_string(i) + ", offset " +
             std::to_string(EntryOffset(lib.dir, i)) + ")\n  exit keys: " +
             (m->ExitKeys.Empty() ? std::string("none") : ExitKeyList(m, " ")) + "\n";
      TextSub(m->Root, 1, out);
    }
    DisposeMenu(m);
  }
  if (json) out += "}}\n";
  std::fputs(out.c_str(), stdout);
  return code;
}

int Check(Library& lib) {
  int code = 0;
  if (!OpenDirectory(lib, code)) return code;
  std::vector<int> entries = LiveEntries(lib.dir);
  int failed = 0;
  for (int i : entries) {
    std::string name = EntryName(lib.dir, i);
    Menu m = ReadMenu(lib.name, name, nullptr);
    Byte status = MenuStatus();
    DisposeMenu(m);
    if (status != 0) {
      Fail(Cp437ToUtf8(lib.name) + ": menu " + Cp437ToUtf8(name) + ": " + Meaning(status));
      ++failed;
    }
  }
  for (const std::string& line : Unreachable(lib)) {
    Fail(line);
    ++failed;
  }
  if (failed > 0) return 1;
  std::printf("%s: %zu menus read cleanly\n", Cp437ToUtf8(lib.name).c_str(), entries.size());
  return 0;
}

int Pack(Library& lib) {
  const std::string& name = lib.name;
  if (!ReplaceableName(name)) return Fail(Cp437ToUtf8(InvalidNameMessage(name)));
  const std::string temp = TemporaryName(name);
  // One writer from the copy to the replacement.
  LibraryHold hold(name, true);
  PackLibrary(name, temp);
  Byte status = MenuStatus();
  if (status == LibNoEntry) {
    // Not a failure: the library is as small as it gets.
    std::fprintf(stderr, "menulib: %s: nothing to pack: no entry is obsolete\n",
                 Cp437ToUtf8(name).c_str());
    return 0;
  }
  if (status != 0)
    return Fail("Unable to pack library. (" + FileFailure(status == LibCannotCreate ? temp : name, status) + ")");
  MessagesShown = 0;
  FileMessage = CountAndShow;
  DosForgetFailure();
  ReplaceWithNew(name);
  if (MessagesShown > 0) return 1;
  std::printf("Library packed.\n");
  return 0;
}

struct ShowOptions {
  std::string open;
  PictureScreen screen;
  std::string format;  // "" until given
};

int Show(Library& lib, const std::string* menuName, const ShowOptions& o) {
  int code = 0;
  if (!OpenDirectory(lib, code)) return code;
  std::string name;
  if (menuName != nullptr) {
    name = *menuName;
  } else {
    std::vector<int> live = LiveEntries(lib.dir);
    if (live.empty()) return Fail(Cp437ToUtf8(lib.name) + " holds no menu");
    name = EntryName(lib.dir, live.front());
  }
  ScreenSnapshot shot;
  Byte status = 0;
  std::string error;
  if (!PictureLibraryMenu(lib.name, name, o.screen, o.open, shot, status, error)) {
    if (status != 0) error = "menu " + Cp437ToUtf8(name) + ": " + Meaning(status);
    return Fail(Cp437ToUtf8(lib.name) + ": " + error);
  }
  std::string format = o.format.empty() ? (isatty(1) ? "ansi" : "text") : o.format;
  std::string out = format == "html" ? PictureHtml(shot, o.screen.mono,
                                                   Cp437ToUtf8(lib.name) + " menu " + Cp437ToUtf8(name))
                    : format == "ansi" ? PictureAnsi(shot, o.screen.mono)
                                       : PictureText(shot);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the picture");
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// A library path as written, with .LIB added when the path does not exist
// and has no extension; 0 when it can be used, else the exit code after the
// message.
int LibraryName(const std::string& word, std::string& name) {
  std::string typed;
  if (!Utf8ToCp437(word, typed) || typed.empty()) {
    std::fprintf(stderr, "menulib: the library name %s cannot be written in code page 437\n", word.c_str());
    return 2;
  }
  // Used whole, however long: a path the system cannot take is refused
  // when it is opened.
  struct stat st;
  const bool exists = stat(word.c_str(), &st) == 0;
  name = exists ? typed : PathDefaultExtension(typed, "LIB");
  // A library found only under another case is named as it is spelt on
  // disk, so that packing keeps its spelling and its backup goes beside it.
  std::string spelt;
  if (!exists && FileExists(name) && Utf8ToCp437(DosHostPath(name), spelt) && !spelt.empty())
    name = spelt;
  return 0;
}

// The whole text of a file (a regular one, never waited on), or of
// standard input for "-".
bool ReadText(const std::string& path, std::string& text, std::string& error) {
  if (path != "-") {
    if (HostReadRegularFile(path, text, error)) return true;
    error = path + ": " + error;
    return false;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
  if (!std::ferror(stdin)) return true;
  error = path + ": " + std::strerror(errno);
  return false;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

int Load(const std::string& jsonPath, const std::string& libName, const std::string* menuName) {
  std::string text, error;
  if (!ReadText(jsonPath, text, error)) return Fail(error);
  if (!LoadLibraryJson(text, libName, menuName, error)) {
    const std::string reason = LibraryFailureReason();
    if (!reason.empty() && (EndsWith(error, Meaning(LibCannotOpen)) || EndsWith(error, Meaning(LibCannotCreate)) ||
                            EndsWith(error, Meaning(LibWriteError))))
      error += ": " + reason;
    return Fail(jsonPath + ": " + error);
  }
  return 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool json = false;
  ShowOptions show;
  bool showOption = false;
  std::vector<std::string> words;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      words.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version" || a == "-V") {
      std::fputs(kVersion, stdout);
      return 0;
    }
    std::string key = a.substr(0, a.find('=')), value;
    if (key == "--open" || key == "--rows" || key == "--format") {
      if (key.size() < a.size()) {
        value = a.substr(key.size() + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        std::fprintf(stderr, "menulib: %s needs a value\n", key.c_str());
        return 2;
      }
      showOption = true;
      if (key == "--open") show.open = value;
      if (key == "--rows") {
        if (value != "25" && value != "43" && value != "50") {
          std::fprintf(stderr, "menulib: --rows takes 25, 43 or 50, not '%s'\n", value.c_str());
          return 2;
        }
        show.screen.rows = std::stoi(value);
      }
      if (key == "--format") {
        if (value != "ansi" && value != "text" && value != "html") {
          std::fprintf(stderr, "menulib: --format takes ansi, text or html, not '%s'\n", value.c_str());
          return 2;
        }
        show.format = value;
      }
    } else if (a == "--mono") {
      show.screen.mono = showOption = true;
    } else if (a == "--json") {
      json = true;
    } else {
      std::fprintf(stderr, "menulib: unknown option %s (see menulib --help)\n", a.c_str());
      return 2;
    }
  }
  if (words.empty()) return Usage();
  const std::string command = words[0];
  bool known = command == "list" || command == "dump" || command == "check" || command == "pack" ||
               command == "show" || command == "load";
  if (!known) {
    std::fprintf(stderr, "menulib: unknown command %s (see menulib --help)\n", command.c_str());
    return 2;
  }
  const bool named = command == "dump" || command == "show";
  std::size_t least = command == "load" ? 3 : 2;
  std::size_t most = named ? 3 : command == "load" ? 4 : 2;
  if (words.size() < least || words.size() > most) {
    std::fprintf(stderr, "menulib: %s takes %s (see menulib --help)\n", command.c_str(),
                 named                ? "a library and at most one menu name"
                 : command == "load" ? "a JSON file, a library and at most one menu name"
                                     : "one library name");
    return 2;
  }
  if (showOption && command != "show") {
    std::fprintf(stderr, "menulib: --open, --rows, --mono and --format go with show only\n");
    return 2;
  }
  // load names its JSON first; the library and menu follow.
  std::string jsonPath;
  if (command == "load") {
    jsonPath = words[1];
    words.erase(words.begin() + 1);
  }
  if (json && command != "dump") {
    std::fprintf(stderr, "menulib: --json goes with dump only\n");
    return 2;
  }

  Library lib;
  if (int rc = LibraryName(words[1], lib.name); rc != 0) return rc;
  std::string menuName;
  if (words.size() == 3 && !Utf8ToCp437(words[2], menuName)) {
    std::fprintf(stderr, "menulib: the menu name %s cannot be written in code page 437\n",
                 words[2].c_str());
    return 2;
  }

  // Rebuilt menus take the size of the screen the maker starts on.
  ScreenWidth = 80;
  ScreenHeight = 25;
  InitHeap();
  InitMenuEngine();
  InitLibraryIo();
  InitDosFiles();
  InitReplaceFile();

  if (command == "load") return Load(jsonPath, lib.name, words.size() == 3 ? &menuName : nullptr);
  if (command == "pack") return Pack(lib);
  // show starts a screen of its own; its reads lock one by one.
  if (command == "show") return Show(lib, words.size() == 3 ? &menuName : nullptr, show);
  // Readers see the library as one writer left it, from the first look to
  // the last.
  LibraryHold hold(lib.name, false);
  if (hold.Status() != MenuOk) {
    MenuStatus();
    return Fail(FileFailure(lib.name, LibCannotOpen));
  }
  if (command == "list") return List(lib);
  if (command == "dump") return Dump(lib, json, words.size() == 3 ? &menuName : nullptr);
  return Check(lib);
}

}  // namespace
}  // namespace tdms

int main(int argc, char** argv) { return tdms::Main(argc, argv); }
