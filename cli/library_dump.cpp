// menulib dump and load: the trees ReadMenu rebuilds, as an indented text or
// as JSON, and menus from that JSON back into a library.
#include <cerrno>
#include <cstring>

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

// The head of a JSON dump: the version and all ten entries.
std::string JsonHead(const Library& lib) {
  std::string out = "{\"version\":" + std::to_string(Version(lib.dir)) + ",\"entries\":[";
  for (int i = 1; i <= LibEntryCount; ++i) {
    EntryState s = EntryStateOf(lib.dir, i);
    out += (i > 1 ? "," : "");
    out += "{\"index\":" + std::to_string(i) + ",\"name\":" + JsonText(EntryName(lib.dir, i)) +
           ",\"state\":\"" + StateName(s) + "\",\"offset\":" +
           std::to_string(EntryOffset(lib.dir, i)) + "}";
  }
  return out + "],\"menus\":{";
}

void AppendMenu(const Library& lib, int entry, Menu m, bool json, bool first, std::string& out) {
  const std::string name = EntryName(lib.dir, entry);
  if (json) {
    out += (first ? "" : ",") + JsonText(name) + ":{\"exitKeys\":[" + ExitKeyList(m, ",") +
           "],\"root\":";
    AppendSubMenuJson(m->Root, out);
    out += "}";
    return;
  }
  out += "\nmenu " + Cp437ToUtf8(name) + " (entry " + std::to_string(entry) + ", offset " +
         std::to_string(EntryOffset(lib.dir, entry)) + ")\n  exit keys: " +
         (m->ExitKeys.Empty() ? std::string("none") : ExitKeyList(m, " ")) + "\n";
  TextSub(m->Root, 1, out);
}

// The whole text of a file (a regular one, never waited on), or of
// standard input for "-".
bool ReadText(const std::string& path, std::string& text, std::string& error) {
  if (path != "-") {
    if (HostReadRegularFile(path, text, error)) return true;
    error = EscapeForMessage(path) + ": " + error;
    return false;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
  if (!std::ferror(stdin)) return true;
  error = EscapeForMessage(path) + ": " + std::strerror(errno);
  return false;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int DumpLibrary(const std::string& libName, bool json, const std::string* menuName,
                const CommandStreams& io) {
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
  std::string out = json ? JsonHead(lib)
                         : Cp437ToUtf8(lib.name) + ": version " + std::to_string(Version(lib.dir)) + "\n";
  // What a full dump leaves out is said, though the dump itself is sound.
  if (menuName == nullptr)
    for (const std::string& line : Unreachable(lib)) Fail(io, line + "; not shown");

  int code = 0;
  bool first = true;
  for (int i : entries) {
    std::string name = EntryName(lib.dir, i);
    Menu m = ReadMenu(lib.name, name, nullptr);
    if (MenuStatusCode status = MenuStatus(); status != 0) {
      code = Fail(io, Cp437ForMessage(lib.name) + ": menu " + Cp437ForMessage(name) + ": " + MenuStatusText(status));
    } else {
      AppendMenu(lib, i, m, json, first, out);
      first = false;
    }
    DisposeMenu(m);
  }
  if (json) out += "}}\n";
  std::fputs(out.c_str(), io.out);
  return code;
}

int LoadLibraryFromJson(const std::string& jsonPath, const std::string& libName,
                        const std::string* menuName, const CommandStreams& io) {
  std::string text, error;
  if (!ReadText(jsonPath, text, error)) return Fail(io, error);
  if (!LoadLibraryJson(text, libName, menuName, error)) {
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
