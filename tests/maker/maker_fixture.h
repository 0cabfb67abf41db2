// The whole maker on the headless host: a fresh machine, a script of keys
// and clicks, checks of the screen at the waits for input, and a run that
// fails when the program ended before its script was used up (so checks
// that never ran cannot pass unnoticed).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/menu_draw.h"
#include "maker/maker_main.h"
#include "maker/maker_state.h"
#include "maker_state_fixture.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/heap.h"

namespace tdms {

// Glyphs col1..col2 of a screen row (UTF-8 row text cut per character).
inline std::string Cells(const std::string& row, int col1, int col2) {
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < row.size();) {
    unsigned char c = static_cast<unsigned char>(row[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    glyphs.push_back(row.substr(i, n));
    i += n;
  }
  std::string out;
  for (int c = col1; c <= col2 && c <= int(glyphs.size()); ++c) out += glyphs[c - 1];
  return out;
}

inline std::string Rep(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

class MakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMaker();
  }
  void TearDown() override {
    HeapFailAfter(0);
    // The user's menu stays drawn at exit; take it off so that its save
    // buffers are freed too.
    if (UserMenu) EraseMenu(UserMenu, false);
    FreeMakerState();
  }

  // Runs the maker over the script queued so far. Every step must have been
  // used by the time the program ends or waits with nothing left.
  HeadlessRun Run(std::vector<std::string> args = {}) {
    HeadlessRun r = RunHeadless(host, [&] { return MakerMain(args); });
    EXPECT_TRUE(host.ScriptEmpty())
        << "the program ended before its script was used up";
    return r;
  }

  // Queues a check of the screen as it stands at the next wait for input.
  void Expect(std::function<void()> fn) { host.Check(std::move(fn)); }

  std::string At(int col1, int row, int col2) const {
    return Cells(host.Row(row), col1, col2);
  }
  // Characters of one attribute run along a row.
  bool AttrRun(int col1, int row, int col2, Byte attr) const {
    for (int c = col1; c <= col2; ++c)
      if (host.AttrAt(c, row) != attr) return false;
    return true;
  }

  // The help row reads text (blank-padded to the screen width).
  bool HelpRowIs(const std::string& text, int row = 25) const {
    std::string want = text;
    want.resize(80, ' ');
    return At(1, row, 80) == want;
  }

  // Ends the run with ^Q and expects the program to return 0 by itself.
  void QuitAndExpectExit(std::vector<std::string> args = {}) {
    host.Key(keys::Ctrl('q'));
    HeadlessRun r = Run(std::move(args));
    EXPECT_TRUE(r.returned) << "script ran dry: " << r.scriptExhausted;
    EXPECT_EQ(r.exitCode, 0);
  }

  // Ends the run with ^Q answered yes to the abandon question.
  void AbandonAndExpectExit(std::vector<std::string> args = {}) {
    host.Key(keys::Ctrl('q'));
    host.Key(keys::OfChar('y'));
    HeadlessRun r = Run(std::move(args));
    EXPECT_TRUE(r.returned) << "script ran dry: " << r.scriptExhausted;
    EXPECT_EQ(r.exitCode, 0);
  }

  // Ends the run with ^Q, answering the abandon question when the menu has
  // unwritten changes.
  void LeaveAndExpectExit(bool changed) {
    if (changed)
      AbandonAndExpectExit();
    else
      QuitAndExpectExit();
  }

  HeadlessHost host;
};

}  // namespace tdms
