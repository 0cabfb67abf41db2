// DOS file services of the emulated PC: handle-based open, create, read,
// write, seek, size, close, delete and rename over the Linux file system.
//
// Every call answers a DOS error code (DosOk = 0 on success) and never
// throws; a failing call also leaves its file and the system's reason in
// DosLastFailure() for messages. Names are DOS names: '\' separates folders like '/', and an
// existing file or folder is found whatever its case on disk (an exact
// match wins over a case-folded one). A file that does not exist yet is
// created under the name as given. Names are code page 437; characters
// beyond ASCII are spelt in UTF-8 on disk.
//
// Only regular files are opened, and never in a way that could wait: a
// FIFO, device, socket or folder is refused with a reason that names it.
// Paths are used whole; one the host cannot hold is DosPathTooLong.
//
// Tests can make any write or seek fail, give the disk a size, or end the
// process at a chosen file operation, through DosFaults; InitDosFiles()
// clears it.
#pragma once

#include <cstdint>
#include <string>

#include "util/types.h"

namespace tdms {

// DOS error codes answered by the services below.
enum DosError : Word {
  DosOk = 0,
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosTooManyOpenFiles = 4,
  DosAccessDenied = 5,
  DosInvalidHandle = 6,
  DosInvalidAccess = 12,
  DosWriteProtected = 19,  // a read-only file system
  DosSeekError = 25,
  DosWriteFault = 29,
  DosReadFault = 30,
  DosLockViolation = 33,   // another program holds the file
  DosDiskFull = 39,        // no space or no inode left
  DosFileExists = 80,
  DosPathTooLong = 206,
};

// What a DOS error means, in words.
const char* DosErrorText(DosError error);

// The last failure of a call below: its error, the file it failed on (the
// DOS name as given) and the reason in the system's words ("No space left
// on device", "it is a FIFO"). Cleared by DosForgetFailure and InitDosFiles.
struct DosFailure {
  DosError error = DosOk;
  std::string name;
  std::string reason;
};
const DosFailure& DosLastFailure();
void DosForgetFailure();
// Makes an earlier failure the last one again (a caller that tried another
// way before giving up).
void DosRecallFailure(const DosFailure& failure);

enum class DosAccess : Byte { Read = 0, Write = 1, ReadWrite = 2 };
enum class DosSeekFrom : Byte { Start = 0, Current = 1, End = 2 };

using DosHandle = Word;

// Opens an existing regular file, without waiting: anything else (a folder,
// FIFO, device or socket) is DosAccessDenied, its kind the reason.
DosError DosOpen(const std::string& name, DosAccess access, DosHandle& handle);

// Creates a file, or empties an existing one, and opens it for reading and
// writing.
DosError DosCreate(const std::string& name, DosHandle& handle);

// Creates a new file for reading and writing, readable and writable by its
// owner only (ownerOnly false: as the user's umask allows). Whatever stands under the name (a stale file, a symbolic link,
// dangling or not) is removed first and never followed; a folder is refused
// (DosAccessDenied). When another file appears under the name meanwhile the
// create fails instead of opening it.
DosError DosCreateNew(const std::string& name, DosHandle& handle, bool ownerOnly = true);

// Creates a file that did not exist (as the user's umask allows), never
// removing or following what stands there: DosFileExists then.
DosError DosCreateExclusive(const std::string& name, DosHandle& handle);

// A name beside `name` that no other running program uses (its process
// number appended), for a file made on the way to `name`.
std::string DosUniqueName(const std::string& name);

// Gives file `to` the permission bits of file `from`, and its group where
// the user may set it.
DosError DosCopyPermissions(DosHandle from, DosHandle to);

// Reads up to count bytes; done < count only at the end of the file.
DosError DosRead(DosHandle handle, void* buffer, Word count, Word& done);

// Writes count bytes at the current position; done < count means the disk
// is full. A write of 0 bytes cuts the file (or extends it) at the current
// position, as DOS does.
DosError DosWrite(DosHandle handle, const void* buffer, Word count, Word& done);

// Moves the file position; a position before the start is refused.
DosError DosSeek(DosHandle handle, LongInt offset, DosSeekFrom from,
             LongInt& position);

// The file's size in bytes; the position is not changed.
DosError DosFileSize(DosHandle handle, LongInt& size);

DosError DosClose(DosHandle handle);

// Deletes a file (not a folder).
DosError DosDelete(const std::string& name);

// Renames (or moves within the disk) a file. The new name must not exist.
DosError DosRename(const std::string& from, const std::string& to);

// Renames a file over `to`, which is replaced in one step when it exists
// (a folder there is refused).
DosError DosReplace(const std::string& from, const std::string& to);

// Makes `to` a second name (a hard link) of the file `from`; `to` must not
// exist. DosInvalidAccess where the file system has no links.
DosError DosLink(const std::string& from, const std::string& to);

// Flushes the file's data to the disk.
DosError DosFlush(DosHandle handle);

// Flushes the folder that holds `name`, so that a rename or create in it
// is on the disk.
DosError DosFlushFolderOf(const std::string& name);

// What stands under a name, links followed: DosOk for a regular file
// (readable or not), DosFileNotFound or DosPathNotFound when nothing does,
// otherwise the reason it cannot be a file (DosAccessDenied for a folder,
// FIFO, device, socket or a link loop; DosPathTooLong), recorded as a
// failure.
DosError DosProbe(const std::string& name);

// Locks the open file for this handle, shared (readers) or exclusive (a
// writer), waiting at most waitMs milliseconds: DosLockViolation when
// another program keeps it. Closing the handle releases it.
DosError DosLock(DosHandle handle, bool exclusive, int waitMs);

// The name still stands for the file open under the handle (it was not
// replaced or removed meanwhile).
bool DosHandleIsNamed(DosHandle handle, const std::string& name);

// Both names exist and are one and the same file.
bool DosSameFile(const std::string& a, const std::string& b);

// Both names exist and are one directory entry: links are not followed.
bool DosSameEntry(const std::string& a, const std::string& b);

// The name itself (not what it points to) is a symbolic link.
bool DosIsLink(const std::string& name);

// The file a name stands for once symbolic links are followed: the name
// itself when it is no link; else the DOS name of the last link's target
// (which need not exist), relative names taken from the link's folder.
// Targets that code page 437 cannot spell, or a chain that does not end,
// answer the name itself.
std::string DosLinkTarget(const std::string& name);

// The Linux path a DOS name stands for: separators turned to '/', and each
// existing component replaced by its spelling on disk.
std::string DosHostPath(const std::string& name);

// Reads the whole of the file at the host path `path` (not a DOS name),
// refusing anything but a regular file without waiting on it. False with
// the reason ("it is a FIFO", or the system's words) in `error`.
bool HostReadRegularFile(const std::string& path, std::string& text, std::string& error);
// The same file opened for reading in blocking mode, for a reader that
// takes it in chunks: the descriptor, or -1 with the reason.
int HostOpenRegularFile(const std::string& path, std::string& error);

// Fault plan for tests. Counters run from InitDosFiles (or ResetCounts);
// calls are numbered from 1. A refused delete or rename answers
// DosAccessDenied and changes nothing.
struct DosFaultPlan {
  std::int64_t writeCalls = 0;    // writes so far (0-byte writes included)
  std::int64_t seekCalls = 0;     // seeks so far
  std::int64_t failWrite = 0;     // number of the write that fails; 0 = none
  std::int64_t failSeek = 0;      // number of the seek that fails; 0 = none
  std::int64_t deleteCalls = 0;
  std::int64_t renameCalls = 0;
  std::int64_t openCalls = 0;
  std::int64_t failOpen = 0;      // number of the open that is refused (as for a
                                  // file the user may not read); 0 = none
  std::int64_t failDelete = 0;    // number of the delete that is refused
  std::int64_t failRename = 0;    // number of the rename that is refused
  bool noLinks = false;           // the disk has no hard links (DosInvalidAccess)
  bool failLater = false;         // every write/seek after the failing one fails too
  bool shortWrite = true;         // a failing write stores half its bytes and
                                  // reports the short count; else DosWriteFault
  std::int64_t diskFree = -1;     // bytes the disk can still take; -1 = no limit.
                                  // Growing a file uses it up, cutting gives back.
  std::int64_t fileOps = 0;       // operations that change the disk so far: creates,
                                  // writes, flushes, links, renames and deletes
  std::int64_t endAtOp = 0;       // the process ends (_exit(DosCrashExit)) just
                                  // before operation number endAtOp; 0 = never
  bool noFlush = false;           // flushes do nothing (to measure their cost)
  bool noLock = false;            // locks are granted at once (likewise)

  void ResetCounts() { writeCalls = seekCalls = deleteCalls = renameCalls = openCalls = fileOps = 0; }
};

extern DosFaultPlan DosFaults;

// Exit status of a process ended by DosFaults.endAtOp.
inline constexpr int DosCrashExit = 86;

// Closes every handle still open and clears DosFaults.
void InitDosFiles();

// Number of handles currently open (tests check that nothing leaks).
int DosOpenHandleCount();

}  // namespace tdms
