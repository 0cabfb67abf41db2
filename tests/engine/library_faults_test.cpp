// Every write and seek of WriteMenu and PackLibrary made to fail in turn,
// and full disks: the library must always read back with its old menu or
// its new one.
#include <gtest/gtest.h>

#include <string>

#include "engine/library_io.h"
#include "engine/library_test_util.h"
#include "engine/replace_file.h"

namespace tdms::libtest {
namespace {

// With failLater unset only the chosen write fails, so code that puts the old bytes back can still
// write; with it set, the put-back fails too.
struct FailMode {
  const char* name;
  bool shortWrite;
  bool failLater;
};
constexpr FailMode kModes[] = {
    {"short write", true, false},
    {"write error", false, false},
    {"short, then every write fails", true, true},
    {"error, then every write fails", false, true},
};

// Holds three menus and the text pictures Describe makes of them, so a menu read back from disk
// can be compared as a string. The tests rerun one operation from the same starting bytes and move
// the fault along by one call each time.
class LibraryFaultsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    oldMenu_ = Keep(BuildSample("old"));
    newMenu_ = Keep(BuildLarge(12));  // several buffer loads of data
    other_ = Keep(BuildTagged("other"));
    ASSERT_EQ(MenuStatus(), 0);
    oldPicture_ = Describe(oldMenu_);
    newPicture_ = Describe(newMenu_);
    otherPicture_ = Describe(other_);
  }

  // A library holding "other" and an old "100".
  std::string MakeLibrary() {
    WriteMenu(other_, "lib.lib", "other");
    WriteMenu(oldMenu_, "lib.lib", "100");
    EXPECT_EQ(MenuStatus(), 0);
    return Slurp("lib.lib");
  }

  // Counts the writes and seeks of one clean WriteMenu of the new menu.
  void CountWriteMenu(const std::string& original, std::int64_t& writes, std::int64_t& seeks) {
    Spit("lib.lib", original);
    // Starts the counters afresh just before the call, so that they hold this one WriteMenu and
    // not the writes that built the library. The results go out by reference because ASSERT macros
    // need a function returning void.
    InitDosFiles();
    WriteMenu(newMenu_, "lib.lib", "100");
    ASSERT_EQ(MenuStatus(), 0);
    writes = DosFaults.writeCalls;
    seeks = DosFaults.seekCalls;
    ASSERT_GT(writes, 3) << "the test wants data in several writes";
  }

  // "100" reads back as the old or the new menu, and "other" is intact.
  void ExpectOldOrNew(const std::string& what, bool mustBeOld) {
    // Clears the faults before reading; otherwise the check itself would run under the injected
    // failure.
    InitDosFiles();
    Byte status;
    std::string got = ReadBack("lib.lib", "100", &status);
    EXPECT_EQ(status, 0) << what;
    if (mustBeOld)
      EXPECT_EQ(got, oldPicture_) << what;
    else
      EXPECT_TRUE(got == oldPicture_ || got == newPicture_) << what << ": neither menu";
    EXPECT_EQ(ReadBack("lib.lib", "other", &status), otherPicture_) << what;
  }

  Menu oldMenu_, newMenu_, other_;
  std::string oldPicture_, newPicture_, otherPicture_;
};

TEST_F(LibraryFaultsTest, EveryFailingWriteOfWriteMenuKeepsTheOldMenu) {
  const std::string original = MakeLibrary();
  std::int64_t writes, seeks;
  CountWriteMenu(original, writes, seeks);
  for (const FailMode& mode : kModes) {
    // Call numbers start at 1, and the clean run made this many writes from the same bytes, so
    // each pass hits a write that really takes place.
    for (std::int64_t k = 1; k <= writes; ++k) {
      std::string what = std::string(mode.name) + ", write " + std::to_string(k);
      // The order matters: restore the bytes, reset the fault settings, then arm the fault, since
      // the reset would wipe settings made earlier.
      Spit("lib.lib", original);
      InitDosFiles();
      DosFaults.failWrite = k;
      DosFaults.shortWrite = mode.shortWrite;
      DosFaults.failLater = mode.failLater;
      WriteMenu(newMenu_, "lib.lib", "100");
      EXPECT_EQ(MenuStatus(), 6) << what;
      if (!mode.failLater) {
        // The put-back itself could write: the file is as it was.
        EXPECT_EQ(Slurp("lib.lib"), original) << what;
        ExpectOldOrNew(what, true);
      } else {
        // No byte comparison here, since the put-back could not write; what counts is that both
        // names still read.
        ExpectOldOrNew(what, false);
      }
    }
  }
}

