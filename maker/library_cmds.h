// The File pull-down's library commands: reading the user's menu from a
// menu library, writing it to one, and packing a library.
#pragma once

#include <string>

#include "maker/maker_state.h"

namespace tdms {

// A typed library name as the commands use it: the extension LIB when it
// has none, then upper case.
std::string CompleteLibraryName(const std::string& name);

void ReadLib();
void WriteLib();
void PackLib();

bool ReadLibCommand(CommandCode code);   // 75
bool WriteLibCommand(CommandCode code);  // 76
bool PackLibCommand(CommandCode code);   // 78

}  // namespace tdms
