// What menulib's commands share: the messages and their reasons, and the
// directory walked the way lookups see it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/library_commands.h"
#include "engine/library_format.h"
#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms::cli {

// "menulib: text" on io.err; 1, the status of a failed command.
int Fail(const CommandStreams& io, const std::string& text);

// Why a file cannot be opened or created, as the system says it.
std::string OpenReason(const std::string& name);
std::string CreateReason(const std::string& name, int e);

// "name: meaning", with the reason for the statuses that name a file.
std::string FileFailure(const std::string& name, MenuStatusCode status, int e);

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
