// A process that dies at any file operation of a write, a load or a pack
// leaves the library path standing, every menu stored before it intact,
// and the new menu whole or not there at all. Each crash point runs in a
// child process that ends (_exit) just before its Nth operation; the
// parent then looks at what is on disk, and carries on as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "engine/library_test_util.h"
#include "engine/menu_json.h"

namespace tdms::libtest {
namespace {

using Pictures = std::map<std::string, std::string>;  // menu name -> picture

class LibraryCrashTest : public LibraryTest {
 protected:
  // Runs work in a child that ends before file operation n. True when it
  // ended there, false when it finished first.
  static bool EndsAt(std::int64_t n, const std::function<void()>& work) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      DosFaults.ResetCounts();
      DosFaults.endAtOp = n;
      work();
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the child died otherwise at " << n;
    return WIFEXITED(status) && WEXITSTATUS(status) == DosCrashExit;
  }

  // Pictures of every live menu of a library; a menu that does not read
  // cleanly is pictured with its status.
  Pictures Live(const std::string& lib) {
    Pictures out;
    LibraryDirectory dir;
    LongInt size = 0;
    if (ReadLibraryDirectory(lib, dir, size) != 0) return {{"<directory>", "unreadable"}};
    for (int i = 1; i <= LibEntryCount; ++i) {
      if (EntryStateOf(dir, i) != EntryState::Live) continue;
      Byte status = 0;
      std::string pic = ReadBack(lib, EntryName(dir, i), &status);
      out[EntryName(dir, i)] = status == 0 ? pic : "status " + std::to_string(status);
    }
    return out;
  }

  // A library of several menus with obsolete copies: "100" (written
  // twice), "A" and the large "B".
  Pictures MakeLibrary(const std::string& lib) {
    WriteMenu(Keep(BuildTagged("first")), lib, "100");
    WriteMenu(Keep(BuildSample("a")), lib, "A");
    WriteMenu(Keep(BuildLarge(140)), lib, "B");
    WriteMenu(Keep(BuildSample("second")), lib, "100");
    EXPECT_EQ(MenuStatus(), 0);
    return Live(lib);
  }

  // Every menu of `before` is there and equal, except that `changed` may
  // hold `after`'s picture instead; a menu of `after` not in `before` is
  // either there and equal or absent.
  void ExpectWholeOrAbsent(const Pictures& now, const Pictures& before, const Pictures& after,
                           const std::string& where) {
    for (const auto& [name, pic] : before) {
      auto it = now.find(name);
      ASSERT_NE(it, now.end()) << where << ": menu " << name << " was lost";
      auto later = after.find(name);
      EXPECT_TRUE(it->second == pic || (later != after.end() && it->second == later->second))
          << where << ": menu " << name << " is neither the old nor the new one";
    }
    for (const auto& [name, pic] : now) {
      if (before.count(name) != 0) continue;
      auto later = after.find(name);
      ASSERT_NE(later, after.end()) << where << ": a menu " << name << " from nowhere";
      EXPECT_EQ(pic, later->second) << where << ": menu " << name << " is there only in part";
    }
  }

  // Runs the operation for every crash point until it finishes, checking
  // after each; `restore` puts the folder back first.
  void EveryCrashPoint(const std::string& lib, const std::function<void()>& restore,
                       const std::function<void()>& work, const Pictures& before,
                       const Pictures& after) {
    std::int64_t n = 1;
    for (; n < 400; ++n) {
      restore();
      if (!EndsAt(n, work)) break;
      const std::string where = "crash at operation " + std::to_string(n);
      ASSERT_TRUE(fs::exists(lib)) << where << ": the library is gone";
      ExpectWholeOrAbsent(Live(lib), before, after, where);
      // Carrying on after the crash: the same work again finishes, and
      // what the crash left behind destroys nothing.
      work();
      MenuStatus();
      ExpectWholeOrAbsent(Live(lib), before, after, where + ", then done again");
      EXPECT_EQ(Live(lib), after) << where << ", then done again";
      if (HasFailure()) return;
    }
    EXPECT_GT(n, 3) << "the operation made too few file operations to be tested";
    EXPECT_LT(n, 400) << "the operation never finished";
  }

