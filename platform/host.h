// The emulated PC's window on the world. Exactly one host is active: the
// terminal host for the real program, the headless host for tests and
// benchmarks. The layers above never see a terminal; they only call Idle()
// where the PC would wait, and read the host clock.
#pragma once

#include <cstdint>

namespace tdms {

class Host {
 public:
  virtual ~Host() = default;

  // Shows video memory (only what changed), then sleeps until input has been
  // delivered into the PC model (type-ahead ring, mouse driver) or until the
  // host clock reaches untilMs. untilMs < 0 waits for input alone.
  virtual void Idle(std::int64_t untilMs) = 0;

  // Milliseconds on the host clock (virtual in the headless host).
  virtual std::int64_t NowMs() = 0;

  // Shows video memory now without waiting.
  virtual void Present() = 0;

  // What the display shows is no longer known (something else wrote to it):
  // the next present repaints every cell.
  virtual void ForgetFrame() {}
};

// The active host; nil before a host is installed (then Idle does nothing).
Host* ActiveHost();
void SetActiveHost(Host* host);

}  // namespace tdms
