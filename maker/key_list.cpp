#include "maker/key_list.h"

#include <string>

#include "maker/dialogs.h"
#include "platform/dos_files.h"
#include "util/strings.h"

namespace tdms {

namespace {

constexpr const char kKeyListName[] = "KEYCODES.DAT";
constexpr const char kFirstLine[] = "(*---------------------------------------------";
constexpr const char kSecondLine[] = "  PELMOXAR PULLDOWN MENU OPTIONS AND KEYS ";
constexpr const char kLastLine[] = "-----------------------------------------------*)";
constexpr std::size_t kNameColumns = 25;
constexpr std::size_t kOldKeyColumns = 5;

// One run of the command: the next new key and the list file. Once a write
// fails nothing more is written, but the renumbering goes on.
LongInt gCounter = 1;
DosHandle gList = 0;
bool gListOpen = false;
bool gListFailed = false;

std::string PadLeft(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

void WriteLine(const std::string& text) {
  if (!gListOpen || gListFailed) return;
  std::string line = text + "\r\n";
  Word done = 0;
  if (DosWrite(gList, line.data(), Word(line.size()), done) != DosOk || done != line.size())
    gListFailed = true;
}

}  // namespace

std::string KeyListLine(const std::string& name, LongInt oldKey, LongInt newKey) {
  return PadLeft(name, kNameColumns) + " " + PadLeft(LongToText(oldKey), kOldKeyColumns) +
         " ---> " + LongToText(newKey);
}

void ListAndRenumber(SubMenuDesc* S) {
  if (!S) return;
  for (ItemDesc* I = S->FirstItem; I; I = I->Next) {
    WriteLine(KeyListLine(StringFromHeap(I->Name), I->Key, gCounter));
    I->Key = gCounter;
    ++gCounter;
    if (I->Child) ListAndRenumber(I->Child);
  }
}

void RenumberKeys() {
  if (!AskYesNo("Are you sure you want to renumber all keys?")) return;
  MarkChanged();
  gCounter = 1;
  gListFailed = false;
  gListOpen = DosCreate(kKeyListName, gList) == DosOk;
  if (!gListOpen) gListFailed = true;
  WriteLine(kFirstLine);
  WriteLine(kSecondLine);
  WriteLine("");
  ListAndRenumber(UserMenu ? UserMenu->Root : nullptr);
  WriteLine(kLastLine);
  if (gListOpen) {
    // A close that fails may have lost the last bytes.
    if (DosClose(gList) != DosOk) gListFailed = true;
    gListOpen = false;
  }
  // The keys are renumbered either way; a list that could not be written
  // is said instead of the word of success.
  ShowMessage(gListFailed ? "Unable to write KEYCODES.DAT." : "All keys renumbered.");
}

bool KeysCommand(CommandCode) {
  RenumberKeys();
  return false;
}

}  // namespace tdms
