#include "maker/browse.h"

namespace tdms {

// Not built yet.
void Choose() {}
bool ChooseCommand(CommandCode) {
  Choose();
  return false;
}

}  // namespace tdms
