// Holding a library across several calls of this process, and why the
// last library call failed, for the programs' messages.
#pragma once

#include <string>

#include "engine/library_format.h"
#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "platform/dos_files.h"
#include "util/types.h"

namespace tdms {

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
  DosFailure missing_;       // how it was found missing
  bool dirRead_ = false;
  Word handle_ = 0;
  Byte status_ = 0;
  LibraryDirectory dir_;
  LongInt size_ = 0;
};

}  // namespace tdms