TEST_F(LibraryFaultsTest, EveryFailingSeekOfWriteMenuKeepsTheOldMenu) {
  const std::string original = MakeLibrary();
  std::int64_t writes, seeks;
  CountWriteMenu(original, writes, seeks);
  ASSERT_GE(seeks, 2);
  for (std::int64_t k = 1; k <= seeks; ++k) {
    std::string what = "seek " + std::to_string(k);
    Spit("lib.lib", original);
    InitDosFiles();
    DosFaults.failSeek = k;
    WriteMenu(newMenu_, "lib.lib", "100");
    EXPECT_EQ(MenuStatus(), 6) << what;
    EXPECT_EQ(Slurp("lib.lib"), original) << what;
    ExpectOldOrNew(what, true);
  }
}

TEST_F(LibraryFaultsTest, AFullDiskKeepsTheOldMenuOrTakesTheNewOne) {
  const std::string original = MakeLibrary();
  std::int64_t writes, seeks;
  CountWriteMenu(original, writes, seeks);
  // Reads the file that the clean run in CountWriteMenu left, so it must come before the loop
  // restores the original. The difference is how much the library grows.
  const std::int64_t need = std::int64_t(Slurp("lib.lib").size() - original.size());
  // Rooms on both sides of the limit: need - 1 must fail and need must succeed, which also shows
  // that overwriting bytes already in the file takes no disk space.
  for (std::int64_t room : {std::int64_t(0), std::int64_t(1), need / 3, need - 1, need, need + 100}) {
    std::string what = "room for " + std::to_string(room) + " of " + std::to_string(need);
    Spit("lib.lib", original);
    InitDosFiles();
    DosFaults.diskFree = room;
    WriteMenu(newMenu_, "lib.lib", "100");
    Byte status = MenuStatus();
    if (room >= need) {
      EXPECT_EQ(status, 0) << what;
      InitDosFiles();
      EXPECT_EQ(ReadBack("lib.lib", "100"), newPicture_) << what;
    } else {
      EXPECT_EQ(status, 6) << what;
      EXPECT_EQ(Slurp("lib.lib"), original) << what;
      ExpectOldOrNew(what, true);
    }
  }
}

TEST_F(LibraryFaultsTest, AFailedFirstWriteLeavesNoLibraryBehind) {
  WriteMenu(newMenu_, "fresh.lib", "100");
  ASSERT_EQ(MenuStatus(), 0);
  const std::int64_t writes = DosFaults.writeCalls;
  for (const FailMode& mode : kModes) {
    for (std::int64_t k = 1; k <= writes; ++k) {
      // The clean run leaves a file for the first pass to remove; when there is none, fs::remove
      // just returns false.
      fs::remove("fresh.lib");
      InitDosFiles();
      DosFaults.failWrite = k;
      DosFaults.shortWrite = mode.shortWrite;
      DosFaults.failLater = mode.failLater;
      WriteMenu(newMenu_, "fresh.lib", "100");
      EXPECT_EQ(MenuStatus(), 6) << mode.name << " " << k;
      EXPECT_FALSE(fs::exists("fresh.lib")) << mode.name << " " << k
                                            << ": a library that would read as damaged";
    }
  }
}

class PackFaultsTest : public LibraryFaultsTest {
 protected:
  // obsolete, live (large: copied in pieces), obsolete, live, live
  std::string MakePackable() {
    big_ = Keep(BuildLarge(150));
    // "100" is the only name written twice, so the first block becomes obsolete and reading "100"
    // must give newMenu_. The four other blocks are live.
    WriteMenu(oldMenu_, "lib.lib", "100");
    WriteMenu(big_, "lib.lib", "big");
    WriteMenu(newMenu_, "lib.lib", "100");
    WriteMenu(other_, "lib.lib", "other");
    WriteMenu(oldMenu_, "lib.lib", "old");
    EXPECT_EQ(MenuStatus(), 0);
    return Slurp("lib.lib");
  }
  void ExpectLibraryIntact(const std::string& lib, const std::string& what) {
    InitDosFiles();
    EXPECT_EQ(ReadBack(lib, "100"), newPicture_) << what;
    EXPECT_EQ(ReadBack(lib, "big"), Describe(big_)) << what;
    EXPECT_EQ(ReadBack(lib, "other"), otherPicture_) << what;
    EXPECT_EQ(ReadBack(lib, "old"), oldPicture_) << what;
  }
  // Null until MakePackable has run, so ExpectLibraryIntact may only be called after it.
  Menu big_ = nullptr;
};

