/*
 * Carries out DOS-style file calls on a POSIX file system: names are resolved to host paths, open
 * files sit in a fixed table of handles, and errno values become DOS error codes. A call on a name
 * first goes through DosHostPath, which finds the spelling on disk whatever the case; a call on a
 * handle first goes through FileOf. Failures pass through Failed, which records error, name and
 * reason in one shared record for a later message. A shared fault plan counts calls, can make
 * chosen ones fail, simulates a small disk and can end the process before a chosen disk change.
 * InitDosFiles puts all of this state back to its start. The table and both records are plain
 * globals without locking, so calls must not overlap between threads.
 */
#include "platform/dos_files.h"

#include "platform/cp437.h"
#include "util/strings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace tdms {

// Holds both the settings of a test and the running counters they are compared with. Setting a
// fault in mid-run therefore has to allow for the calls already counted, or follow InitDosFiles,
// which resets both.
DosFaultPlan DosFaults;

namespace {

// DOS hands out handles 5 and up (0 to 4 are the standard devices).
constexpr DosHandle FirstHandle = 5;
// Valid handles are therefore 5 to 36.
constexpr int HandleSlots = 32;

// A slot is free exactly when fd is negative; Install and FileOf both rely on this.
struct OpenFile {
  int fd = -1;
  DosAccess access = DosAccess::Read;
  std::string name;  // for messages
};

OpenFile Files[HandleSlots];
// A successful call does not clear this, so it is only meaningful after a call that failed or
// wrote short. Errors returned without Failed, such as DosInvalidHandle, leave the previous record
// in place.
DosFailure LastFailure;

// Notes a failure of a call on `name` and answers its error.
DosError Failed(DosError error, const std::string& name, const std::string& reason) {
  LastFailure.error = error;
  LastFailure.name = name;
  LastFailure.reason = reason;
  return error;
}

// The host's own words are preferred; with errno 0 there are none, so the DOS text for the error
// stands in.
DosError Failed(DosError error, const std::string& name, int hostError) {
  return Failed(error, name, hostError != 0 ? std::strerror(hostError) : DosErrorText(error));
}

// What a name that is not a regular file is, as a reason.
const char* KindReason(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

// Every operation that changes the disk passes here first, so that a test
// can end the process between any two of them.
void FileOperation() {
  // The count goes up before the change is made: with endAtOp at 3, two operations reach the disk
  // and the process ends before the third. _exit runs no destructors or exit handlers, so nothing
  // gets tidied up, much as in a real crash.
  if (++DosFaults.fileOps == DosFaults.endAtOp) _exit(DosCrashExit);
}

// Answers null for a handle out of range and for one whose slot is closed, so callers need just
// one test.
OpenFile* FileOf(DosHandle handle) {
  if (handle < FirstHandle || handle >= FirstHandle + HandleSlots) return nullptr;
  OpenFile* f = &Files[handle - FirstHandle];
  return f->fd >= 0 ? f : nullptr;
}

// Any errno without a closer DOS meaning ends up as access denied; the exact cause survives in the
// reason text that Failed stores.
DosError ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return DosFileNotFound;
    case ENOTDIR: return DosPathNotFound;
    case EMFILE:
    case ENFILE: return DosTooManyOpenFiles;
    case ENAMETOOLONG: return DosPathTooLong;
    case EROFS: return DosWriteProtected;
    case ENOSPC:
    case EDQUOT: return DosDiskFull;
    case EEXIST: return DosAccessDenied;
    default: return DosAccessDenied;
  }
}

// A missing file in a missing folder is "path not found", as on DOS.
DosError MissingError(const std::string& path) {
  // Without a slash the parent is the current folder, and with the only slash in front it is the
  // root, so in both cases only the file itself can be missing.
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return DosFileNotFound;
  struct stat st;
  std::string parent = path.substr(0, slash);
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosPathNotFound;
  return DosFileNotFound;
}

// The error for errno e on host path `path`, noted as the failure of a call
// on the DOS name `name`.
DosError ErrorFor(int e, const std::string& path, const std::string& name) {
  // ENOENT alone needs a look at the disk, as the host uses it for a missing file and a missing
  // folder alike.
  DosError error = e == ENOENT ? MissingError(path) : ErrorFromErrno(e);
  if (error == DosPathTooLong) return Failed(error, name, DosErrorText(error));
  return Failed(error, name, e);
}


