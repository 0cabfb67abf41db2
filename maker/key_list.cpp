#include "maker/key_list.h"

namespace tdms {

// Not built yet.
void RenumberKeys() {}
bool KeysCommand(CommandCode) { return false; }

}  // namespace tdms
