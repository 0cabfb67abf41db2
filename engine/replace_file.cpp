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
  const std::string upper = UpcasePath(name);
  return upper != PathForceExtension(upper, "BAK") && upper != PathForceExtension(upper, "$$$");
}

// Copies file `from` to the new file `to` and flushes it, for a disk
// without links.
bool CopyFile(const std::string& from, const std::string& to) {
  DosHandle in, out;
  if (DosOpen(from, DosAccess::Read, in) != DosOk) return false;
  if (DosCreateExclusive(to, out) != DosOk) {
    DosClose(in);
    return false;
  }
  DosCopyPermissions(in, out);
  static Byte buffer[16384];
  bool ok = true;
  for (;;) {
    Word got = 0, put = 0;
    if (DosRead(in, buffer, sizeof buffer, got) != DosOk) ok = false;
    if (!ok || got == 0) break;
    if (DosWrite(out, buffer, got, put) != DosOk || put != got) ok = false;
  }
  ok = ok && DosFlush(out) == DosOk;
  DosClose(in);
  DosClose(out);
  if (!ok) DosDelete(to);
  return ok;
}

// Makes `backup` a second name of `target`, replacing the old backup in one
// step, so that the old contents are under one name or the other at every
// moment: a link (or a copy) under a name of its own is renamed over it.
// Answers the message for a failure, empty on success.
std::string KeepAsBackup(const std::string& target, const std::string& backup) {
  const std::string side = DosUniqueName(backup);
  DosDelete(side);  // left by an earlier run of this process number
  DosError linked = DosLink(target, side);
  if (linked == DosInvalidAccess && !CopyFile(target, side)) linked = DosAccessDenied;
  else if (linked == DosInvalidAccess) linked = DosOk;
  if (linked != DosOk) return "Unable to rename old " + Quoted(target) + " to " + Quoted(backup);
  const bool oldBackup = DosProbe(backup) == DosOk;
  if (DosReplace(side, backup) != DosOk) {
    DosDelete(side);
    if (oldBackup) return "Unable to delete old backup " + Quoted(backup);
    return "Unable to rename old " + Quoted(target) + " to " + Quoted(backup);
  }
  return "";
}

}  // namespace

bool ReplaceableName(const std::string& name) {
  return OwnExtensionOk(name) && OwnExtensionOk(DosLinkTarget(name));
}

std::string InvalidNameMessage(const std::string& name) { return "Invalid name used: " + name; }

std::string TemporaryName(const std::string& name) {
  return PathForceExtension(DosLinkTarget(name), "$$$");
}

void ReplaceWithNew(const std::string& name) {
  if (!ReplaceableName(name)) {
    Show(InvalidNameMessage(name));
    return;
  }
  // A link stays as it is; the file behind it is the one replaced. Names
  // are derived from the whole path.
  const std::string target = DosLinkTarget(name);
  const std::string backup = PathForceExtension(target, "BAK");
  const std::string temp = PathForceExtension(target, "$$$");
  // Without a copy nothing is touched.
  if (DosProbe(temp) != DosOk) {
    Show("Unable to rename new " + Quoted(temp) + " to " + Quoted(target));
    return;
  }
  if (DosProbe(target) == DosOk) {
    std::string failure = KeepAsBackup(target, backup);
    if (!failure.empty()) {
      Show(failure);
      return;
    }
  }
  // The copy replaces the library in one step: the name always stands for
  // the old library or the new one.
  if (DosReplace(temp, target) != DosOk) {
    Show("Unable to rename new " + Quoted(temp) + " to " + Quoted(target));
    return;
  }
  DosFlushFolderOf(target);
}

}  // namespace tdms
