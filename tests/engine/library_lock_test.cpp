// Libraries as a user's work: what cannot be opened is never taken for
// missing (nothing made, nothing removed, no wait), and another program's
// lock makes a writer give up after a bounded wait with nothing changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/library_test_util.h"
#include "engine/menu_json.h"

namespace tdms::libtest {
namespace {

class LibraryLockTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    LibraryLockWaitMs = 100;
  }
};

// What stands under a name, as lstat tells it (links not followed).
std::string Kind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISREG(st.st_mode)) return "file " + std::to_string(st.st_size) + " " + Slurp(path);
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISCHR(st.st_mode)) return "device";
  if (S_ISLNK(st.st_mode)) return "link";
  return "other";
}

// Makes a device node here when the system lets us, else a link to one.
std::string MakeDevice(const std::string& name) {
  if (mknod(name.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0) return "it is a device";
  EXPECT_EQ(symlink("/dev/null", name.c_str()), 0);
  return "it is a device";
}

bool MakeSocket(const std::string& name) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", name.c_str());
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

TEST_F(LibraryLockTest, WhatIsNoRegularFileIsRefusedNamedAndLeftAlone) {
  ASSERT_EQ(mkfifo("FIFO.LIB", 0644), 0);
  ASSERT_TRUE(MakeSocket("SOCK.LIB"));
  const std::string device = MakeDevice("DEV.LIB");
  ASSERT_EQ(mkdir("DIR.LIB", 0755), 0);
  ASSERT_EQ(symlink("LOOP2.LIB", "LOOP1.LIB"), 0);
  ASSERT_EQ(symlink("LOOP1.LIB", "LOOP2.LIB"), 0);
  struct Case {
    const char* name;
    std::string reason;
  } cases[] = {
      {"FIFO.LIB", "it is a FIFO"},
      {"SOCK.LIB", "it is a socket"},
      {"DEV.LIB", device},
      {"DIR.LIB", "Is a directory"},
      {"LOOP1.LIB", "Too many levels of symbolic links"},
  };
  Menu m = Keep(BuildTagged("m"));
  const std::string json = "{\"version\":2,\"menus\":{\"X\":" + MenuJson(m) + "}}";
  for (const Case& c : cases) {
    const std::string before = Kind(c.name);
    // A FIFO opened the blocking way would hang here for ever.
    WriteMenu(m, c.name, "100");
    EXPECT_EQ(MenuStatus(), LibCannotOpen) << c.name << " write";
    EXPECT_EQ(LibraryFailureReason(), c.reason) << c.name << " write";
    EXPECT_EQ(ReadMenu(c.name, "100", nullptr), nullptr);
    EXPECT_EQ(MenuStatus(), LibCannotOpen) << c.name << " read";
    EXPECT_EQ(LibraryFailureReason(), c.reason) << c.name << " read";
    PackLibrary(c.name, PathForceExtension(c.name, "$$$"));
    EXPECT_EQ(MenuStatus(), LibCannotOpen) << c.name << " pack";
    std::string error;
    EXPECT_FALSE(LoadLibraryJson(json, c.name, nullptr, error)) << c.name;
    EXPECT_EQ(error, std::string(c.name) + ": the library cannot be opened") << c.name;
    EXPECT_EQ(LibraryFailureReason(), c.reason) << c.name << " load";
    EXPECT_EQ(Kind(c.name), before) << c.name << " was changed";
    EXPECT_EQ(Kind(PathForceExtension(c.name, "$$$")), "none") << c.name << ": a copy was made";
  }
}

// Runs `hold` in a child that keeps the library locked until the parent
// writes to the pipe; answers the child's id and the pipe's end.
pid_t HoldInChild(const std::string& lib, bool exclusive, int& release) {
  int go[2], ready[2];
  EXPECT_EQ(pipe(go), 0);
  EXPECT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(lib.c_str(), O_RDONLY);
    bool ok = fd >= 0 && flock(fd, exclusive ? LOCK_EX : LOCK_SH) == 0;
    char c = ok ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(go[0], &c, 1);
    _exit(0);
  }
  close(go[0]);
  close(ready[1]);
  char c = 0;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y') << "the child could not lock " << lib;
  close(ready[0]);
  release = go[1];
  return pid;
}

