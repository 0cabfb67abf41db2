// A small program for the terminal tests: it takes the terminal as the
// programs do, shows "probe ready" and waits for a key. Built with the
// sanitizers, key a reads freed memory and key u overflows a signed number,
// each a report that ends the run from inside the sanitizer's runtime. In a
// plain build it says "probe plain" instead and any key just ends it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/pc.h"
#include "platform/terminal_host.h"

#if defined(__SANITIZE_ADDRESS__)
#define PROBE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROBE_SANITIZED 1
#endif
#endif

namespace {

#ifdef PROBE_SANITIZED
// Kept out of sight of the optimiser, so that the faults happen at run time.
volatile int gBig = 2147483647;

int ReadFreed() {
  int* p = new int[4]{1, 2, 3, 4};
  delete[] p;
  return *(volatile int*)&p[1];
}

int Overflow() {
  int v = gBig;
  return v + 1;
}
#endif

}  // namespace

int main() {
  using namespace tdms;
  PcPowerOn();
  TerminalHost host;
  std::string error;
  if (!host.Start(error)) {
    std::fprintf(stderr, "probe: %s\n", error.c_str());
    return 2;
  }
  SetActiveHost(&host);
#ifdef PROBE_SANITIZED
  const std::string text = "probe ready";
#else
  const std::string text = "probe plain";
#endif
  for (std::size_t i = 0; i < text.size(); ++i) PcWriteCell(0xB800, LongInt(i), Word(0x0700 | Byte(text[i])));
  int r = 0;
  for (;;) {
    host.Idle(-1);
    if (!PcKeyWaiting()) continue;
    const Word k = PcKeyRead();
    const char c = char(k & 0xFF);
#ifdef PROBE_SANITIZED
    if (c == 'a') r = ReadFreed();
    if (c == 'u') r = Overflow();
#endif
    if (c == 'q' || c == 'a' || c == 'u') break;
  }
  SetActiveHost(nullptr);
  host.Stop();
  return r == 12345 ? 3 : 0;
}
