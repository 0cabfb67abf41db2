// Menu libraries on disk: read a menu by name, write a menu under a name,
// pack a library into a new file without its obsolete copies.
//
// Failures go to MenuErrorCode (read and cleared with MenuStatus); while it
// is set, every call here does nothing. The codes are MenuStatusCode's:
//   MenuOutOfMemory 1              LibWriteError 6 (or a seek while writing)
//   LibCannotOpen 2                LibCannotCreate 7
//   LibNotALibrary 3               LibDamagedData 8
//   LibNoEntry 4 (or nothing to pack)
//   LibReadError 5 (or a directory whose offsets do not fit the file)
//   LibDirectoryFull 9
// Each call opens and closes its own files.
//
// A library is a user's work: a writer (WriteMenu, PackLibrary) holds an
// exclusive lock on it for its whole read-modify-write, readers a shared
// one; data is flushed before the directory that points at it, and the
// directory before a call reports success. A library this process cannot
// open (no permission, not a regular file, held by another program longer
// than LibraryLockWaitMs) is LibCannotOpen, never taken for a missing one;
// LibraryFailureDetail() then says why.
#pragma once

#include <string>

#include "engine/library_format.h"
#include "engine/menu_model.h"
#include "platform/dos_files.h"
#include "util/types.h"

namespace tdms {

// Submenu record size of the library opened last (start value 20).
extern Byte LibRecordSize;

// Start values of this module.
void InitLibraryIo();

// How long a call waits for a library that another program holds, in
// milliseconds (start value 5000).
extern int LibraryLockWaitMs;

// Why the last failing library call failed, in the system's words ("No
// space left on device", "Permission denied", "the library is in use"), and
// the file it failed on (the copy, when a pack could not write it); both
// empty when no file operation failed.
std::string LibraryFailureReason();
std::string LibraryFailureFile();
// The last failure was a name under which nothing stands.
bool LibraryFailureWasMissing();

// Holds a library locked for a sequence of calls of this process (a load of
// several menus, a pack and the replacement that follows it): shared for
// reading, exclusive for writing, until the hold goes. The calls of this
// module on the same name use the hold instead of locking again. When the
// hold cannot be had, MenuErrorCode becomes LibCannotOpen (so the calls
// that follow do nothing). A library that does not exist is not an error:
// Missing() tells, and Create makes it.
class LibraryHold {
 public:
  LibraryHold(const std::string& libName, bool exclusive);
  ~LibraryHold();
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;

  Byte Status() const { return status_; }
  bool Missing() const { return status_ == MenuOk && !open_; }
  bool Created() const { return created_; }
  bool Borrowed() const { return borrowed_; }
  bool DirectoryRead() const { return dirRead_; }
  // The directory and size when the hold was taken (or made by Create).
  const LibraryDirectory& Directory() const { return dir_; }
  LongInt Size() const { return size_; }

  // Makes the missing library with an empty directory of that record size,
  // complete and locked before its name appears. MenuOk; LibCannotCreate;
  // LibWriteError; or LibCannotOpen when another program made it meanwhile.
  Byte Create(Byte recordSize);
  // Puts the library back as it was when held: a library made by Create is
  // removed again (when its name still stands for it), another gets its
  // old directory and size back.
  void Undo();

 private:
  friend struct LibraryAccess;
  std::string name_;
  bool exclusive_ = false;
  bool open_ = false;
  bool created_ = false;
  bool borrowed_ = false;  // inside a hold of the same library
  bool writable_ = false;
  DosFailure writeRefusal_;  // why it could not be opened for writing
  bool dirRead_ = false;
  Word handle_ = 0;
  Byte status_ = 0;
  LibraryDirectory dir_;
  LongInt size_ = 0;
};

// The file can be opened for reading (it is closed again).
bool LibraryExists(const std::string& name);

// Rebuilds the menu stored under menuName. Nil on failure, or the part
// built before damaged or missing data was met (the caller owns it).
Menu ReadMenu(const std::string& libName, const std::string& menuName, ItemDisplayFunc userProc);

// Appends m's block under menuName (an older copy of that name becomes
// obsolete), creating a version 2 library when there is none. The data goes
// first and the directory last; when any write fails the library is put
// back as it was (a library made by this call is deleted again). A menu
// without a root, or nesting deeper than MaxLibraryDepth, is not written
// (LibWriteError).
void WriteMenu(Menu m, const std::string& libName, const std::string& menuName);

// Writes newName as a copy of libName holding only its live menus, in
// order, with the same version. LibNoEntry (and no new file) when nothing
// is obsolete. The library itself is never changed; newName must be another
// file (LibCannotCreate when it is the same one). What stands under newName
// is removed first, never followed (a folder there is LibCannotCreate), and
// the copy takes the library's permission bits and group.
void PackLibrary(const std::string& libName, const std::string& newName);

// Reads the directory of libName: MenuOk on success, else the status it
// would give (LibCannotOpen, LibNotALibrary or LibReadError). For tools
// that list a library.
Byte ReadLibraryDirectory(const std::string& libName, LibraryDirectory& dir, LongInt& fileSize);

}  // namespace tdms
