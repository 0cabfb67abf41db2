#include "cli/menu_run.h"

#include <unistd.h>

#include <cerrno>

#include "engine/library_hold.h"
#include "engine/library_io.h"
#include "engine/menu_choice.h"
#include "platform/cp437.h"
#include "util/strings.h"

namespace tdms {
namespace {

std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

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