// Equal names once upper-cased by the code page rule (as DOS compares
// them); names that are not code page text only match byte for byte.
bool SameFolded(const std::string& a, const std::string& b) {
  // The comparison is made on code page text because upper-casing works on single code page bytes,
  // not on UTF-8 sequences.
  std::string ca, cb;
  if (!Utf8ToCp437(a, ca) || !Utf8ToCp437(b, cb)) return a == b;
  return UpcaseString(ca) == UpcaseString(cb);
}

// Whether directory entry `entry` is `name` but for case. `want` is name
// folded once for the whole folder (wantText false: name is not code page
// text). Entries in printable ASCII, nearly all of them, fold byte for
// byte without a conversion.
bool MatchesFolded(const char* entry, const std::string& name, const std::string& want,
                   bool wantText) {
  std::size_t len = 0;
  bool plain = true;
  for (; entry[len] != '\0'; ++len)
    if (Byte(entry[len]) < 0x20 || Byte(entry[len]) > 0x7E) plain = false;
  if (!plain || !wantText) return SameFolded(entry, name);
  // In a plain entry one byte is one character, so its length can be compared with the code page
  // form directly. An accented entry could not take this path: its letter is two or three bytes in
  // UTF-8 but one in want.
  if (len != want.size()) return false;
  for (std::size_t i = 0; i < len; ++i)
    if (Upcase(Byte(entry[i])) != Byte(want[i])) return false;
  return true;
}

// The spelling on disk of component `name` inside folder `dir`, when one
// differs from it only in case; the first in byte order, so that a folder
// holding both MENU.LIB and menu.lib answers the same one every time.
bool FindFolded(const std::string& dir, const std::string& name, std::string& found) {
  // DosHostPath passes an empty folder for the first part of a relative name, which means the
  // current directory.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  std::string want;
  const bool wantText = Utf8ToCp437(name, want);
  if (wantText) want = UpcaseString(want);
  bool any = false;
  while (dirent* e = readdir(d)) {
    const char* entry = e->d_name;
    if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
    // The whole folder is read even after a match, since readdir gives no useful order. Of
    // MENU.LIB and menu.lib the first wins, because 'M' (4Dh) sorts below 'm' (6Dh). Whatever
    // found held on entry is ignored until any is set.
    if (MatchesFolded(entry, name, want, wantText) && (!any || found.compare(entry) > 0)) {
      found = entry;
      any = true;
    }
  }
  closedir(d);
  return any;
}

// Uses lstat so that a link whose target is gone still counts as a name that is taken.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// With failAt at 3 only the third call fails, or the third and all later ones when failLater is
// set. Zero or less turns the fault off.
bool Failing(std::int64_t calls, std::int64_t failAt) {
  if (failAt <= 0) return false;
  return calls == failAt || (DosFaults.failLater && calls > failAt);
}

// Sizes beyond 2147483647 are reported as that value, the largest a DOS position can hold. On -1,
// errno is still that of fstat, which callers pass on.
LongInt SizeOfFd(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : LongInt(st.st_size);
}

// Writes all of n bytes unless the system refuses; answers the count written.
std::size_t WriteAll(int fd, const Byte* p, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = write(fd, p + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so one is supplied here; DosWrite reads errno to
    // explain a short count.
    if (r == 0) errno = ENOSPC;
    if (r <= 0) break;
    done += std::size_t(r);
  }
  return done;
}

// The host path `found` (what name resolved to) with its last component
// spelt as in the DOS name.
std::string GivenSpelling(const std::string& name, const std::string& found) {
  // Example: the name GAMES\Menu.Lib that resolved to games/MENU.LIB gives games/Menu.Lib. The
  // folder part stays as found, since only the last component is being named.
  std::size_t cut = name.find_last_of("\\/");
  std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
  std::string spelt;
  for (char c : last) {
    if (c == '\0') break;
    if (Byte(c) >= 0x80)
      AppendCp437Utf8(Byte(c), spelt);
    else
      spelt += c;
  }
  std::size_t slash = found.rfind('/');
  // These have no spelling of their own to apply, so the resolved path is kept.
  if (spelt.empty() || spelt == "." || spelt == "..") return found;
  return slash == std::string::npos ? spelt : found.substr(0, slash + 1) + spelt;
}

}  // namespace

