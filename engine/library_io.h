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
// than a few seconds) is LibCannotOpen, never taken for a missing one;
// engine/library_hold.h says why, and holds a library across several calls.
#pragma once

#include <string>

#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms {

// Submenu record size of the library opened last (start value 20).
extern Byte LibRecordSize;

// Start values of this module.
void InitLibraryIo();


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

}  // namespace tdms
