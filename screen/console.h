// The console device: the text-channel driver that serves the program's
// standard channels. Text written to std::cout appears on the screen at the
// cursor inside the text window, with CR, LF (scrolling at the bottom), BS,
// BEL and wrapping. Each bound channel has a 128-byte buffer of its own that
// is written out when full and on flush. Reading gives end of file.
#pragma once

#include <cstddef>
#include <ios>
#include <streambuf>

namespace tdms {

// Binds a channel to the console device (a fresh 128-byte buffer).
void ConsoleDevice(std::ios& channel);
// Sends the C library's stdout to the console device too (128-byte buffer).
// The program's entry calls it once its host owns the terminal; the layer's
// start-up leaves C stdout alone so that test programs keep their output.
void ConsoleBindCStdout();
// True when buf is a console device buffer.
bool IsConsoleDevice(const std::streambuf* buf);

// The output routine: writes n characters through the run path (or the
// character path when the buffer cannot be reached directly), then runs
// ServiceBreak.
void ConsoleOutput(const char* chars, std::size_t n);
// The character path alone: each character on its own, the cursor moved
// after each one.
void ConsoleCharPath(const char* chars, std::size_t n);

}  // namespace tdms
