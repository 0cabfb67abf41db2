#include "engine/replace_file.h"

#include "platform/dos_files.h"
#include "util/strings.h"

namespace tdms {

FileMessageProc FileMessage = nullptr;

void InitReplaceFile() { FileMessage = nullptr; }

namespace {

void Show(const std::string& text) {
  if (FileMessage != nullptr) FileMessage(text);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

bool FileExists(const std::string& name) {
  DosHandle h;
  if (DosOpen(name, DosAccess::Read, h) != DosOk) return false;
  DosClose(h);
  return true;
}

void ReplaceWithNew(const std::string& name) {
  std::string backup = ForceExtension(name, "BAK");
  std::string temp = ForceExtension(name, "$$$");
  if (name == backup || name == temp) {
    Show("Invalid name used: " + name);
    return;
  }
  if (FileExists(backup) && DosDelete(backup) != DosOk) {
    Show("Unable to delete old backup " + Quoted(backup));
    return;
  }
  if (FileExists(name) && DosRename(name, backup) != DosOk) {
    Show("Unable to rename old " + Quoted(name) + " to " + Quoted(backup));
    return;
  }
  if (DosRename(temp, name) != DosOk)
    Show("Unable to rename new " + Quoted(temp) + " to " + Quoted(name));
}

}  // namespace tdms
