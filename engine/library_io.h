// Menu libraries on disk: read a menu by name, write a menu under a name,
// pack a library into a new file without its obsolete copies.
//
// Failures go to MenuErrorCode (read and cleared with MenuStatus); while it
// is set, every call here does nothing. Codes:
//   1 out of memory                 6 write error (or a seek while writing)
//   2 the library cannot be opened  7 the file cannot be created
//   3 not a menu library            8 damaged menu data
//   4 no such entry / nothing to pack
//   5 read error, or a directory whose offsets do not fit the file
//   9 the directory has no free entry
// Each call opens and closes its own files.
#pragma once

#include <string>

#include "engine/library_format.h"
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
// (status 6).
void WriteMenu(Menu m, const std::string& libName, const std::string& menuName);

// Writes newName as a copy of libName holding only its live menus, in
// order, with the same version. Status 4 (and no new file) when nothing is
// obsolete. The library itself is never changed; newName must be another
// file (status 7 when it is the same one).
void PackLibrary(const std::string& libName, const std::string& newName);

// Reads the directory of libName: DosOk-like 0 on success, else the status
// code it would give (2, 3 or 5). For tools that list a library.
Byte ReadLibraryDirectory(const std::string& libName, LibraryDirectory& dir, LongInt& fileSize);

}  // namespace tdms
