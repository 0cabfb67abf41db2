#include "cli/menu_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/library_hold.h"
#include "engine/library_io.h"
#include "engine/menu_choice.h"
#include "engine/menu_json.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "util/options.h"
#include "util/strings.h"

namespace tdms {
namespace {

std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A library begins with its signature as a name field: the length byte 12
// and "KVRAMENULIB" with the version digit.
bool StartsAsLibrary(const char* b, std::size_t n) {
  static constexpr char kSignature[] = "\x0cKVRAMENULIB";
  const std::size_t len = sizeof kSignature - 1;
  return n > len && std::memcmp(b, kSignature, len) == 0 && (b[len] == '1' || b[len] == '2');
}

bool StartsAsJson(const char* b, std::size_t n) {
  std::size_t i = 0;
  if (n >= 3 && std::memcmp(b, "\xef\xbb\xbf", 3) == 0) i = 3;  // a UTF-8 byte order mark
  while (i < n && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r')) ++i;
  return i < n && (b[i] == '{' || b[i] == '[');
}

bool CodePageText(const std::string& utf8, std::string& cp437) {
  return Utf8ToCp437(utf8, cp437) && cp437.size() <= kMaxStringLength;
}

}  // namespace

MenuFileKind MenuFileKindOf(const std::string& path) {
  if (path == "-") return MenuFileKind::Json;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return MenuFileKind::Library;
  MenuFileKind kind = MenuFileKind::Library;
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    if (S_ISREG(st.st_mode)) {
      char head[512];
      ssize_t n;
      do n = pread(fd, head, sizeof head, 0);
      while (n < 0 && errno == EINTR);
      if (n > 0 && !StartsAsLibrary(head, std::size_t(n)) && StartsAsJson(head, std::size_t(n)))
        kind = MenuFileKind::Json;
    }
  }
  close(fd);
  return kind;
}

Menu ReadJsonMenuToRun(const std::string& path, const std::string& menuName, std::string& error) {
  const std::string shown = path == "-" ? "standard input" : EscapeForMessage(path);
  // Named files must still be regular when opened: the kind was told
  // before, and a FIFO put there since is refused, not waited on.
  std::string why;
  const int fd = path == "-" ? 0 : HostOpenRegularFile(path, why);
  if (fd < 0) {
    error = shown + ": " + why;
    return nullptr;
  }
  JsonLibrary lib;
  MenuStatus();
  const bool parsed = ParseLibraryJsonFd(fd, lib, error, 0, menuName);
  if (fd != 0) close(fd);
  if (!parsed) {
    error = shown + ": " + error;
    return nullptr;
  }
  Menu found = nullptr;
  for (JsonMenu& jm : lib.menus)
    if (found == nullptr && UpcaseString(jm.name) == UpcaseString(menuName)) std::swap(found, jm.menu);
  DisposeJsonLibrary(lib);
  if (found == nullptr) error = shown + " has no menu named " + EscapeForMessage(Cp437ToUtf8(menuName));
  return found;
}

bool ParseInlineMenu(const std::vector<std::string>& words, InlineMenu& out, std::string& error) {
  if (words.empty()) {
    error = "--menu needs a title and items: --menu TITLE KEY TEXT [KEY TEXT ...]";
    return false;
  }
  if (!CodePageText(words[0], out.title)) {
    error = "the title " + EscapeForMessage(words[0]) +
            " cannot be written in code page 437 in at most 255 characters";
    return false;
  }
  if (words.size() == 1) {
    error = "--menu needs at least one item: KEY TEXT";
    return false;
  }
  out.items.clear();
  for (std::size_t i = 1; i < words.size(); i += 2) {
    long long key = 0;
    if (!ParseWholeNumber(words[i], INT32_MIN, INT32_MAX, key)) {
      error = "--menu: '" + EscapeForMessage(words[i]) + "' is not an item key (a 32-bit whole number)";
      if (words[i].rfind("--", 0) == 0) error += "; options go before --menu";
      return false;
    }
    if (i + 1 == words.size()) {
      error = "--menu: the key " + words[i] + " has no text (each item is KEY TEXT)";
      return false;
    }
    std::string text;
    if (!CodePageText(words[i + 1], text)) {
      error = "the item text " + EscapeForMessage(words[i + 1]) +
              " cannot be written in code page 437 in at most 255 characters";
      return false;
    }
    out.items.emplace_back(LongInt(key), text);
  }
  return true;
}

Menu BuildInlineMenu(const InlineMenu& given) {
  JsonBox root;
  root.title = given.title;
  if (given.bar) root.orientation = Horizontal;
  for (const auto& [key, text] : given.items) {
    JsonItem item;
    item.name = text;
    item.key = key;
    root.items.push_back(std::move(item));
  }
  return BuildShortMenu(root);
}

bool RootItemsFit(Menu m) {
  const SubMenuDesc* s = m->Root;
  if (s == nullptr) return false;
  const int fw = FrameWidth[s->NoFrame ? 1 : 0];
  for (const ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
    const int len = HeapStringLength(it->Name);
    const bool bar = s->Orientation == Horizontal;
    const int right = bar ? s->Left + it->Pos + len + 3 * fw - 2 : s->Left + len - 1 + 4 * fw;
    const int bottom = bar ? s->Top + 2 * fw : s->Top + it->Pos - 1 + 2 * fw;
    if (right > s->Right || bottom > s->Bottom) return false;
  }
  return true;
}

Menu ReadMenuToRun(const std::string& libName, const std::string& shownName,
                   const std::string& menuName, std::string& error) {
  Menu m = ReadMenu(libName, menuName, nullptr);
  const MenuStatusCode status = MenuStatus();
  if (status == MenuOk && m != nullptr) return m;
  if (m != nullptr) DisposeMenu(m);
  // A missing library is said plainly; any other gets the system's reason.
  const std::string reason = LibraryFailureWasMissing() ? "" : LibraryFailureReason();
  if (LibraryUnusable(status))
    error = shownName + ": " + MenuStatusText(status) +
            (status == LibCannotOpen && !reason.empty() ? ": " + reason : "");
  else if (status == LibNoEntry)
    error = shownName + " has no menu named " + Cp437ForMessage(menuName);
  else  // a menu that reads as nothing at all is damaged too
    error = shownName + ": menu " + Cp437ForMessage(menuName) + ": " +
            MenuStatusText(status != MenuOk ? status : LibDamagedData);
  return nullptr;
}

RunOutcome RunMenu(Menu m, const RunOptions& o, const ItemDesc*& chosen, std::string& error) {
  for (;;) {
    Byte how = 0;
    MenuChoice(m, how);
    if (MenuErrorCode != 0) {
      error = std::string("the menu cannot be shown: ") + MenuStatusText(MenuStatus());
      return RunOutcome::Failed;
    }
    const SubMenuDesc* s = m->Current;
    chosen = s != nullptr ? s->CurrentItem : nullptr;
    if (MenuLastCommand == MenuCmdQuit || how == 27 || chosen == nullptr) {
      chosen = nullptr;
      return RunOutcome::Left;
    }
    const std::string command = o.exec ? ItemCommand(chosen) : "";
    if (command.empty()) return RunOutcome::Chosen;
    if (!LaunchCommand(command, o.launcher, error)) return RunOutcome::Failed;
  }
}

std::string ChoiceText(const ItemDesc* item, PrintWhat what) {
  switch (what) {
    case PrintWhat::Key: return std::to_string(item->Key);
    case PrintWhat::Name: return Cp437ToUtf8(Trimmed(StringFromHeap(item->Name)));
    case PrintWhat::Help: return Cp437ToUtf8(StringFromHeap(item->Help));
  }
  return "";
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

}  // namespace tdms
