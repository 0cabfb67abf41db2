// The maker's Write lib, ended at any file operation: the library is
// still there, its other menus intact, and menu 100 is the old design or
// the new one, whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library_cmds_fixture.h"

namespace tdms {
namespace {

class LibraryCrashCmdsTest : public LibraryCmdsTest {
 protected:
  // In a child: reads MENUS.LIB, renumbers, writes it back with ^W, ending
  // before file operation n of the write (0: never). True when it ended
  // there.
  bool WriteLibEndingAt(std::int64_t n) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      ReadLibrary("menus");
      RenumberThroughTheMenu();
      Expect([n] {
        DosFaults.ResetCounts();
        DosFaults.endAtOp = n;
      });
      host.Key(keys::Ctrl('w'));
      host.Key(keys::kEnter);
      Expect([] { DosFaults.endAtOp = 0; });
      host.Key(keys::kEsc);
      QuitAndExpectExit();
      _exit(HasFailure() ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == DosCrashExit))
        << "the maker failed otherwise at operation " << n;
    return WIFEXITED(status) && WEXITSTATUS(status) == DosCrashExit;
  }

  static std::string Picture(const std::string& lib, const std::string& name) {
    Menu m = ReadMenu(lib, name, nullptr);
    Byte status = MenuStatus();
    std::string pic = status == 0 ? libtest::Describe(m) : "status " + std::to_string(status);
    DisposeMenu(m);
    return pic;
  }
};

TEST_F(LibraryCrashCmdsTest, WriteLibLosesNothingWhereverItStops) {
  WriteLibrary("MENUS.LIB", BuildDesign("old"), 2);
  Menu o = BuildDesign("other");
  WriteMenu(o, "MENUS.LIB", "OTHER");
  DisposeMenu(o);
  const std::string saved = Bytes("MENUS.LIB");
  const std::string old100 = Picture("MENUS.LIB", "100");
  const std::string other = Picture("MENUS.LIB", "OTHER");
  ASSERT_FALSE(WriteLibEndingAt(0));
  const std::string new100 = Picture("MENUS.LIB", "100");
  ASSERT_NE(new100, old100) << "the write must change menu 100";
  std::int64_t n = 1;
  for (; n < 100; ++n) {
    libtest::Spit("MENUS.LIB", saved);
    if (!WriteLibEndingAt(n)) break;
    const std::string now = Picture("MENUS.LIB", "100");
    EXPECT_TRUE(now == old100 || now == new100) << "crash at operation " << n << ": " << now;
    EXPECT_EQ(Picture("MENUS.LIB", "OTHER"), other) << "crash at operation " << n;
  }
  EXPECT_GT(n, 3);
  EXPECT_LT(n, 100);
}

}  // namespace
}  // namespace tdms
