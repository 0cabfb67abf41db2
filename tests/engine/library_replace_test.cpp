// Replacing a library by its packed copy, with a backup.
#include "engine/replace_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/library_test_util.h"

namespace tdms::libtest {
namespace {

// Collects what ReplaceWithNew reports: SetUp installs Record as the message routine, and the
// tests compare the whole list, so an extra or repeated message fails them too. It outlives a
// single test and must be cleared before each case.
std::vector<std::string> Shown;
void Record(const std::string& text) { Shown.push_back(text); }

class LibraryReplaceTest : public LibraryTest {
 protected:
  // The base SetUp has to run first, since it resets the engine and enters the scratch folder that
  // the relative names below are resolved in.
  void SetUp() override {
    LibraryTest::SetUp();
    Shown.clear();
    FileMessage = Record;
  }
  // Files of the folder (recursively) and their contents.
  static std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> out;
    // Folders are left out, so an empty one never shows in a comparison. The iterator yields
    // "./WORK/MENUS", and lexically_relative turns that into the key "WORK/MENUS".
    for (const auto& e : fs::recursive_directory_iterator("."))
      if (e.is_regular_file()) out[e.path().lexically_relative(".").string()] = Slurp(e.path());
    return out;
  }
  // Overwrites the files it names but removes no others, so a loop over differing cases has to
  // empty the folder first.
  static void Lay(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
      fs::path p(name);
      // A bare name such as "MENUS.LIB" has an empty parent path, which is no folder to create.
      if (p.has_parent_path()) fs::create_directories(p.parent_path());
      Spit(name, bytes);
    }
  }
};

using Files = std::map<std::string, std::string>;

TEST_F(LibraryReplaceTest, TheNewCopyTakesTheNameAndTheOldBecomesTheBackup) {
  // Names are given as DOS paths while the maps use the host's slashes. In "WORK.D\MENUS" the dot
  // belongs to the folder, so the backup must be WORK.D/MENUS.BAK.
  struct Case {
    const char* what;
    std::string name;
    Files before, after;
  } cases[] = {
      {"all three present", "MENUS.LIB",
       {{"MENUS.LIB", "old"}, {"MENUS.$$$", "new"}, {"MENUS.BAK", "older"}},
       {{"MENUS.LIB", "new"}, {"MENUS.BAK", "old"}}},
      {"no library yet", "MENUS.LIB", {{"MENUS.$$$", "new"}}, {{"MENUS.LIB", "new"}}},
      {"no backup yet", "MENUS.LIB", {{"MENUS.LIB", "old"}, {"MENUS.$$$", "new"}},
       {{"MENUS.LIB", "new"}, {"MENUS.BAK", "old"}}},
      {"no extension", "MENUS", {{"MENUS", "old"}, {"MENUS.$$$", "new"}},
       {{"MENUS", "new"}, {"MENUS.BAK", "old"}}},
      {"a dot in the folder", "WORK.D\\MENUS",
       {{"WORK.D/MENUS", "old"}, {"WORK.D/MENUS.$$$", "new"}},
       {{"WORK.D/MENUS", "new"}, {"WORK.D/MENUS.BAK", "old"}}},
      {"files in another case", "MENUS.LIB",
       {{"menus.lib", "old"}, {"menus.$$$", "new"}, {"Menus.Bak", "older"}},
       // Renamed files take the name as given.
       {{"MENUS.LIB", "new"}, {"MENUS.BAK", "old"}}},
  };
  for (const Case& c : cases) {
    // Leftovers would spoil the next case: "no library yet" would otherwise find the MENUS.LIB and
    // MENUS.BAK of the case before it.
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    Lay(c.before);
    Shown.clear();
    ReplaceWithNew(c.name);
    EXPECT_EQ(Shown, std::vector<std::string>{}) << c.what;
    EXPECT_EQ(Folder(), c.after) << c.what;
  }
}

// The dots of ".." belong to the folder: the extensions go on the file.
TEST_F(LibraryReplaceTest, AParentFolderNameTakesTheExtensionsOnTheFile) {
  Lay({{"WORK/MENUS", "old"}, {"WORK/MENUS.$$$", "new"}, {"WORK/MENUS.BAK", "older"}});
  fs::create_directory("HERE");
  fs::current_path("HERE");
  ReplaceWithNew("..\\WORK\\MENUS");
  // Folder() lists from the current folder, so the test steps back out before comparing; HERE is
  // empty and adds no entry.
  fs::current_path("..");
  EXPECT_EQ(Shown, std::vector<std::string>{});
  EXPECT_EQ(Folder(), (Files{{"WORK/MENUS", "new"}, {"WORK/MENUS.BAK", "old"}}));
}

