// menulib dump and load: the trees ReadMenu rebuilds, as an indented text or
// as JSON, and menus from that JSON back into a library.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/library_commands.h"
#include "cli/library_common.h"
#include "engine/library_io.h"
#include "engine/menu_json.h"
#include "engine/menu_model.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {

using namespace cli;

namespace {

void TextSub(const SubMenuDesc* s, int depth, std::string& out);

void TextItems(const SubMenuDesc* s, int depth, std::string& out) {
  const std::string pad(std::size_t(depth) * 2, ' ');
  char buf[200];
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

void TextSub(const SubMenuDesc* s, int depth, std::string& out) {
  const std::string pad(std::size_t(depth) * 2, ' ');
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
  TextItems(s, depth, out);
}

std::string ExitKeyList(Menu m, const char* sep) {
  std::string out;
  for (int c = 0; c < 256; ++c)
    if (m->ExitKeys.Has(Byte(c))) out += (out.empty() ? "" : sep) + std::to_string(c);
  return out;
}

// The directory as the JSON dump lists it: all ten entries.
std::vector<JsonEntry> JsonEntries(const Library& lib) {
  std::vector<JsonEntry> out;
  for (int i = 1; i <= LibEntryCount; ++i)
    out.push_back({i, EntryName(lib.dir, i), StateName(EntryStateOf(lib.dir, i)), EntryOffset(lib.dir, i)});
  return out;
}

void AppendMenu(const Library& lib, int entry, Menu m, std::string& out) {
  const std::string name = EntryName(lib.dir, entry);
  out += "\nmenu " + Cp437ToUtf8(name) + " (entry " + std::to_string(entry) + ", offset " +
         std::to_string(EntryOffset(lib.dir, entry)) + ")\n  exit keys: " +
         (m->ExitKeys.Empty() ? std::string("none") : ExitKeyList(m, " ")) + "\n";
  TextSub(m->Root, 1, out);
}

// The JSON input, read in chunks by the loader: a regular file (never
// waited on), or standard input for "-"; -1 with the reason when it cannot
// be opened.
int OpenJson(const std::string& path, std::string& error) {
  if (path == "-") return 0;
  const int fd = HostOpenRegularFile(path, error);
  if (fd < 0) error = EscapeForMessage(path) + ": " + error;
  return fd;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int DumpLibrary(const std::string& libName, bool json, const std::string* menuName,
                const CommandStreams& io, bool compact) {
  ReaderHold hold(libName, io);
  if (!hold.ok) return 1;
  Library lib(libName);
  if (!OpenDirectory(lib, io)) return 1;
  std::vector<int> entries;
  if (menuName != nullptr) {
    int i = FindLibraryEntry(lib.dir, *menuName);
    if (i == 0 || EntryStateOf(lib.dir, i) != EntryState::Live)
      return Fail(io, Cp437ForMessage(lib.name) + " has no menu named " + Cp437ForMessage(*menuName));
    entries.push_back(i);
  } else {
    entries = LiveEntries(lib.dir);
  }
  std::string out = json ? "" : Cp437ToUtf8(lib.name) + ": version " + std::to_string(Version(lib.dir)) + "\n";
  // What a full dump leaves out is said, though the dump itself is sound.
  if (menuName == nullptr)
    for (const std::string& line : Unreachable(lib)) Fail(io, line + "; not shown");

  int code = 0;
  std::vector<std::pair<std::string, Menu>> menus;
  for (int i : entries) {
    std::string name = EntryName(lib.dir, i);
    Menu m = ReadMenu(lib.name, name, nullptr);
    if (MenuStatusCode status = MenuStatus(); status != 0) {
      code = Fail(io, Cp437ForMessage(lib.name) + ": menu " + Cp437ForMessage(name) + ": " + MenuStatusText(status));
      DisposeMenu(m);
    } else if (json) {
      menus.emplace_back(name, m);  // kept until the text is made
    } else {
      AppendMenu(lib, i, m, out);
      DisposeMenu(m);
    }
  }
  if (json) out = LibraryDumpJson(Version(lib.dir), JsonEntries(lib), menus, !compact);
  for (auto& named : menus) DisposeMenu(named.second);
  std::fputs(out.c_str(), io.out);
  return code;
}

int LoadLibraryFromJson(const std::string& jsonPath, const std::string& libName,
                        const std::string* menuName, const CommandStreams& io) {
  std::string error;
  const int fd = OpenJson(jsonPath, error);
  if (fd < 0) return Fail(io, error);
  const bool loaded = LoadLibraryJsonFd(fd, libName, menuName, error);
  if (fd != 0) close(fd);
  if (!loaded) {
    // As every program says it, whatever was being read.
    if (error == "out of memory") return Fail(io, error);
    const std::string reason = LibraryFailureReason();
    if (!reason.empty() && (EndsWith(error, MenuStatusText(LibCannotOpen)) ||
                            EndsWith(error, MenuStatusText(LibCannotCreate)) ||
                            EndsWith(error, MenuStatusText(LibWriteError))))
      error += ": " + reason;
    return Fail(io, EscapeForMessage(jsonPath) + ": " + error);
  }
  return 0;
}

}  // namespace tdms