// Resolves a name part by part against the disk, where an exact match wins over one that differs
// in case. It does not fail: parts that cannot be found keep the spelling given, so the result
// also serves to create a new file. For example, games\New.dat with only a folder GAMES on disk
// becomes GAMES/New.dat.
std::string DosHostPath(const std::string& dosName) {
  // Names end at NUL, as DOS names do. The characters are code page 437;
  // on disk, names beyond ASCII are spelt in UTF-8.
  std::string s;
  for (char c : dosName) {
    if (c == '\0') break;
    if (c == '\\')
      s += '/';
    else if (Byte(c) >= 0x80)
      AppendCp437Utf8(Byte(c), s);
    else
      s += c;
  }
  if (s.empty()) return s;

  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t slash = s.find('/', start);
    if (slash == std::string::npos) slash = s.size();
    // Empty parts are dropped, so doubled and trailing slashes vanish: a//b/ gives a and b.
    if (slash > start) parts.push_back(s.substr(start, slash - start));
    start = slash + 1;
  }

  // The leading slash was lost in the splitting and is put back here, or an absolute name would
  // turn relative.
  std::string path = s[0] == '/' ? "/" : "";
  bool missing = false;  // below a missing folder nothing can be found
  for (const std::string& part : parts) {
    std::string name = part;
    if (!missing && part != "." && part != "..") {
      // The exact spelling is tried first, which saves reading the folder and lets a name reach
      // its own file when two differ only in case.
      std::string exact = path.empty() || path.back() == '/' ? path + part : path + '/' + part;
      if (!Exists(exact)) {
        std::string found;
        if (FindFolded(path, part, found))
          name = found;
        else
          missing = true;
      }
    }
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
  }
  return path;
}

const char* DosErrorText(DosError error) {
  switch (error) {
    case DosOk: return "no error";
    case DosFileNotFound: return "the file does not exist";
    case DosPathNotFound: return "the folder does not exist";
    case DosTooManyOpenFiles: return "too many open files";
    case DosAccessDenied: return "access denied";
    case DosInvalidHandle: return "the file is not open";
    case DosInvalidAccess: return "not possible here";
    case DosWriteProtected: return "the disk is read-only";
    case DosSeekError: return "the position is out of range";
    case DosWriteFault: return "write fault";
    case DosReadFault: return "read fault";
    case DosLockViolation: return "the file is in use";
    case DosDiskFull: return "the disk is full";
    case DosFileExists: return "the file exists";
    case DosPathTooLong: return "the path is too long";
  }
  // Reached only for a value that is none of the cases above.
  return "unknown error";
}

// The reference is to the shared record, which the next failure overwrites. Code that must run
// other file calls before reporting should copy it and hand the copy to DosRecallFailure
// afterwards.
const DosFailure& DosLastFailure() { return LastFailure; }

void DosForgetFailure() { LastFailure = DosFailure{}; }

void DosRecallFailure(const DosFailure& failure) { LastFailure = failure; }

// Closes every open file and forgets all handles, so none obtained earlier may be used after this.
// The fault counters start from zero again.
void InitDosFiles() {
  for (OpenFile& f : Files) {
    if (f.fd >= 0) close(f.fd);
    f = OpenFile{};
  }
  DosFaults = DosFaultPlan{};
  DosForgetFailure();
}

int DosOpenHandleCount() {
  int n = 0;
  for (const OpenFile& f : Files)
    if (f.fd >= 0) ++n;
  return n;
}

// Takes ownership of fd: it ends up in a slot or is closed here, so callers never close it after
// this call. The lowest free slot is used, which means a handle number comes back into use soon
// after its file is closed.
static DosError Install(int fd, DosAccess access, const std::string& name, DosHandle& handle) {
  for (int i = 0; i < HandleSlots; ++i) {
    if (Files[i].fd < 0) {
      Files[i].fd = fd;
      Files[i].access = access;
      Files[i].name = name;
      handle = DosHandle(FirstHandle + i);
      return DosOk;
    }
  }
  close(fd);
  return Failed(DosTooManyOpenFiles, name, EMFILE);
}

