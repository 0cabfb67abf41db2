#include "screen/keyboard.h"

#include <cstdlib>

#include "platform/host.h"
#include "platform/pc.h"
#include "screen/console.h"

namespace tdms {

bool BreakEnabled = false;
bool BreakPending = false;
Word LoopsPerMs = 0;

namespace {

// The vector found before the break key was hooked, put back at exit.
PcInterruptRoutine gPreviousBreak = nullptr;
bool gRestoreRegistered = false;

// Set once the program's exit processing runs: the standard channels are
// flushed after it, and a break acted on then would end the program a second
// time from inside its own exit.
bool gProgramEnding = false;

void RestoreBreakVector() {
  gProgramEnding = true;
  if (PcGetBreakVector() == BreakRoutine) PcSetBreakVector(gPreviousBreak);
}

// Model time one tick read stands for while calibrating: about what a wait
// pass takes on the processors this runs on.
constexpr std::uint32_t kCalibrationReadNs = 2;

}  // namespace

void ResetKeyboardSettings() {
  BreakEnabled = false;
  BreakPending = false;
  LoopsPerMs = 0;
}

bool KeyWaiting() { return PcKeyWaiting(); }

bool IdleCall() {
  Host* host = ActiveHost();
  if (!host) return false;
  host->Idle(-1);
  return true;
}

Word NextKeyWord() {
  // The host's idle call presents and sleeps until input arrives, so it is
  // made only while nothing is waiting.
  for (;;) {
    if (KeyWaiting()) return PcKeyRead();
    if (!IdleCall()) return 0;
  }
}

void QueueKey(Word w) {
  const Word t = PcBiosWord(kBiosKbdTail);
  const Word next = t == 0x3C ? Word(0x1E) : Word(t + 2);
  if (next == PcBiosWord(kBiosKbdHead)) return;
  PcSetBiosWord(t, w);
  PcSetBiosWord(kBiosKbdTail, next);
}

void QueueKeys(const std::string& s) {
  // The cut is the ring's capacity: more could never fit.
  const std::size_t cap = std::size_t(kKeyRingCapacity);
  const std::size_t n = s.size() < cap ? s.size() : cap;
  for (std::size_t i = 0; i < n; ++i) QueueKey(Byte(s[i]));
}

void BreakRoutine() { BreakPending = BreakEnabled; }

void HookBreakKey() {
  if (PcGetBreakVector() == BreakRoutine) return;
  gPreviousBreak = PcGetBreakVector();
  PcSetBreakVector(BreakRoutine);
  if (!gRestoreRegistered) {
    gRestoreRegistered = true;
    std::atexit(RestoreBreakVector);
  }
}

void ServiceBreak() {
  if (!BreakPending || gProgramEnding) return;
  BreakPending = false;
  while (KeyWaiting()) PcKeyRead();
  ConsoleCharPath("^C\r\n", 4);
  PcRaiseDosBreak();
}

void ToneOn(Word hz) {
  if (hz <= 18) return;
  const std::uint32_t divisor = 1193180u / hz;
  const Byte gate = PcInPort(0x61);
  if ((gate & 0x03) == 0) {
    PcOutPort(0x61, Byte(gate | 0x03));
    PcOutPort(0x43, 0xB6);
  }
  PcOutPort(0x42, Byte(divisor));
  PcOutPort(0x42, Byte(divisor >> 8));
}

void ToneOff() { PcOutPort(0x61, Byte(PcInPort(0x61) & ~0x03)); }

void Pause(Word ms) {
  if (ms == 0) return;
  Host* host = ActiveHost();
  if (!host) return;
  host->Present();
  const std::int64_t until = host->NowMs() + ms;
  while (host->NowMs() < until) host->Idle(until);
}

void CalibrateDelay() {
  // Against model time, not the host clock. Each pass's look at the tick
  // advances model time by one read, so the passes that run before the byte
  // changes are worked out, not counted one by one: 65535 passes of real
  // count-downs cost milliseconds at every start for the same answer. A
  // pass is far shorter than a tick / 65535, so the bound ends the count,
  // as on any fast PC. The first wait is bounded too: a clock that never
  // ticks must not hang start-up.
  PcTickModelOn(kCalibrationReadNs);
  PcTick();
  PcTickModelReadsUntilChange(65535);  // the wait for the tick byte to change
  const LongInt passes = LongInt(PcTickModelReadsUntilChange(65535));
  PcTickModelOff();
  LoopsPerMs = Word(passes / 55);
}

bool InsertStateOn() { return PcBiosByte(kBiosKbdFlags) & 0x80; }

void SetInsertState(bool on) {
  const Byte f = PcBiosByte(kBiosKbdFlags);
  PcSetBiosByte(kBiosKbdFlags, on ? Byte(f | 0x80) : Byte(f & 0x7F));
}

}  // namespace tdms
