// What menulib's commands share: the messages and their reasons, and the
// directory walked the way lookups see it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/library_commands.h"
#include "engine/library_format.h"
#include "engine/library_hold.h"
#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms::cli {

// "menulib: text" on io.err; 1, the status of a failed command.
int Fail(const CommandStreams& io, const std::string& text);

// "name: meaning: reason": the file the failing call was on (the copy,
// when a pack could not write it; else `name`) and the system's reason,
// when a file operation failed.
std::string FileFailure(const std::string& name, MenuStatusCode status);

// What follows "the library directory is full" for the library name: how
// many entries are obsolete and that packing frees them, as ": ...".
std::string DirectoryFullHint(const std::string& name);

// A reader's shared lock on a library for a whole command, so that it sees
// the library as one writer left it; ok false after the message.
struct ReaderHold {
  ReaderHold(const std::string& name, const CommandStreams& io);
  LibraryHold hold;
  bool ok = false;
};

struct Library {
  explicit Library(std::string n) : name(std::move(n)) {}
  std::string name;  // completed, code page 437
  LibraryDirectory dir;
  LongInt size = 0;
};

int Version(const LibraryDirectory& dir);
const char* StateName(EntryState s);

// Reads the directory of lib.name; false after the message.
bool OpenDirectory(Library& lib, const CommandStreams& io);

// Entries of the live menus, each name once (a lookup finds the first).
std::vector<int> LiveEntries(const LibraryDirectory& dir);

// One line for each live entry that no lookup reaches.
std::vector<std::string> Unreachable(const Library& lib);

}  // namespace tdms::cli