DosError DosOpen(const std::string& name, DosAccess access, DosHandle& handle) {
  handle = 0;
  // The fault strikes before the name is resolved, and only on this one call; failLater has no
  // effect on opens.
  if (++DosFaults.openCalls == DosFaults.failOpen)
    return Failed(DosAccessDenied, name, EACCES);
  std::string path = DosHostPath(name);
  int flags = access == DosAccess::Read ? O_RDONLY
              : access == DosAccess::Write ? O_WRONLY
                                           : O_RDWR;
  // Non-blocking, so that a FIFO or a device cannot hold the open; the
  // type is checked before anything is read.
  int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, because the stat below may change errno.
    const int e = errno;
    struct stat st;
    // A socket, or a FIFO opened for writing without a reader.
    if ((e == ENXIO || e == EISDIR) && stat(path.c_str(), &st) == 0)
      return Failed(DosAccessDenied, name, KindReason(st.st_mode));
    return ErrorFor(e, path, name);
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    return Failed(DosAccessDenied, name, e);
  }
  // Checked on the descriptor rather than the name, so the answer concerns the very file that was
  // opened.
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return Failed(DosAccessDenied, name, KindReason(st.st_mode));
  }
  // Non-blocking mode was only wanted for the open itself; reads and writes go on in the ordinary
  // mode.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Install(fd, access, name, handle);
}

// Asks whether name is a regular file without using up a handle. A missing file or folder is an
// ordinary answer here and leaves the last failure untouched; other refusals are recorded. Links
// are followed, so one that leads nowhere counts as missing.
DosError DosProbe(const std::string& name) {
  std::string path = DosHostPath(name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return e == ENOENT ? MissingError(path) : DosPathNotFound;
    return ErrorFor(e, path, name);
  }
  if (!S_ISREG(st.st_mode)) return Failed(DosAccessDenied, name, KindReason(st.st_mode));
  return DosOk;
}

// Empties an existing file in place, so its permissions, its hard links and the target of a
// symbolic link are kept. DosCreateNew is the one that makes a fresh file instead.
DosError DosCreate(const std::string& name, DosHandle& handle) {
  handle = 0;
  std::string path = DosHostPath(name);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Failed(DosAccessDenied, name, KindReason(st.st_mode));
    // Truncation frees the old contents, so the simulated disk gets them back: 100 bytes free and
    // an old file of 40 make 140.
    if (DosFaults.diskFree >= 0) DosFaults.diskFree += st.st_size;
  }
  FileOperation();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return ErrorFor(errno, path, name);
  // The name may have come to mean something else since the stat above, so the opened file is
  // examined again.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Tells the two causes apart: a wrong kind of file can be described, a failed fstat cannot.
    const bool stated = fstat(fd, &st) == 0;
    close(fd);
    return Failed(DosAccessDenied, name, stated ? KindReason(st.st_mode) : "it cannot be examined");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Install(fd, DosAccess::ReadWrite, name, handle);
}

// Removes whatever holds the name, then creates a new file there. A link is itself removed and its
// target left alone, and anyone who has the old file open keeps the old contents. The two steps
// count as separate operations; between them the name does not exist.
DosError DosCreateNew(const std::string& name, DosHandle& handle, bool ownerOnly) {
  handle = 0;
  std::string path = DosHostPath(name);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Failed(DosAccessDenied, name, KindReason(st.st_mode));
    FileOperation();
    if (unlink(path.c_str()) != 0) return ErrorFor(errno, path, name);
    // Space comes back only when the last name of a regular file goes; with another hard link the
    // data stays on the disk.
    if (DosFaults.diskFree >= 0 && S_ISREG(st.st_mode) && st.st_nlink == 1)
      DosFaults.diskFree += st.st_size;
  }
  FileOperation();
  // O_EXCL makes the open fail if another process took the name after the unlink, instead of
  // opening that process's file.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                ownerOnly ? 0600 : 0666);
  if (fd < 0) return errno == EEXIST ? Failed(DosAccessDenied, name, EEXIST) : ErrorFor(errno, path, name);
  return Install(fd, DosAccess::ReadWrite, name, handle);
}

