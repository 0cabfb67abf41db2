// Streams a command writes into, read back as text, and a headless screen.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "cli/library_commands.h"
#include "engine/menu_screen.h"

namespace tdms::clitest {

class Captured {
 public:
  Captured() {
    io.out = open_memstream(&out_, &outSize_);
    io.err = open_memstream(&err_, &errSize_);
  }
  ~Captured() {
    std::fclose(io.out);
    std::fclose(io.err);
    std::free(out_);
    std::free(err_);
  }
  std::string Out() {
    std::fflush(io.out);
    return std::string(out_, outSize_);
  }
  std::string Err() {
    std::fflush(io.err);
    return std::string(err_, errSize_);
  }
  CommandStreams io;

 private:
  char* out_ = nullptr;
  char* err_ = nullptr;
  std::size_t outSize_ = 0, errSize_ = 0;
};

// Starts the menu screen headless, its keys given by name ("Down Enter").
inline void StartHeadlessScreen(const std::string& keyNames) {
  MenuScreenOptions o;
  o.headless = true;
  std::string bad;
  ASSERT_TRUE(KeyWordsFromNames(keyNames, o.keys, bad)) << bad;
  std::string error;
  ASSERT_TRUE(StartMenuScreen(o, error)) << error;
}

}  // namespace tdms::clitest
