// menulib's directory listing, check, pack and show, and what the commands
// share.
#include "cli/library_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/library_common.h"
#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "engine/replace_file.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "util/strings.h"

namespace tdms {
namespace cli {

int Fail(const CommandStreams& io, const std::string& text) {
  std::fprintf(io.err, "menulib: %s\n", text.c_str());
  return 1;
}

std::string DirectoryFullHint(const std::string& name) {
  LibraryDirectory dir;
  LongInt size = 0;
  if (ReadLibraryDirectory(name, dir, size) != MenuOk) return "";
  int obsolete = 0;
  for (int i = 1; i <= LibEntryCount; ++i) obsolete += EntryStateOf(dir, i) == EntryState::Obsolete;
  if (obsolete == 0) return ": no entry is obsolete, so packing frees none";
  return ": " + std::to_string(obsolete) + (obsolete == 1 ? " entry is" : " entries are") +
         " obsolete; menulib pack " + Cp437ForMessage(name) + (obsolete == 1 ? " frees it" : " frees them");
}

std::string FileFailure(const std::string& name, MenuStatusCode status) {
  const std::string file = LibraryFailureFile();
  const std::string reason = LibraryFailureReason();
  std::string text = Cp437ForMessage(file.empty() ? name : file) + ": " + MenuStatusText(status);
  if (!reason.empty()) text += ": " + reason;
  if (status == LibDirectoryFull) text += DirectoryFullHint(name);
  return text;
}

int Version(const LibraryDirectory& dir) { return RecordSizeOf(dir) == RecordSizeV1 ? 1 : 2; }

const char* StateName(EntryState s) {
  return s == EntryState::Live ? "live" : s == EntryState::Obsolete ? "obsolete" : "free";
}

bool OpenDirectory(Library& lib, const CommandStreams& io) {
  const MenuStatusCode status = ReadLibraryDirectory(lib.name, lib.dir, lib.size);
  if (status == 0) return true;
  Fail(io, FileFailure(lib.name, status));
  return false;
}

std::vector<int> LiveEntries(const LibraryDirectory& dir) {
  std::vector<int> out;
  for (int i = 1; i <= LibEntryCount; ++i)
    if (EntryStateOf(dir, i) == EntryState::Live && FindLibraryEntry(dir, EntryName(dir, i)) == i)
      out.push_back(i);
  return out;
}

// Such a menu can be neither read nor checked.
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
    out.push_back(Cp437ForMessage(lib.name) + ": entry " + std::to_string(i) + " \"" +
                  Cp437ForMessage(name) + "\" cannot be looked up: " + why);
  }
  return out;
}

ReaderHold::ReaderHold(const std::string& name, const CommandStreams& io) : hold(name, false) {
  ok = hold.Status() == MenuOk;
  if (!ok) {
    MenuStatus();
    Fail(io, FileFailure(name, LibCannotOpen));
  }
}

}  // namespace cli

using namespace cli;

namespace {

// The replace step's messages go to the streams of the pack under way,
// each with the reason of the call that failed just before it.
const CommandStreams* PackStreams = nullptr;
int MessagesShown = 0;

void CountAndShow(const std::string& text) {
  const std::string reason = LibraryFailureReason();
  ++MessagesShown;
  const std::string line = reason.empty() ? text : text + ": " + reason;
  // The file layer's messages name their files: escaped as a whole.
  std::fprintf(PackStreams->err, "menulib: %s\n", Cp437ForMessage(line).c_str());
}

}  // namespace

int LibraryName(const std::string& word, std::string& name, const CommandStreams& io) {
  std::string typed;
  if (!Utf8ToCp437(word, typed) || typed.empty()) {
    std::fprintf(io.err, "menulib: the library name %s cannot be written in code page 437\n",
                 EscapeForMessage(word).c_str());
    return 2;
  }
  struct stat st;
  const bool exists = stat(word.c_str(), &st) == 0;
  // Used whole, however long: a path the system cannot take is refused
  // when it is opened.
  name = exists ? typed : PathDefaultExtension(typed, "LIB");
  // So that packing keeps its spelling and its backup goes beside it.
  std::string spelt;
  if (!exists && FileExists(name) && Utf8ToCp437(DosHostPath(name), spelt) && !spelt.empty())
    name = spelt;
  return 0;
}

