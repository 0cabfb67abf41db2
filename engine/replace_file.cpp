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

namespace {

// Compared in upper case: file names are found whatever their case, so a
// target spelt menus.bak is its own backup.
bool OwnExtensionOk(const std::string& name) {
  const std::string upper = UpcaseString(name);
  return upper != ForceExtension(upper, "BAK") && upper != ForceExtension(upper, "$$$");
}

}  // namespace

bool ReplaceableName(const std::string& name) {
  return OwnExtensionOk(name) && OwnExtensionOk(DosLinkTarget(name));
}

std::string InvalidNameMessage(const std::string& name) { return "Invalid name used: " + name; }

std::string TemporaryName(const std::string& name) {
  return ForceExtension(DosLinkTarget(name), "$$$");
}

void ReplaceWithNew(const std::string& name) {
  if (!ReplaceableName(name)) {
    Show(InvalidNameMessage(name));
    return;
  }
  // A link stays as it is; the file behind it is the one replaced.
  std::string target = DosLinkTarget(name);
  std::string backup = ForceExtension(target, "BAK");
  std::string temp = ForceExtension(target, "$$$");
  if (FileExists(backup) && DosDelete(backup) != DosOk) {
    Show("Unable to delete old backup " + Quoted(backup));
    return;
  }
  if (FileExists(target) && DosRename(target, backup) != DosOk) {
    Show("Unable to rename old " + Quoted(target) + " to " + Quoted(backup));
    return;
  }
  if (DosRename(temp, target) != DosOk)
    Show("Unable to rename new " + Quoted(temp) + " to " + Quoted(target));
}

}  // namespace tdms