TEST_F(PackFaultsTest, EveryFailingWriteOrSeekOfPackingLeavesTheLibrary) {
  const std::string original = MakePackable();
  InitDosFiles();
  PackLibrary("lib.lib", "lib.$$$");
  ASSERT_EQ(MenuStatus(), 0);
  // Saved before ExpectLibraryIntact, whose InitDosFiles begins new counts.
  const std::int64_t writes = DosFaults.writeCalls, seeks = DosFaults.seekCalls;
  ASSERT_GE(writes, 4);
  ASSERT_GE(seeks, 6);
  ExpectLibraryIntact("lib.$$$", "clean pack");

  // One planned failure, a write or a seek, so that a single loop can run both sorts. Seeks get
  // kModes[0], which leaves later writes working.
  struct Fault {
    bool seek;
    std::int64_t number;
    FailMode mode;
  };
  std::vector<Fault> faults;
  // Each write is tried in all four modes, each seek once: with the least counts accepted above, 4
  // writes and 6 seeks, that makes 4 * 4 + 6 = 22 faults.
  for (std::int64_t k = 1; k <= writes; ++k)
    for (const FailMode& mode : kModes) faults.push_back({false, k, mode});
  for (std::int64_t k = 1; k <= seeks; ++k) faults.push_back({true, k, kModes[0]});

  for (const Fault& f : faults) {
    std::string what = std::string(f.seek ? "seek " : "write ") + std::to_string(f.number) +
                       (f.seek ? "" : std::string(", ") + f.mode.name);
    Spit("lib.lib", original);
    fs::remove("lib.$$$");
    InitDosFiles();
    (f.seek ? DosFaults.failSeek : DosFaults.failWrite) = f.number;
    DosFaults.shortWrite = f.mode.shortWrite;
    DosFaults.failLater = f.mode.failLater;
    // Pack lib as the maker runs it: the copy replaces the library only
    // when packing succeeded.
    PackLibrary("lib.lib", "lib.$$$");
    // All writes of a pack go to the copy, so a write fault wants 6. Of the seeks, number 3 wants
    // 5 and number 4 wants 6.
    Byte status = MenuStatus();
    // Positioning: the library and then the copy for each block, so odd
    // seeks are the library's (5) and even ones the copy's (6).
    Byte want = f.seek && f.number % 2 == 1 ? 5 : 6;
    EXPECT_EQ(status, want) << what;
    if (status == 0) ReplaceWithNew("LIB.LIB");
    EXPECT_EQ(Slurp("lib.lib"), original) << what;
    ExpectLibraryIntact("lib.lib", what);
  }

  // A copy left over from a failed run does not stand in the way.
  InitDosFiles();
  PackLibrary("lib.lib", "lib.$$$");
  EXPECT_EQ(MenuStatus(), 0);
  ExpectLibraryIntact("lib.$$$", "after the failures");
}

TEST_F(PackFaultsTest, AFullDiskFailsThePackAndKeepsTheLibrary) {
  const std::string original = MakePackable();
  // A directory takes 13 + 17 * 10 = 183 bytes, so room 183 holds it and nothing of the menus.
  // Even the largest room is less than the copy needs.
  for (std::int64_t room : {0, 100, 183, 5000, 60000}) {
    Spit("lib.lib", original);
    fs::remove("lib.$$$");
    InitDosFiles();
    DosFaults.diskFree = room;
    PackLibrary("lib.lib", "lib.$$$");
    EXPECT_EQ(MenuStatus(), 6) << room;
    EXPECT_EQ(Slurp("lib.lib"), original) << room;
  }
}

}  // namespace
}  // namespace tdms::libtest