// Unlike DosCreateNew it removes nothing: a name already taken gives DosFileExists. Test and
// creation are one step in the system, so of several processes trying the same name only one
// succeeds.
DosError DosCreateExclusive(const std::string& name, DosHandle& handle) {
  handle = 0;
  std::string path = DosHostPath(name);
  FileOperation();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? Failed(DosFileExists, name, EEXIST) : ErrorFor(errno, path, name);
  return Install(fd, DosAccess::ReadWrite, name, handle);
}

// In process 4711, MENU.LIB becomes MENU.LIB.~4711. The same name asked for twice in one process
// gives the same answer, so it separates processes, not calls.
std::string DosUniqueName(const std::string& name) { return name + ".~" + std::to_string(getpid()); }

DosError DosCopyPermissions(DosHandle from, DosHandle to) {
  OpenFile* f = FileOf(from);
  OpenFile* t = FileOf(to);
  if (!f || !t) return DosInvalidHandle;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Failed(DosAccessDenied, f->name, errno);
  // The group first: changing it may clear the set-group bit.
  if (fchown(t->fd, uid_t(-1), st.st_gid) != 0) {
    // Not a member of that group: the file keeps the user's.
  }
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits:
  // 0100640 becomes 0640.
  if (fchmod(t->fd, st.st_mode & 07777) != 0) return Failed(DosAccessDenied, t->name, errno);
  return DosOk;
}

