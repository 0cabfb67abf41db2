// menulib's commands on a menu library file: the directory listing, the
// trees as text or JSON, the check of every menu, packing, the picture of a
// menu and loading menus from JSON. Each writes its result to io.out and its
// messages ("menulib: ...") to io.err, and returns the exit status: 0 done,
// 1 the operation failed.
//
// Library names are code page 437 and complete (see LibraryName); every
// module the engine's library calls use must have been started.
#pragma once

#include <cstdio>
#include <string>

#include "engine/menu_picture.h"

namespace tdms {

struct CommandStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

// The library path for a word of the command line: as written, with .LIB
// added when the path does not exist and has no extension, and spelt as on
// disk when found only under another case. 0 with the name, else 2 after
// the message.
int LibraryName(const std::string& word, std::string& name, const CommandStreams& io);

int ListLibrary(const std::string& lib, const CommandStreams& io);
// Every live menu, or only *menuName; JSON indented one member a line, or
// with compact on one line.
int DumpLibrary(const std::string& lib, bool json, const std::string* menuName,
                const CommandStreams& io, bool compact = false);
int CheckLibrary(const std::string& lib, const CommandStreams& io);
int PackLibraryFile(const std::string& lib, const CommandStreams& io);

struct ShowOptions {
  std::string open;  // the --open path of submenus
  PictureScreen screen;
  std::string format;  // ansi, text or html; "" for ansi on a terminal, else text
};
// *menuName, or the first live menu without one.
int ShowLibraryMenu(const std::string& lib, const std::string* menuName, const ShowOptions& o,
                    const CommandStreams& io);

// The menus of the JSON file at jsonPath ("-": standard input) into lib.
int LoadLibraryFromJson(const std::string& jsonPath, const std::string& lib,
                        const std::string* menuName, const CommandStreams& io);

}  // namespace tdms
