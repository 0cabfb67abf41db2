#include "platform/program_edge.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/terminal_host.h"

namespace tdms {
namespace {

const char* gName = "";
std::terminate_handler gPreviousTerminate = nullptr;

// The message without a byte of new memory: there is none to be had.
void SayOutOfMemory() {
  GiveTerminalBackNow();
  const char tail[] = ": out of memory\n";
  ssize_t ignored = write(2, gName, std::strlen(gName));
  ignored = write(2, tail, sizeof tail - 1);
  (void)ignored;
}

// An exception that found no handler, or met a function that lets none
// pass: a failed allocation still ends with its one line; anything else
// aborts as before, the terminal given back first.
[[noreturn]] void OnTerminate() {
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      SayOutOfMemory();
      _exit(1);
    } catch (...) {
    }
  }
  GiveTerminalBackNow();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

}  // namespace

int RunAtProgramEdge(const char* name, const std::function<int()>& body) {
  gName = name;
  std::terminate_handler previous = std::set_terminate(OnTerminate);
  if (previous != OnTerminate) gPreviousTerminate = previous;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SayOutOfMemory();
    return 1;
  }
}

}  // namespace tdms
