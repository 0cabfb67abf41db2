// Streams a command writes into, read back as text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/library_commands.h"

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

}  // namespace tdms::clitest
