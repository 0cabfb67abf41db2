// A fresh emulated PC with the screen layer started on it, a tiny scripted
// host for waits, and helpers to read the screen back.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/pc.h"
#include "screen/reset.h"
#include "screen/screen.h"
#include "util/heap.h"

namespace tdms {

// Each Idle runs the next scripted step (which delivers input); with no
// step left it ends the wait for good by uninstalling itself, so a loop that
// waits for input that never comes returns instead of hanging.
class ScriptHost : public Host {
 public:
  std::deque<std::function<void()>> steps;
  std::int64_t now = 0;
  int idles = 0;
  int presents = 0;

  void Idle(std::int64_t untilMs) override {
    ++idles;
    ++presents;
    if (!steps.empty()) {
      auto step = steps.front();
      steps.pop_front();
      step();
      return;
    }
    if (untilMs >= 0) {
      if (now < untilMs) now = untilMs;
      return;
    }
    SetActiveHost(nullptr);
  }
  std::int64_t NowMs() override { return now; }
  void Present() override { ++presents; }
};

// Resets the layer on the machine and runs its screen and keyboard
// start-up as the program would (the mouse is left to the tests of it).
inline void StartScreenLayer(PcMachine machine = PcMachine::kVga, Byte rows = 25) {
  SetActiveHost(nullptr);
  ResetScreen(machine, rows);
  ScreenStartup();
}

// The characters of row (1-based) from col for n cells, as the user sees them.
inline std::string RowText(int row, int col = 1, int n = -1) {
  if (n < 0) n = PcScreenColumns() - col + 1;
  std::string s;
  for (int c = col; c < col + n; ++c)
    s.push_back(char(PcVisibleCell(row - 1, c - 1) & 0xFF));
  return s;
}

inline Byte AttrAt(int row, int col) {
  return Byte(PcVisibleCell(row - 1, col - 1) >> 8);
}

inline char CharAt(int row, int col) {
  return char(PcVisibleCell(row - 1, col - 1) & 0xFF);
}

// Fills the screen with a pattern that differs in every cell.
inline void FillPattern() {
  for (int r = 0; r < PcScreenRows(); ++r)
    for (int c = 0; c < PcScreenColumns(); ++c)
      PcWriteCell(VideoSeg, r * PcScreenColumns() + c,
                  Word(((r * 7 + c) & 0x7F) << 8 | ('!' + (r * 3 + c) % 90)));
}

}  // namespace tdms
