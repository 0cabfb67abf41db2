// DOS file services of the emulated PC: handle-based open, create, read,
// write, seek, size, close, delete and rename over the Linux file system.
//
// Every call answers a DOS error code (DosOk = 0 on success) and never
// throws. Names are DOS names: '\' separates folders like '/', and an
// existing file or folder is found whatever its case on disk (an exact
// match wins over a case-folded one). A file that does not exist yet is
// created under the name as given. Names are code page 437; characters
// beyond ASCII are spelt in UTF-8 on disk.
//
// Tests can make any write or seek fail, or give the disk a size, through
// DosFaults; InitDosFiles() clears it.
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
  DosSeekError = 25,
  DosWriteFault = 29,
  DosReadFault = 30,
};

enum class DosAccess : Byte { Read = 0, Write = 1, ReadWrite = 2 };
enum class DosSeekFrom : Byte { Start = 0, Current = 1, End = 2 };

using DosHandle = Word;

// Opens an existing regular file. Folders cannot be opened (DosAccessDenied).
Word DosOpen(const std::string& name, DosAccess access, DosHandle& handle);

// Whether a regular file stands under the name (links followed), whether or
// not it can be opened.
bool DosRegularFileStands(const std::string& name);

// Creates a file, or empties an existing one, and opens it for reading and
// writing.
Word DosCreate(const std::string& name, DosHandle& handle);

// Creates a new file for reading and writing, readable and writable by its
// owner only. Whatever stands under the name (a stale file, a symbolic link,
// dangling or not) is removed first and never followed; a folder is refused
// (DosAccessDenied). When another file appears under the name meanwhile the
// create fails instead of opening it.
Word DosCreateNew(const std::string& name, DosHandle& handle);

// Gives file `to` the permission bits of file `from`, and its group where
// the user may set it.
Word DosCopyPermissions(DosHandle from, DosHandle to);

// Reads up to count bytes; done < count only at the end of the file.
Word DosRead(DosHandle handle, void* buffer, Word count, Word& done);

// Writes count bytes at the current position; done < count means the disk
// is full. A write of 0 bytes cuts the file (or extends it) at the current
// position, as DOS does.
Word DosWrite(DosHandle handle, const void* buffer, Word count, Word& done);

// Moves the file position; a position before the start is refused.
Word DosSeek(DosHandle handle, LongInt offset, DosSeekFrom from,
             LongInt& position);

// The file's size in bytes; the position is not changed.
Word DosFileSize(DosHandle handle, LongInt& size);

Word DosClose(DosHandle handle);

// Deletes a file (not a folder).
Word DosDelete(const std::string& name);

// Renames (or moves within the disk) a file. The new name must not exist.
Word DosRename(const std::string& from, const std::string& to);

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
  bool failLater = false;         // every write/seek after the failing one fails too
  bool shortWrite = true;         // a failing write stores half its bytes and
                                  // reports the short count; else DosWriteFault
  std::int64_t diskFree = -1;     // bytes the disk can still take; -1 = no limit.
                                  // Growing a file uses it up, cutting gives back.

  void ResetCounts() { writeCalls = seekCalls = deleteCalls = renameCalls = openCalls = 0; }
};

extern DosFaultPlan DosFaults;

// Closes every handle still open and clears DosFaults.
void InitDosFiles();

// Number of handles currently open (tests check that nothing leaks).
int DosOpenHandleCount();

}  // namespace tdms
