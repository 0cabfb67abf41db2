// A fresh PC, screen layer and line editor per test, driven by a headless
// host's key script.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/line_editor.h"
#include "editor/reset.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/command_keys.h"

namespace tdms {

class EditorFixture : public ::testing::Test {
 protected:
  static constexpr Byte kRow = 10;
  static constexpr Byte kCol = 3;
  static constexpr Byte kPromptAttr = 0x1E;
  static constexpr Byte kTextAttr = 0x70;
  static constexpr Byte kCtrlAttr = 0x4F;
  inline static const std::string kPrompt = "Name: ";
  static constexpr Byte kFieldCol = kCol + 6;

  void SetUp() override {
    ResetEditor();
    ScreenStartup();
  }

  // Runs body under the host; fails the test unless it returned by itself
  // having read the whole script (a check queued behind an unread key would
  // never run).
  void Run(const std::function<void()>& body) {
    HeadlessRun r = RunHeadless(host, body);
    EXPECT_TRUE(r.returned) << "exhausted=" << r.scriptExhausted
                            << " exited=" << r.exited;
    EXPECT_TRUE(host.ScriptEmpty()) << "the script was not read to its end";
  }

  struct Result {
    std::string text;
    bool escaped = false;
  };

  // EditString with the fixture's prompt and attributes.
  Result Edit(const std::string& entry, Byte maxLen) {
    Result res{entry, false};
    Run([&] {
      EditString(kPrompt, kRow, kCol, maxLen, kPromptAttr, kTextAttr,
                 kCtrlAttr, res.escaped, res.text);
    });
    return res;
  }

  // n raw bytes of a screen row from col on.
  std::string Cells(int row, int col, int n) const {
    return host.RowBytes(row).substr(std::size_t(col - 1), std::size_t(n));
  }
  // The same, taken at a wait for input of the running edit.
  static std::string Cells(const ScreenSnapshot& s, int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out.push_back(char(s.CharAt(c, row)));
    return out;
  }

  HeadlessHost host;
};

}  // namespace tdms
