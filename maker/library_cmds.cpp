#include "maker/library_cmds.h"

namespace tdms {

// Not built yet.
void ReadLib() {}
void WriteLib() {}
void PackLib() {}
bool ReadLibCommand(CommandCode) { return false; }
bool WriteLibCommand(CommandCode) { return false; }
bool PackLibCommand(CommandCode) { return false; }

}  // namespace tdms
