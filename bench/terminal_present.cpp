// What presenting the screen to a terminal costs: bytes sent for a one-cell
// change and for a whole-screen change, and the time of a present through
// the PC model (frame composed from video memory, diffed, encoded).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/command_menu.h"
#include "maker/maker_main.h"
#include "maker/maker_state.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/screen_write.h"
#include "util/command_keys.h"
#include "util/heap.h"
#include "platform/terminal_host.h"
#include "platform/terminal_output.h"

namespace {

using namespace tdms;

void FillScreen(Word value) {
  for (LongInt i = 0; i < 80 * 25; ++i) PcWriteCell(kColorSeg, i, value);
}

struct Presenter {
  TerminalWriter writer;
  std::vector<Word> cells;
  std::string out;
  Presenter() {
    InitTerminalWriter(writer, TerminalCaps{});
    Present();
  }
  std::size_t Present() {
    out.clear();
    TerminalFrame f;
    ComposePcFrame(cells, f);
    RenderFrame(writer, f, out);
    return out.size();
  }
};

// One cell changes between presents, as when a highlight moves one step or
// a character is typed.
void BM_PresentOneCellChange(benchmark::State& state) {
  PcPowerOn();
  FillScreen(0x1F20);
  PcVideoSetCursorPos(0, 10, 10);
  Presenter p;
  std::size_t bytes = 0, frames = 0;
  int i = 0;
  for (auto _ : state) {
    PcWriteCell(kColorSeg, 12 * 80 + 40, Word((i & 1) ? 0x4E41 : 0x1F42));
    ++i;
    bytes += p.Present();
    ++frames;
  }
  state.counters["bytes_per_present"] = double(bytes) / double(frames);
}
BENCHMARK(BM_PresentOneCellChange);

// A highlight bar of 20 cells moves down one row: 40 cells change.
void BM_PresentMenuBarMove(benchmark::State& state) {
  PcPowerOn();
  FillScreen(0x1F20);
  Presenter p;
  std::size_t bytes = 0, frames = 0;
  int row = 5;
  for (auto _ : state) {
    for (int c = 0; c < 20; ++c) {
      PcWriteAttr(kColorSeg, row * 80 + 30 + c, 0x1F);
      PcWriteAttr(kColorSeg, (row + 1) * 80 + 30 + c, 0x70);
    }
    row = row == 15 ? 5 : row + 1;
    bytes += p.Present();
    ++frames;
  }
  state.counters["bytes_per_present"] = double(bytes) / double(frames);
}
BENCHMARK(BM_PresentMenuBarMove);

// Every cell changes (a new screen of text in new colours).
void BM_PresentWholeScreenChange(benchmark::State& state) {
  PcPowerOn();
  Presenter p;
  std::size_t bytes = 0, frames = 0;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (LongInt k = 0; k < 80 * 25; ++k)
      PcWriteCell(kColorSeg, k, Word(((i & 1) ? 0x1E00 : 0x7000) | ('A' + (k + i) % 26)));
    ++i;
    state.ResumeTiming();
    bytes += p.Present();
    ++frames;
  }
  state.counters["bytes_per_present"] = double(bytes) / double(frames);
}
BENCHMARK(BM_PresentWholeScreenChange);

// A present with nothing changed: what every idle call costs.
void BM_PresentNothingChanged(benchmark::State& state) {
  PcPowerOn();
  FillScreen(0x1F20);
  Presenter p;
  std::size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    bytes += p.Present();
    ++frames;
  }
  state.counters["bytes_per_present"] = double(bytes) / double(frames);
}
BENCHMARK(BM_PresentNothingChanged);

// The maker from start-up through keys, on a terminal with background colour
// erase (first arg 1: xterm) and without (0: GNU screen): the bytes of the
// first frame (the start-up screen) and per key, for the highlight moving
// down the Defaults pull-down (second arg 0) or along the bar (1: each key
// closing one pull-down and opening the next).
void BM_MakerBytesByErase(benchmark::State& state) {
  const bool bce = state.range(0) != 0, bar = state.range(1) != 0;
  // Left, Enter opens the Defaults box: the keys measured come after.
  const std::vector<Word> opening = {keys::kLeft, keys::kEnter};
  std::vector<Word> keys = opening;
  for (int i = 0; i < 8; ++i) keys.push_back(bar ? keys::kRight : keys::kDown);
  double first = 0, perKey = 0;
  for (auto _ : state) {
    // The screen layer binds standard output to its console device; the
    // benchmark's report still goes to the real one.
    std::FILE* report = stdout;
    std::streambuf* reportBuf = std::cout.rdbuf();
    InitHeap();
    PcPowerOn();
    PcSetMouseInstalled(false);
    ResetScreenSettings();
    ResetScreenWriteSettings();
    ResetMouseSettings();
    InitMenuChoiceDefaults();
    InitCommandKeys();
    HeadlessHost host;
    host.measureTerminalBytes = true;
    host.measuredCaps.bce = bce;
    std::vector<std::uint64_t> atWait;
    host.onWait = [&atWait](HeadlessHost& h) { atWait.push_back(h.terminalBytes); };
    for (Word k : keys) host.Key(k);
    RunHeadless(host, [] { return MakerMain({}); });
    SetActiveHost(nullptr);
    MenuStatus();
    if (UserMenu) EraseMenu(UserMenu, false);
    DisposeMenu(CommandMenu);
    CommandMenu = nullptr;
    DisposeMenu(UserMenu);
    UserMenu = nullptr;
    FreeMemCheck(HelpLineBuffer, HelpLineBufferSize);
    stdout = report;
    std::cout.rdbuf(reportBuf);
    if (atWait.size() < keys.size() + 1) {
      state.SkipWithError("the maker did not wait for every key");
      return;
    }
    first = double(atWait[0]);
    const std::size_t from = opening.size();
    perKey = double(atWait[keys.size()] - atWait[from]) / double(keys.size() - from);
  }
  state.counters["first_frame_bytes"] = first;
  state.counters["bytes_per_key"] = perKey;
}
BENCHMARK(BM_MakerBytesByErase)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
