// What every program does at its outer edge: running out of memory anywhere
// (std::bad_alloc, also where no exception may pass and the run would
// otherwise abort) gives the terminal back and ends the program with the
// one line "NAME: out of memory" on standard error and exit status 1.
#pragma once

#include <functional>

namespace tdms {

// Runs body and returns its exit status; 1 after the out-of-memory line.
// name is the program's name for the message.
int RunAtProgramEdge(const char* name, const std::function<int()>& body);

}  // namespace tdms
