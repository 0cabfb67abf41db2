/*
 * Forks a child for a chosen fault, runs a body that commits it under RunAtProgramEdge, and checks
 * what is left behind. The child is needed because the expected ends, an exit code or SIGABRT,
 * would otherwise take the test process with them. Body turns the Fault into a return value or an
 * exception; RunInChild gathers the child's end, its output and the terminal's modes into an
 * Outcome, which the test compares with its table.
 */
#include "platform/program_edge.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal_host.h"

namespace tdms {
namespace {

enum class Fault { None, Thrown, ThrownWhereNoneMayPass, OtherWhereNoneMayPass, HugeVector };

void Throws() { throw std::bad_alloc(); }
// An exception leaving a noexcept function calls std::terminate, so no catch block around the body
// ever sees this bad_alloc; the test still wants the same line and exit code as for the plain
// throw.
void NoExceptionPasses() noexcept { Throws(); }
void ThrowsOther() { throw std::runtime_error("not memory"); }
void OtherNoExceptionPasses() noexcept { ThrowsOther(); }

int Body(Fault f) {
  switch (f) {
    case Fault::None: return 7;
    case Fault::Thrown: Throws(); break;
    case Fault::ThrownWhereNoneMayPass: NoExceptionPasses(); break;
    case Fault::OtherWhereNoneMayPass: OtherNoExceptionPasses(); break;
    case Fault::HugeVector: {
      std::vector<char> v;
      // On a 64-bit build 2^62 is still below the vector's max_size of 2^63 - 1, so reserve
      // reaches the allocator and fails with bad_alloc, not length_error.
      v.reserve(std::size_t(1) << 62);  // more than any machine gives
      return int(v.capacity() & 1);
    }
  }
  return 0;
}

struct Outcome {
  int status = 0;
  std::string err;
  std::string sent;  // what the terminal got
  bool cooked = false;
};

// The program's edge in a child on a pseudo-terminal that a terminal host
// has taken: what it writes on standard error, how it ends, and whether the
// terminal is back in its own modes afterwards.
Outcome RunInChild(Fault f) {
  Outcome o;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave, 0);
  struct termios before;
  tcgetattr(slave, &before);
  int err[2];
  EXPECT_EQ(pipe(err), 0);
  // Pending stdio text would be copied into the child by the fork and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(err[0]);
    dup2(err[1], 2);
    setenv("LC_ALL", "C.UTF-8", 1);
    PcPowerOn();
    TerminalHost* host = new TerminalHost;  // kept alive: the edge must not rely on its destructor
    std::string error;
    // Exit code 3 is in no row of the table, so a host that fails to start cannot pass for an
    // expected end.
    if (!host->StartOnFd(dup(slave), error)) _exit(3);
    _exit(RunAtProgramEdge("prog", [f] { return Body(f); }));
  }
  // The parent's copy of the write end has to go, or the pipe would never report end of file.
  close(err[1]);
  int errFd = err[0];
  bool ended = false;
  for (int waits = 0; waits < 500 && !ended; ++waits) {
    struct pollfd p[2] = {{master, POLLIN, 0}, {errFd, POLLIN, 0}};
    poll(p, 2, 10);
    char buf[4096];
    if (p[0].revents & POLLIN) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) o.sent.append(buf, std::size_t(n));
    }
    // Once the writers are gone an empty pipe gives POLLHUP without POLLIN; the read then returns
    // 0 and errFd becomes -1, which poll ignores. err[0] keeps the descriptor for the close below.
    if (errFd >= 0 && (p[1].revents & (POLLIN | POLLHUP))) {
      ssize_t n = read(errFd, buf, sizeof buf);
      if (n > 0)
        o.err.append(buf, std::size_t(n));
      else
        errFd = -1;
    }
    ended = waitpid(pid, &o.status, errFd < 0 ? 0 : WNOHANG) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &o.status, 0);
    ADD_FAILURE() << "the child did not end";
  }
  // The parent still holds slave open, so the terminal outlives the child and its modes can be
  // read.
  struct termios after;
  tcgetattr(slave, &after);
  o.cooked = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
             after.c_oflag == before.c_oflag;
  close(err[0]);
  close(slave);
  close(master);
  return o;
}

TEST(ProgramEdge, OutOfMemoryIsOneLineAndExitOneWithTheTerminalBack) {
  struct Case {
    Fault fault;
    int exitCode;  // -1: ends by SIGABRT
    const char* err;
  } cases[] = {
      {Fault::None, 7, ""},
      {Fault::Thrown, 1, "prog: out of memory\n"},
      {Fault::ThrownWhereNoneMayPass, 1, "prog: out of memory\n"},
      {Fault::HugeVector, 1, "prog: out of memory\n"},
      {Fault::OtherWhereNoneMayPass, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fault " << int(c.fault));
    // A sanitizer reports an allocation this large and ends the run itself.
    if (c.fault == Fault::HugeVector && std::getenv("ASAN_OPTIONS") != nullptr) continue;
    Outcome o = RunInChild(c.fault);
    if (c.exitCode < 0) {
      EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGABRT) << o.status;
      // The runtime's own words about the exception may come first.
      EXPECT_EQ(o.err.find("out of memory"), std::string::npos) << o.err;
    } else {
      EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == c.exitCode) << o.status;
      EXPECT_EQ(o.err, c.err);
    }
    if (c.fault != Fault::None) {
      EXPECT_TRUE(o.cooked) << "the terminal modes were not given back";
      EXPECT_NE(o.sent.find("\x1b[?1049l"), std::string::npos) << "the alternate screen was not left";
      EXPECT_NE(o.sent.find("\x1b[?1003l"), std::string::npos) << "mouse reports were left on";
    }
  }
}

}  // namespace
}  // namespace tdms