void Release(pid_t pid, int release) {
  (void)!write(release, "x", 1);
  close(release);
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST_F(LibraryLockTest, AWriterGivesUpOnALibraryInUseAndChangesNothing) {
  Menu a = Keep(BuildTagged("a")), b = Keep(BuildSample("b"));
  WriteMenu(a, "MENUS.LIB", "100");
  WriteMenu(a, "MENUS.LIB", "100");
  ASSERT_EQ(MenuStatus(), 0);
  const std::string saved = Slurp("MENUS.LIB");
  for (bool readerHolds : {true, false}) {
    int release = -1;
    pid_t pid = HoldInChild("MENUS.LIB", !readerHolds, release);
    WriteMenu(b, "MENUS.LIB", "NEW");
    EXPECT_EQ(MenuStatus(), LibCannotOpen) << readerHolds;
    EXPECT_EQ(LibraryFailureReason(), "the library is in use");
    {
      LibraryHold hold("MENUS.LIB", true);
      PackLibrary("MENUS.LIB", "MENUS.$$$");
      EXPECT_EQ(MenuStatus(), LibCannotOpen) << readerHolds;
    }
    EXPECT_FALSE(fs::exists("MENUS.$$$"));
    // Readers share: only a writer keeps them out.
    Byte status = 0;
    EXPECT_EQ(ReadBack("MENUS.LIB", "100", &status), readerHolds ? Describe(a) : "nil");
    EXPECT_EQ(status, readerHolds ? 0 : LibCannotOpen);
    EXPECT_EQ(Slurp("MENUS.LIB"), saved) << readerHolds;
    Release(pid, release);
  }
  WriteMenu(b, "MENUS.LIB", "NEW");
  EXPECT_EQ(MenuStatus(), 0) << "once let go, the library is written";
  EXPECT_EQ(ReadBack("MENUS.LIB", "NEW"), Describe(b));
}

// A writer waiting while the library is packed writes into the packed
// library, not into the old one that has become the backup.
TEST_F(LibraryLockTest, AWriterWaitingThroughAPackWritesTheNewLibrary) {
  Menu a = Keep(BuildTagged("a")), b = Keep(BuildSample("b"));
  WriteMenu(a, "MENUS.LIB", "100");
  WriteMenu(a, "MENUS.LIB", "100");
  ASSERT_EQ(MenuStatus(), 0);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // The child is made before the hold, so that it shares nothing of it.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    char c;
    (void)!read(go[0], &c, 1);  // the parent holds the library now
    LibraryLockWaitMs = 10000;
    WriteMenu(b, "MENUS.LIB", "NEW");
    _exit(MenuStatus());
  }
  {
    LibraryHold hold("MENUS.LIB", true);
    ASSERT_EQ(hold.Status(), 0);
    (void)!write(go[1], "x", 1);
    // Let the child reach its wait: it cannot finish before the release.
    usleep(50000);
    PackLibrary("MENUS.LIB", "MENUS.$$$");
    ASSERT_EQ(MenuStatus(), 0);
    ReplaceWithNew("MENUS.LIB");
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the waiting write failed";
  EXPECT_EQ(ReadBack("MENUS.LIB", "NEW"), Describe(b)) << "the write went into the old library";
  EXPECT_EQ(ReadBack("MENUS.LIB", "100"), Describe(a));
  EXPECT_EQ(ReadBack("MENUS.BAK", "NEW"), "nil");
  MenuStatus();
}

// A load that fails puts back what it found, and removes only a library it
// made itself.
TEST_F(LibraryLockTest, AFailedLoadRemovesOnlyWhatItMade) {
  Menu a = Keep(BuildTagged("a"));
  const std::string bad = "{\"version\":2,\"menus\":{\"X\":" + MenuJson(a) + ",\"Y\":" + MenuJson(a) + "}}";
  std::string error;
  // Nothing there, and the second write fails: no library is left.
  DosFaults.failWrite = 4;
  EXPECT_FALSE(LoadLibraryJson(bad, "NEW.LIB", nullptr, error));
  EXPECT_EQ(Kind("NEW.LIB"), "none");
  // A library of the user's: as it was.
  InitDosFiles();
  WriteMenu(a, "OLD.LIB", "100");
  const std::string saved = Slurp("OLD.LIB");
  DosFaults.failWrite = DosFaults.writeCalls + 3;
  EXPECT_FALSE(LoadLibraryJson(bad, "OLD.LIB", nullptr, error));
  EXPECT_EQ(Slurp("OLD.LIB"), saved);
}

// A pack that runs out of space names the copy, with the system's reason,
// and takes its partial copy away again.
TEST_F(LibraryLockTest, APackOutOfSpaceNamesTheCopyAndRemovesIt) {
  Menu big = Keep(BuildLarge(40));
  WriteMenu(big, "MENUS.LIB", "A");
  WriteMenu(big, "MENUS.LIB", "A");
  ASSERT_EQ(MenuStatus(), 0);
  const std::string saved = Slurp("MENUS.LIB");
  DosFaults.diskFree = 5000;
  PackLibrary("MENUS.LIB", "MENUS.$$$");
  EXPECT_EQ(MenuStatus(), LibWriteError);
  EXPECT_EQ(LibraryFailureFile(), "MENUS.$$$");
  EXPECT_EQ(LibraryFailureReason(), "No space left on device");
  EXPECT_FALSE(fs::exists("MENUS.$$$"));
  EXPECT_EQ(Slurp("MENUS.LIB"), saved);
}

TEST_F(LibraryLockTest, APathTooLongIsRefusedAndTheCutNameIsLeftAlone) {
  std::string folder = ".";
  while (folder.size() < 5000) folder += "/" + std::string(200, 'd');
  const std::string lib = folder + "/MENUS.LIB";
  // Where a cut to 255 characters would land.
  const std::string cut = lib.substr(0, 255);
  fs::create_directories(fs::path(cut).parent_path());
  Spit(cut, "someone's file");
  Menu a = Keep(BuildTagged("a"));
  WriteMenu(a, lib, "100");
  EXPECT_EQ(MenuStatus(), LibCannotOpen);
  EXPECT_EQ(LibraryFailureReason(), "the path is too long");
  EXPECT_EQ(ReadMenu(lib, "100", nullptr), nullptr);
  EXPECT_EQ(MenuStatus(), LibCannotOpen);
  EXPECT_EQ(Slurp(cut), "someone's file");
}

}  // namespace
}  // namespace tdms::libtest
