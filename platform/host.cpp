/*
 * Keeps the one active host pointer; setting it frees nothing.
 */
#include "platform/host.h"

namespace tdms {

namespace {
Host* gActiveHost = nullptr;
}

Host* ActiveHost() { return gActiveHost; }
void SetActiveHost(Host* host) { gActiveHost = host; }

}  // namespace tdms
