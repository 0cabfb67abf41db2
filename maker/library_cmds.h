// The File pull-down's library commands: reading the user's menu from a
// menu library, writing it to one, and packing a library.
#pragma once

#include "maker/maker_state.h"

namespace tdms {

void ReadLib();
void WriteLib();
void PackLib();

bool ReadLibCommand(CommandCode code);   // 75
bool WriteLibCommand(CommandCode code);  // 76
bool PackLibCommand(CommandCode code);   // 78

}  // namespace tdms