int ListLibrary(const std::string& name, const CommandStreams& io) {
  ReaderHold hold(name, io);
  if (!hold.ok) return 1;
  Library lib(name);
  if (!OpenDirectory(lib, io)) return 1;
  int used = 0;
  for (int i = 1; i <= LibEntryCount; ++i) used += EntryStateOf(lib.dir, i) != EntryState::Free;
  std::fprintf(io.out, "%s: version %d, %d of %d entries used, %ld bytes\n", Cp437ToUtf8(lib.name).c_str(),
               Version(lib.dir), used, LibEntryCount, long(lib.size));
  std::fprintf(io.out, "%5s  %-12s  %-8s  %10s  %10s\n", "entry", "name", "state", "offset", "size");
  for (int i = 1; i <= LibEntryCount; ++i) {
    EntryState s = EntryStateOf(lib.dir, i);
    std::string entryName = s == EntryState::Live ? Cp437ToUtf8(EntryName(lib.dir, i)) : "";
    std::int64_t size = EntryBlockSize(lib.dir, i, lib.size);
    std::string sizeText = size < 0 ? (s == EntryState::Free ? "-" : "bad") : std::to_string(size);
    // Pad by characters, not bytes, so UTF-8 names line up.
    std::size_t chars = s == EntryState::Live ? EntryName(lib.dir, i).size() : 0;
    std::string padded = entryName + std::string(chars < 12 ? 12 - chars : 0, ' ');
    std::fprintf(io.out, "%5d  %s  %-8s  %10ld  %10s\n", i, padded.c_str(), StateName(s),
                 long(EntryOffset(lib.dir, i)), sizeText.c_str());
  }
  return 0;
}

int CheckLibrary(const std::string& name, const CommandStreams& io) {
  ReaderHold hold(name, io);
  if (!hold.ok) return 1;
  Library lib(name);
  if (!OpenDirectory(lib, io)) return 1;
  std::vector<int> entries = LiveEntries(lib.dir);
  int failed = 0;
  for (int i : entries) {
    std::string menuName = EntryName(lib.dir, i);
    Menu m = ReadMenu(lib.name, menuName, nullptr);
    MenuStatusCode status = MenuStatus();
    DisposeMenu(m);
    if (status != 0) {
      Fail(io, Cp437ForMessage(lib.name) + ": menu " + Cp437ForMessage(menuName) + ": " + MenuStatusText(status));
      ++failed;
    }
  }
  for (const std::string& line : Unreachable(lib)) {
    Fail(io, line);
    ++failed;
  }
  if (failed > 0) return 1;
  std::fprintf(io.out, "%s: %zu menus read cleanly\n", Cp437ToUtf8(lib.name).c_str(), entries.size());
  return 0;
}

int PackLibraryFile(const std::string& name, const CommandStreams& io) {
  if (!ReplaceableName(name)) return Fail(io, Cp437ForMessage(InvalidNameMessage(name)));
  const std::string temp = TemporaryName(name);
  // One writer from the copy to the replacement.
  LibraryHold hold(name, true);
  PackLibrary(name, temp);
  MenuStatusCode status = MenuStatus();
  if (status == LibNoEntry) {
    // Not a failure: the library is as small as it gets.
    std::fprintf(io.err, "menulib: %s: nothing to pack: no entry is obsolete\n",
                 Cp437ForMessage(name).c_str());
    return 0;
  }
  if (status != 0)
    return Fail(io, "Unable to pack library. (" +
                        FileFailure(status == LibCannotCreate ? temp : name, status) + ")");
  MessagesShown = 0;
  PackStreams = &io;
  FileMessage = CountAndShow;
  DosForgetFailure();
  ReplaceWithNew(name);
  FileMessage = nullptr;
  PackStreams = nullptr;
  if (MessagesShown > 0) return 1;
  std::fprintf(io.out, "Library packed.\n");
  return 0;
}

int ShowLibraryMenu(const std::string& libName, const std::string* menuName, const ShowOptions& o,
                    const CommandStreams& io) {
  Library lib(libName);
  if (!OpenDirectory(lib, io)) return 1;
  std::string name;
  if (menuName != nullptr) {
    name = *menuName;
  } else {
    std::vector<int> live = LiveEntries(lib.dir);
    if (live.empty()) return Fail(io, Cp437ForMessage(lib.name) + " holds no menu");
    name = EntryName(lib.dir, live.front());
  }
  ScreenSnapshot shot;
  MenuStatusCode status = MenuOk;
  std::string error;
  if (!PictureLibraryMenu(lib.name, name, o.screen, o.open, shot, status, error)) {
    if (status != 0)
      return Fail(io, Cp437ForMessage(lib.name) + ": menu " + Cp437ForMessage(name) + ": " +
                      MenuStatusText(status));
    // The steps of --open as typed, and item names, are in it.
    return Fail(io, Cp437ForMessage(lib.name) + ": " + EscapeForMessage(error));
  }
  std::string format = o.format.empty() ? (isatty(fileno(io.out)) ? "ansi" : "text") : o.format;
  const std::string title = Cp437ToUtf8(lib.name) + " menu " + Cp437ToUtf8(name);
  std::string out = format == "html"   ? PictureHtml(shot, o.screen.mono, title)
                    : format == "ansi" ? PictureAnsi(shot, o.screen.mono)
                                       : PictureText(shot);
  std::fwrite(out.data(), 1, out.size(), io.out);
  return std::fflush(io.out) == 0 ? 0 : Fail(io, "cannot write the picture");
}

}  // namespace tdms