// DosOk with done below count means the end of the file was reached. On a read fault done still
// tells how many bytes arrived.
DosError DosRead(DosHandle handle, void* buffer, Word count, Word& done) {
  done = 0;
  OpenFile* f = FileOf(handle);
  if (!f) return DosInvalidHandle;
  if (f->access == DosAccess::Write) return DosAccessDenied;
  Byte* p = static_cast<Byte*>(buffer);
  // A single read may return less than asked before the end, so it is repeated until the count is
  // met or read gives 0.
  while (done < count) {
    ssize_t r = read(f->fd, p + done, count - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Failed(DosReadFault, f->name, errno);
    if (r == 0) break;
    done = Word(done + r);
  }
  return DosOk;
}

// A short write is not an error code: the call answers DosOk with done below count and records a
// full disk as the last failure, so callers must compare the two. A count of 0 sets the file's
// length to the current position, as on DOS.
DosError DosWrite(DosHandle handle, const void* buffer, Word count, Word& done) {
  done = 0;
  OpenFile* f = FileOf(handle);
  if (!f) return DosInvalidHandle;
  if (f->access == DosAccess::Read) return DosAccessDenied;

  ++DosFaults.writeCalls;
  bool failing = Failing(DosFaults.writeCalls, DosFaults.failWrite);
  FileOperation();

  // Position and size are taken before anything is written, because the space a write needs is
  // only the part beyond the old end.
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  LongInt size = SizeOfFd(f->fd);
  if (pos < 0 || size < 0) return Failed(DosWriteFault, f->name, errno);

  if (count == 0) {  // cut or extend the file at the position
    if (failing) return Failed(DosWriteFault, f->name, EIO);
    // Negative when the file is cut: at position 400 in a file of 1000 it is -600, and subtracting
    // it adds 600 bytes to the free space.
    std::int64_t grow = std::int64_t(pos) - size;
    if (DosFaults.diskFree >= 0) {
      if (grow > DosFaults.diskFree) return Failed(DosWriteFault, f->name, ENOSPC);
      DosFaults.diskFree -= grow;
    }
    if (ftruncate(f->fd, pos) != 0) return Failed(DosWriteFault, f->name, errno);
    return DosOk;
  }

  std::size_t want = count;
  int reason = 0;  // why fewer bytes than asked are written
  if (failing) {
    if (!DosFaults.shortWrite) return Failed(DosWriteFault, f->name, EIO);
    // The injected short write stores half the bytes, rounded down, so a count of 1 stores none.
    want = count / 2;
    reason = ENOSPC;
  }
  if (DosFaults.diskFree >= 0) {
    std::int64_t end = std::int64_t(pos) + std::int64_t(want);
    std::int64_t grow = end - size;
    if (grow > DosFaults.diskFree) {
      // Bytes over existing data cost nothing. With size 100, position 90 and 25 bytes free, a
      // write of 50 would grow the file by 40, so only 100 + 25 - 90 = 35 bytes are written. A
      // position beyond the reachable end gives a negative value, taken as 0.
      std::int64_t fit = std::int64_t(size) + DosFaults.diskFree - pos;
      want = fit > 0 ? std::size_t(fit) : 0;
      reason = ENOSPC;
    }
  }
  // Cleared so that a value left by an earlier call cannot pass for the reason of a short write.
  errno = 0;
  std::size_t wrote = WriteAll(f->fd, static_cast<const Byte*>(buffer), want);
  if (wrote < want) reason = errno != 0 ? errno : ENOSPC;
  if (DosFaults.diskFree >= 0) {
    // Charges for what was really written, which can be less than want if the system refused part
    // of it.
    std::int64_t grow = std::int64_t(pos) + std::int64_t(wrote) - size;
    if (grow > 0) DosFaults.diskFree -= grow;
  }
  done = Word(wrote);
  // Called only to record the reason; its answer is dropped because DOS reports a full disk
  // through the count.
  if (done < count) Failed(DosDiskFull, f->name, reason);
  return DosOk;
}

// Moves relative to the start, the current position or the end. A target beyond the end is allowed
// and does not change the size. On failure position is left as it was, and the file has not moved.
DosError DosSeek(DosHandle handle, LongInt offset, DosSeekFrom from, LongInt& position) {
  OpenFile* f = FileOf(handle);
  if (!f) return DosInvalidHandle;
  ++DosFaults.seekCalls;
  if (Failing(DosFaults.seekCalls, DosFaults.failSeek)) return Failed(DosSeekError, f->name, EINVAL);
  std::int64_t base = 0;
  if (from == DosSeekFrom::Current) {
    off_t cur = lseek(f->fd, 0, SEEK_CUR);
    if (cur < 0) return Failed(DosSeekError, f->name, errno);
    base = cur;
  } else if (from == DosSeekFrom::End) {
    LongInt size = SizeOfFd(f->fd);
    if (size < 0) return Failed(DosSeekError, f->name, errno);
    base = size;
  }
  // Added in 64 bits, so a base near 2147483647 plus an offset is caught by the range test instead
  // of overflowing.
  std::int64_t target = base + offset;
  if (target < 0 || target > 0x7FFFFFFF) return Failed(DosSeekError, f->name, EINVAL);
  if (lseek(f->fd, off_t(target), SEEK_SET) < 0) return Failed(DosSeekError, f->name, errno);
  position = LongInt(target);
  return DosOk;
}

DosError DosFileSize(DosHandle handle, LongInt& size) {
  size = 0;
  OpenFile* f = FileOf(handle);
  if (!f) return DosInvalidHandle;
  LongInt s = SizeOfFd(f->fd);
  if (s < 0) return Failed(DosAccessDenied, f->name, errno);
  size = s;
  return DosOk;
}

// The slot is freed even when close reports an error, since on Linux the descriptor is gone either
// way and a second close might hit another file.
DosError DosClose(DosHandle handle) {
  OpenFile* f = FileOf(handle);
  if (!f) return DosInvalidHandle;
  int r = close(f->fd);
  *f = OpenFile{};
  return r == 0 ? DosOk : DosAccessDenied;
}

DosError DosFlush(DosHandle handle) {
  OpenFile* f = FileOf(handle);
  if (!f) return DosInvalidHandle;
  // Counted even when noFlush skips the real work, so operation numbers stay the same with and
  // without it.
  FileOperation();
  if (DosFaults.noFlush) return DosOk;
  if (fsync(f->fd) != 0) return Failed(DosWriteFault, f->name, errno);
  return DosOk;
}

// Flushing a file does not secure its name: a creation or rename lasts through a power cut only
// once the folder holding the entry is flushed too.
DosError DosFlushFolderOf(const std::string& name) {
  std::string path = DosHostPath(name);
  std::size_t slash = path.rfind('/');
  // b gives the current folder, /b gives the root, and a/b gives a.
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  FileOperation();
  if (DosFaults.noFlush) return DosOk;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorFor(errno, folder, name);
  // Some file systems cannot flush a folder; their renames are as safe as
  // they get.
  int r = fsync(fd);
  int e = errno;
  close(fd);
  if (r != 0 && e != EINVAL && e != EBADF) return Failed(DosWriteFault, name, e);
  return DosOk;
}

// Tries at least once, even with waitMs at 0, then until the time is up. The lock is advisory and
// belongs to the open file, so closing the file releases it.
DosError DosLock(DosHandle handle, bool exclusive, int waitMs) {
  OpenFile* f = FileOf(handle);
  if (!f) return DosInvalidHandle;
  if (DosFaults.noLock) return DosOk;
  // Always non-blocking, because flock itself has no time limit; the loop below supplies one.
  const int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // Writers hold the lock for milliseconds; waiting sleeps in short and
  // then longer steps rather than spinning.
  long stepUs = 200;
  for (;;) {
    if (flock(f->fd, op) == 0) return DosOk;
    if (errno != EWOULDBLOCK && errno != EINTR) return Failed(DosAccessDenied, f->name, errno);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and then corrects the seconds: from 10.9 s to 12.1 s is
    // 2000 - 800 = 1200 ms.
    long elapsedMs = long(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsedMs >= waitMs) return Failed(DosLockViolation, f->name, DosErrorText(DosLockViolation));
    timespec pause{0, stepUs * 1000};
    nanosleep(&pause, nullptr);
    // Pauses run 200, 400, 800 microseconds and so on up to 25600, where doubling stops. The time
    // is checked before each pause, so a wait can run over by about one pause.
    if (stepUs < 20000) stepUs *= 2;
  }
}

// Device and inode together identify a file, so this tells whether name still leads to the open
// file or has since been given to another.
bool DosHandleIsNamed(DosHandle handle, const std::string& name) {
  OpenFile* f = FileOf(handle);
  if (!f) return false;
  struct stat a, b;
  return fstat(f->fd, &a) == 0 && stat(DosHostPath(name).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Removes the name itself: for a link the link goes, not its target. Folders are refused.
DosError DosDelete(const std::string& name) {
  ++DosFaults.deleteCalls;
  if (DosFaults.failDelete > 0 && DosFaults.deleteCalls == DosFaults.failDelete)
    return Failed(DosAccessDenied, name, EACCES);
  std::string path = DosHostPath(name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return ErrorFor(errno, path, name);
  if (S_ISDIR(st.st_mode)) return Failed(DosAccessDenied, name, KindReason(st.st_mode));
  FileOperation();
  if (unlink(path.c_str()) != 0) return ErrorFor(errno, path, name);
  if (DosFaults.diskFree >= 0 && S_ISREG(st.st_mode) && st.st_nlink == 1)
    DosFaults.diskFree += st.st_size;
  return DosOk;
}

// Never overwrites: a target name already in use gives access denied. DosReplace is the call that
// takes over an existing name.
DosError DosRename(const std::string& from, const std::string& to) {
  ++DosFaults.renameCalls;
  if (DosFaults.failRename > 0 && DosFaults.renameCalls == DosFaults.failRename)
    return Failed(DosAccessDenied, from, EACCES);
  std::string src = DosHostPath(from);
  std::string dst = DosHostPath(to);
  struct stat st;
  if (lstat(src.c_str(), &st) != 0) return ErrorFor(errno, src, from);
  FileOperation();
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
    return DosOk;
  int e = errno;
  if (e == EEXIST) return Failed(DosAccessDenied, to, e);
  // These two mean the flag or the call is not supported; any other error is a real failure of the
  // rename.
  if (e != EINVAL && e != ENOSYS) return ErrorFor(e, dst, to);
  // A file system without the no-replace flag: check, then rename.
  if (Exists(dst)) return Failed(DosAccessDenied, to, EEXIST);
  if (rename(src.c_str(), dst.c_str()) != 0) return ErrorFor(errno, dst, to);
  return DosOk;
}

// Puts from in the place of to, whether or not to exists. It shares its call counter and fault
// setting with DosRename, so a test counts both kinds together.
DosError DosReplace(const std::string& from, const std::string& to) {
  ++DosFaults.renameCalls;
  if (DosFaults.failRename > 0 && DosFaults.renameCalls == DosFaults.failRename)
    return Failed(DosAccessDenied, to, EACCES);
  std::string src = DosHostPath(from);
  std::string dst = DosHostPath(to);
  struct stat st;
  if (lstat(src.c_str(), &st) != 0) return ErrorFor(errno, src, from);
  if (stat(dst.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Failed(DosAccessDenied, to, KindReason(st.st_mode));
  FileOperation();
  // The system swaps the name in one step, so other processes see either the old file or the new
  // one.
  if (rename(src.c_str(), dst.c_str()) != 0) return ErrorFor(errno, dst, to);
  // The file takes the name as given, as a rename onto a free name does:
  // one that stood under another case is renamed again, in one step.
  const std::string given = GivenSpelling(to, dst);
  if (given != dst && !Exists(given)) {
    FileOperation();
    // The result is ignored on purpose: the contents are already in place, and a failure merely
    // leaves the old spelling, MENU.LIB where Menu.Lib was asked for.
    renameat2(AT_FDCWD, dst.c_str(), AT_FDCWD, given.c_str(), RENAME_NOREPLACE);
  }
  return DosOk;
}

// Gives the file a second name and never replaces an existing one. DosInvalidAccess means a hard
// link cannot be made here, which lets a caller tell that from a taken name, DosFileExists.
DosError DosLink(const std::string& from, const std::string& to) {
  std::string src = DosHostPath(from);
  std::string dst = DosHostPath(to);
  if (DosFaults.noLinks) return Failed(DosInvalidAccess, to, EPERM);
  FileOperation();
  if (link(src.c_str(), dst.c_str()) == 0) return DosOk;
  const int e = errno;
  if (e == EPERM || e == EOPNOTSUPP || e == EXDEV || e == EMLINK)
    return Failed(DosInvalidAccess, to, e);
  if (e == EEXIST) return Failed(DosFileExists, to, e);
  return ErrorFor(e, e == ENOENT ? src : dst, e == ENOENT ? from : to);
}

}  // namespace tdms

namespace tdms {

// Follows links, so a link and its target are the same file here, while DosSameEntry tells them
// apart. False also when either name cannot be examined.
bool DosSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(DosHostPath(a).c_str(), &sa) != 0 || stat(DosHostPath(b).c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool DosSameEntry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (lstat(DosHostPath(a).c_str(), &sa) != 0 || lstat(DosHostPath(b).c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool DosIsLink(const std::string& name) {
  struct stat st;
  return lstat(DosHostPath(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Follows a chain of links to its end and answers the final path as a DOS name. A name that is no
// link comes back unchanged, as it does when a link cannot be read, the path has no code page form
// or the chain is too long.
std::string DosLinkTarget(const std::string& name) {
  std::string path = DosHostPath(name);
  bool followed = false;
  // As many links as the system itself follows.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    // A missing path also ends the chain, so a link leading nowhere still yields the name it
    // points to.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      if (!followed) return name;
      std::string dos;
      return Utf8ToCp437(path, dos) ? dos : name;
    }
    // One byte more than the stated length: a completely filled buffer then shows that the target
    // was cut off. Some links report a size of 0, for which 255 is assumed.
    std::vector<char> buf(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0 || std::size_t(n) >= buf.size()) return name;
    std::string target(buf.data(), std::size_t(n));
    if (target.empty()) return name;
    // A relative target counts from the folder of the link, not the current one: a/b pointing to
    // ../c becomes a/../c.
    if (target[0] != '/') {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
    followed = true;
  }
  return name;
}

}  // namespace tdms

namespace tdms {

// Works on a host path as it stands, with no case search, handle table or fault plan. The caller
// owns the descriptor returned; on -1, error holds the reason.
int HostOpenRegularFile(const std::string& path, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st;
  if (fd < 0) {
    const int e = errno;
    error = e == ENXIO && stat(path.c_str(), &st) == 0 ? KindReason(st.st_mode) : std::strerror(e);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = fstat(fd, &st) == 0 ? KindReason(st.st_mode) : std::strerror(errno);
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Appends to text without clearing it first, and after a failed read text keeps the part that had
// arrived.
bool HostReadRegularFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = HostOpenRegularFile(path, error);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, std::size_t(n));
  }
  close(fd);
  return true;
}

}  // namespace tdms
