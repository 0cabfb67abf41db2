// Cost of one key in the maker's command menu without a terminal: the choice
// loop reading the key, moving the highlight (or closing one pull-down and
// opening the next) and writing the changed cells into video memory. What a
// terminal host adds on top (presenting, system calls) is measured by
// bench/ttybench_menu.sh.
//
// Each iteration is one MenuChoice call fed two keys: the move, then ^Q,
// which is an exit character of the command menu and ends the call at once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>

#include "editor/line_editor.h"
#include "effects/window_effects.h"
#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "maker/command_menu.h"
#include "maker/maker_state.h"
#include "maker/reset.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/command_keys.h"
#include "util/heap.h"

namespace tdms {
namespace {

Word gMove = 0;
bool gMoveNext = true;

// Alternates the move and ^Q.
Word BenchReader() {
  gMoveNext = !gMoveNext;
  return gMoveNext ? keys::Ctrl('q') : gMove;
}

// The command menu as the maker shows it at start-up.
bool StartCommandMenu() {
  ResetMaker(PcMachine::kVga, 25, false);
  // The screen layer binds standard output to its console device; the
  // benchmark's report still goes to the real one.
  std::FILE* report = stdout;
  std::streambuf* reportBuf = std::cout.rdbuf();
  ScreenStartup();
  stdout = report;
  std::cout.rdbuf(reportBuf);
  MouseReset();
  if (!InitMaker() || !BuildCommandMenu()) return false;
  SelectMenuItem(CommandMenu, Cmd::ItemAdd);
  MenuKeyReader = BenchReader;
  return true;
}

void StopCommandMenu() {
  MenuStatus();
  DisposeMenu(CommandMenu);
  CommandMenu = nullptr;
  FreeMemCheck(HelpLineBuffer, HelpLineBufferSize);
}

void RunKeys(benchmark::State& state, const std::vector<Word>& setup, Word move) {
  if (!StartCommandMenu()) {
    state.SkipWithError("the command menu could not be built");
    return;
  }
  Byte exitChar = 0;
  for (Word w : setup) {
    gMove = w;
    gMoveNext = true;
    MenuChoice(CommandMenu, exitChar);
  }
  gMove = move;
  gMoveNext = true;
  for (auto _ : state) {
    LongInt key = MenuChoice(CommandMenu, exitChar);
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(state.iterations());
  StopCommandMenu();
}

// Down through the eight items of the Defaults box.
void BM_HighlightInPullDown(benchmark::State& state) {
  RunKeys(state, {keys::kLeft, keys::kEnter}, keys::kDown);
}
BENCHMARK(BM_HighlightInPullDown);

// Right along the bar: each key closes one pull-down (with its shadow) and
// opens the next.
void BM_AlongTheBar(benchmark::State& state) { RunKeys(state, {}, keys::kRight); }
BENCHMARK(BM_AlongTheBar);

}  // namespace
}  // namespace tdms

BENCHMARK_MAIN();
