/*
 * Restarts the bottom layer, so it calls no lower reset: heap first, then command keys.
 */
#include "util/reset.h"

#include "util/command_keys.h"
#include "util/heap.h"

namespace tdms {

void ResetUtil() {
  InitHeap();
  InitCommandKeys();
}

}  // namespace tdms