  std::string saved_;
};

TEST_F(LibraryCrashTest, WriteMenuLosesNothingWhereverItStops) {
  const Pictures before = MakeLibrary("MENUS.LIB");
  saved_ = Slurp("MENUS.LIB");
  Menu next = Keep(BuildSample("third"));
  Menu fresh = Keep(BuildTagged("fresh"));
  // A new copy of "100", then a menu under a new name.
  auto work = [&] {
    WriteMenu(next, "MENUS.LIB", "100");
    WriteMenu(fresh, "MENUS.LIB", "NEW");
  };
  work();
  ASSERT_EQ(MenuStatus(), 0);
  const Pictures after = Live("MENUS.LIB");
  ASSERT_EQ(after.size(), 4u);
  EveryCrashPoint(
      "MENUS.LIB", [&] { Spit("MENUS.LIB", saved_); }, work, before, after);
}

TEST_F(LibraryCrashTest, AFirstWriteLeavesALibraryOrNone) {
  Menu m = Keep(BuildSample("new"));
  auto work = [&] { WriteMenu(m, "NEW.LIB", "100"); };
  for (std::int64_t n = 1; n < 50; ++n) {
    fs::remove("NEW.LIB");
    if (!EndsAt(n, work)) break;
    // No half library: none, or an empty one, or one with the menu whole.
    if (fs::exists("NEW.LIB")) {
      Pictures now = Live("NEW.LIB");
      EXPECT_TRUE(now.empty() || (now.size() == 1 && now.begin()->second == Describe(m)))
          << "crash at operation " << n;
    }
    work();
    EXPECT_EQ(MenuStatus(), 0) << "crash at operation " << n << ", then written again";
    EXPECT_EQ(ReadBack("NEW.LIB", "100"), Describe(m)) << "crash at operation " << n;
  }
}

TEST_F(LibraryCrashTest, ALoadOfSeveralMenusLosesNothingWhereverItStops) {
  const Pictures before = MakeLibrary("MENUS.LIB");
  saved_ = Slurp("MENUS.LIB");
  Menu x = Keep(BuildSample("x"));
  Menu y = Keep(BuildLarge(30, 'q'));
  const std::string json = "{\"version\":2,\"menus\":{\"A\":" + MenuJson(x) + ",\"Y\":" + MenuJson(y) + "}}";
  auto work = [&] {
    std::string error;
    EXPECT_TRUE(LoadLibraryJson(json, "MENUS.LIB", nullptr, error)) << error;
  };
  work();
  const Pictures after = Live("MENUS.LIB");
  ASSERT_EQ(after.size(), 4u);
  EveryCrashPoint(
      "MENUS.LIB", [&] { Spit("MENUS.LIB", saved_); }, work, before, after);
}

TEST_F(LibraryCrashTest, APackLeavesTheOldOrThePackedLibraryWhereverItStops) {
  const Pictures before = MakeLibrary("MENUS.LIB");
  saved_ = Slurp("MENUS.LIB");
  auto work = [&] {
    LibraryHold hold("MENUS.LIB", true);
    PackLibrary("MENUS.LIB", TemporaryName("MENUS.LIB"));
    if (MenuStatus() == 0) ReplaceWithNew("MENUS.LIB");
  };
  auto restore = [&] {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    Spit("MENUS.BAK", "an older backup");
    Spit("MENUS.LIB", saved_);
  };
  restore();
  work();
  ASSERT_EQ(Slurp("MENUS.BAK"), saved_) << "the backup is the old library";
  ASSERT_LT(Slurp("MENUS.LIB").size(), saved_.size());
  // Packing changes no menu.
  EveryCrashPoint("MENUS.LIB", restore, work, before, before);
}

}  // namespace
}  // namespace tdms::libtest