TEST_F(LibraryReplaceTest, ABackupOrTemporaryNameIsRefusedAndNothingIsTouched) {
  const Files files = {{"MENUS.LIB", "lib"}, {"MENUS.BAK", "bak"}, {"MENUS.$$$", "tmp"}};
  // The lower-case name shows that the refusal ignores case, while the message repeats the name
  // exactly as it was given.
  for (const char* name : {"MENUS.BAK", "MENUS.$$$", "menus.$$$"}) {
    Lay(files);
    Shown.clear();
    ReplaceWithNew(name);
    EXPECT_EQ(Shown, std::vector<std::string>{std::string("Invalid name used: ") + name});
    EXPECT_EQ(Folder(), files) << name;
  }
}

// The old library gets the backup's name as a second name before the copy
// is renamed over it, so no failure leaves a moment without the library.
TEST_F(LibraryReplaceTest, FailuresAreShownAndNoContentsAreLost) {
  const Files start = {{"MENUS.LIB", "old"}, {"MENUS.$$$", "new"}, {"MENUS.BAK", "older"}};
  struct Case {
    const char* what;
    // Which rename or write call is to fail, counted from 1; 0 lets them all succeed. Rename 1
    // puts the new backup in place of the older one, rename 2 gives the copy the library's name.
    // Failing the second therefore leaves "old" under both MENUS.LIB and MENUS.BAK, with "new"
    // still in MENUS.$$$.
    std::int64_t failRename, failWrite;
    bool noLinks;
    std::string message;
    Files after;
  } cases[] = {
      {"old backup cannot go", 1, 0, false, "Unable to delete old backup \"MENUS.BAK\"", start},
      {"no links, and the library cannot be copied to the backup", 0, 1, true,
       "Unable to rename old \"MENUS.LIB\" to \"MENUS.BAK\"", start},
      {"copy cannot take the name", 2, 0, false, "Unable to rename new \"MENUS.$$$\" to \"MENUS.LIB\"",
       {{"MENUS.LIB", "old"}, {"MENUS.BAK", "old"}, {"MENUS.$$$", "new"}}},
      {"no links: the backup is a copy", 0, 0, true, "", {{"MENUS.LIB", "new"}, {"MENUS.BAK", "old"}}},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    Lay(start);
    // The call numbers in the table hold per case, so the file layer is started anew before the
    // faults are set.
    InitDosFiles();
    DosFaults.failRename = c.failRename;
    DosFaults.failWrite = c.failWrite;
    DosFaults.noLinks = c.noLinks;
    Shown.clear();
    ReplaceWithNew("MENUS.LIB");
    EXPECT_EQ(Shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.what;
    EXPECT_EQ(Folder(), c.after) << c.what;
    EXPECT_TRUE(fs::exists("MENUS.LIB")) << c.what << ": the library is never absent";
  }
}

TEST_F(LibraryReplaceTest, AFolderInTheWayIsAFailureNotALoss) {
  Lay({{"MENUS.LIB", "old"}, {"MENUS.$$$", "new"}});
  fs::create_directory("MENUS.BAK");
  ReplaceWithNew("MENUS.LIB");
  // A folder under the backup's name gives the message about renaming the library, not the one
  // about deleting an old backup. The folder itself is missing from the map below because Folder()
  // lists regular files only.
  EXPECT_EQ(Shown, std::vector<std::string>{"Unable to rename old \"MENUS.LIB\" to \"MENUS.BAK\""});
  EXPECT_EQ(Folder(), (Files{{"MENUS.LIB", "old"}, {"MENUS.$$$", "new"}}));
}

TEST_F(LibraryReplaceTest, FileExistsOpensAndClosesAgain) {
  Lay({{"Menus.Lib", "x"}});
  fs::create_directory("folder");
  // Lookup ignores case and takes backslashes; a folder or an empty name does not count as an
  // existing file.
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {{"Menus.Lib", true}, {"MENUS.LIB", true}, {".\\menus.lib", true},
               {"menus.bak", false}, {"folder", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
  EXPECT_EQ(DosOpenHandleCount(), 0);
}

TEST_F(LibraryReplaceTest, WithoutAMessageRoutineFailuresAreSilent) {
  // The next test's SetUp installs Record again, so the null does not carry over.
  FileMessage = nullptr;
  Lay({{"MENUS.LIB", "old"}});
  ReplaceWithNew("MENUS.BAK");
  ReplaceWithNew("MENUS.LIB");  // no copy to rename: nothing is touched
  EXPECT_EQ(Folder(), (Files{{"MENUS.LIB", "old"}}));
}

}  // namespace
}  // namespace tdms::libtest
