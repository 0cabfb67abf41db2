// Wall time of a box explosion and implosion against the plan: stages drawn
// times the delay per stage. Runs on a real clock: the host sleeps in Idle
// as the terminal host does, so what is measured is what a user waits.
//
// Counters: stages (pauses taken), plan_ms (stages x delay), wall_ms (mean
// per animation) and ratio (wall / plan; the goal is 0.9 to 1.1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <thread>

#include "effects/window_effects.h"
#include "effects/reset.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "util/heap.h"

namespace tdms {
namespace {

using Clock = std::chrono::steady_clock;

// Real time; Idle sleeps until the deadline. Present only counts, since
// each stage presents once before it pauses.
class SleepingHost : public Host {
 public:
  void Idle(std::int64_t untilMs) override {
    if (untilMs >= 0) std::this_thread::sleep_until(start_ + std::chrono::milliseconds(untilMs));
  }
  std::int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
  }
  void Present() override { ++presents; }

  long presents = 0;

 private:
  Clock::time_point start_ = Clock::now();
};

void StartScreen(SleepingHost& host) {
  SetActiveHost(&host);
  ResetEffects();
  // Start-up binds the standard channels to the emulated screen; the
  // report still has to reach the real one.
  std::streambuf* out = std::cout.rdbuf();
  ScreenStartup();
  std::cout.rdbuf(out);
}

WindowDrawRec Box(int w, int h, Word delay) {
  WindowDrawRec d;
  d.Framed = true;
  d.Exploding = true;
  d.ExplodeDelay = delay;
  d.Left = 1;
  d.Top = 1;
  d.Right = Byte(w);
  d.Bottom = Byte(h);
  d.FrameAttr = 0x1E;
  d.WindowAttr = 0x17;
  d.HeaderAttr = 0x1E;
  return d;
}

void Report(benchmark::State& state, const SleepingHost& host, double wallMs, Word delay) {
  const double runs = double(state.iterations());
  const double stages = double(host.presents) / runs;
  const double plan = stages * delay;
  state.counters["stages"] = stages;
  state.counters["plan_ms"] = plan;
  state.counters["wall_ms"] = wallMs / runs;
  state.counters["ratio"] = plan > 0 ? wallMs / runs / plan : 0.0;
}

// Args: width, height, delay in ms.
void BM_Explode(benchmark::State& state) {
  SleepingHost host;
  StartScreen(host);
  const Word delay = Word(state.range(2));
  const WindowDrawRec d = Box(int(state.range(0)), int(state.range(1)), delay);
  double wallMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ExplodeWindow(d);
    wallMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  Report(state, host, wallMs, delay);
  SetActiveHost(nullptr);
}

void BM_Implode(benchmark::State& state) {
  SleepingHost host;
  StartScreen(host);
  const Word delay = Word(state.range(2));
  WindowDrawRec d = Box(int(state.range(0)), int(state.range(1)), delay);
  void* covers = nullptr;
  SaveRect(d.Left, d.Top, d.Right, d.Bottom, true, covers);
  d.Covers = static_cast<Byte*>(covers);
  double wallMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ImplodeWindow(d);
    wallMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  Report(state, host, wallMs, delay);
  RestoreRect(d.Left, d.Top, d.Right, d.Bottom, true, covers);
  SetActiveHost(nullptr);
}

// The maker's own pull-downs explode at 5 ms; the user's default is 15 ms.
#define ANIMATION_CASES                                                       \
  ->Args({20, 10, 15})->Args({60, 12, 5})->Args({60, 12, 15})                 \
  ->Args({78, 22, 15})->Args({13, 6, 5})                                      \
  ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8)

BENCHMARK(BM_Explode) ANIMATION_CASES;
BENCHMARK(BM_Implode) ANIMATION_CASES;

}  // namespace
}  // namespace tdms

BENCHMARK_MAIN();
