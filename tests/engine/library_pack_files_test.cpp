// The files Pack lib makes and replaces, against a folder a hostile user
// shares: links at the copy's name, private libraries, linked libraries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/library_io.h"
#include "engine/library_test_util.h"
#include "engine/replace_file.h"

namespace tdms::libtest {
namespace {

// Collects the messages in the order shown. It outlives a single test, so SetUp empties it.
std::vector<std::string> Shown;
void Record(const std::string& text) { Shown.push_back(text); }

// Runs packing and replacing together on real files, with links and file modes that the plain read
// and write tests do not touch.
class LibraryPackFilesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    Shown.clear();
    // Set after the base class has run, so its own set-up cannot put another routine in place.
    FileMessage = Record;
  }
  // A library at path with an obsolete copy, so packing has work to do.
  void MakePackable(const std::string& path) {
    // Both menus go under one name, leaving entry 1 obsolete and entry 2 live. They can be
    // disposed of at once because the library has its own bytes.
    Menu a = BuildTagged("first");
    Menu b = BuildTagged("second");
    WriteMenu(a, path, "100");
    WriteMenu(b, path, "100");
    DisposeMenu(a);
    DisposeMenu(b);
    // One check covers both writes, since an error in the first makes the second do nothing and
    // stays set. A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(MenuStatus(), 0);
  }
  // Pack lib as the maker and menulib do it.
  Byte PackAndReplace(const std::string& name) {
    // The replacement runs only after a clean pack, so a failed one leaves the library in place.
    // The returned status covers the pack alone; trouble while replacing appears in Shown.
    PackLibrary(name, TemporaryName(name));
    Byte status = MenuStatus();
    if (status == 0) ReplaceWithNew(name);
    return status;
  }
  // Tells the two states apart by the directory: before packing, entry 1 is obsolete and entry 2
  // holds "100"; afterwards "100" is entry 1 and entry 2 is free.
  static bool Packed(const std::string& path) {
    LibraryDirectory dir = DirectoryOf(Slurp(path));
    return EntryName(dir, 1) == "100" && EntryStateOf(dir, 2) == EntryState::Free;
  }
  // stat follows links, so for a linked library this is the mode of its target. A file that cannot
  // be examined gives 0.
  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

TEST_F(LibraryPackFilesTest, ALinkAtTheCopysNameIsRemovedNeverFollowed) {
  struct Case {
    const char* what;
    bool dangling;
  } cases[] = {{"a link to another file", false}, {"a dangling link", true}};
  for (const Case& c : cases) {
    // The cases reuse the same names, so each starts in an emptied folder.
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    MakePackable("OBS.LIB");
    std::string before = Slurp("OBS.LIB");
    if (!c.dangling) Spit("victim", "someone's own file");
    // Without "victim" on disk the link dangles. Opening it for writing would then create that
    // file, while in the other case it would overwrite one.
    fs::create_symlink("victim", "OBS.$$$");

    PackLibrary("OBS.LIB", "OBS.$$$");
    EXPECT_EQ(MenuStatus(), 0) << c.what;
    // The link has to be replaced by a regular file, otherwise the rename that follows would
    // install the link as the library.
    EXPECT_FALSE(fs::is_symlink("OBS.$$$")) << c.what;
    EXPECT_TRUE(Packed("OBS.$$$")) << c.what;
    if (c.dangling)
      EXPECT_FALSE(fs::exists("victim")) << c.what << ": a file was made at the target";
    else
      EXPECT_EQ(Slurp("victim"), "someone's own file") << c.what;
    EXPECT_EQ(Slurp("OBS.LIB"), before) << c.what;

    ReplaceWithNew("OBS.LIB");
    EXPECT_EQ(Shown, std::vector<std::string>{}) << c.what;
    EXPECT_FALSE(fs::is_symlink("OBS.LIB")) << c.what;
    EXPECT_TRUE(Packed("OBS.LIB")) << c.what;
    EXPECT_EQ(Slurp("OBS.BAK"), before) << c.what;
  }
}

TEST_F(LibraryPackFilesTest, AStaleCopyIsReplacedAndAFolderThereIsRefused) {
  MakePackable("OBS.LIB");
  Spit("OBS.$$$", std::string(5000, 'x'));  // longer than the packed copy
  EXPECT_EQ(PackAndReplace("OBS.LIB"), 0);
  EXPECT_TRUE(Packed("OBS.LIB"));
  EXPECT_EQ(ReadBack("OBS.LIB", "100"), Describe(Keep(BuildTagged("second"))));
  std::string old = Slurp("OBS.BAK");
  // The packed file is the directory plus the one live block. In the old library that is entry 2,
  // the last, so its size can only be worked out with the file's length.
  EXPECT_EQ(Slurp("OBS.LIB").size(),
            std::size_t(183 + EntryBlockSize(DirectoryOf(old), 2, LongInt(old.size()))))
      << "the stale copy's bytes are gone";

  MakePackable("DIR.LIB");
  fs::create_directory("DIR.$$$");
  // Status 7 means the copy could not be created. The folder is not cleared away as a stale file
  // or link would be.
  EXPECT_EQ(PackAndReplace("DIR.LIB"), 7);
  EXPECT_TRUE(fs::is_directory("DIR.$$$"));
}

TEST_F(LibraryPackFilesTest, TheCopyMustNotBeTheLibraryOrItsLink) {
  MakePackable("REAL.LIB");
  std::string before = Slurp("REAL.LIB");
  fs::create_symlink("REAL.LIB", "LINK.LIB");
  fs::create_hard_link("REAL.LIB", "HARD.LIB");
  // The same name, the same name in another case, and a second hard link all reach one file.
  // Comparing the names as text would miss the last two.
  for (const char* copy : {"REAL.LIB", "real.lib", "HARD.LIB"}) {
    PackLibrary("REAL.LIB", copy);
    EXPECT_EQ(MenuStatus(), 7) << copy;
  }
  // A link at the copy's name is normally removed first. Here it is also the name the library is
  // read by, so it has to be recognized before anything is deleted.
  PackLibrary("LINK.LIB", "LINK.LIB");
  EXPECT_EQ(MenuStatus(), 7);
  EXPECT_TRUE(fs::is_symlink("LINK.LIB"));
  EXPECT_EQ(Slurp("REAL.LIB"), before);

  // A stale link to the library at the copy's name only goes away.
  fs::create_symlink("REAL.LIB", "REAL.$$$");
  EXPECT_EQ(PackAndReplace("REAL.LIB"), 0);
  EXPECT_TRUE(Packed("REAL.LIB"));
  // The backup has the full old contents, so removing the link did not touch the library behind
  // it.
  EXPECT_EQ(Slurp("REAL.BAK"), before);
}

TEST_F(LibraryPackFilesTest, ThePackedLibraryKeepsTheModeOfTheOld) {
  // 0440 denies writing even to the owner, and 0604 lets others read but not the group. A new file
  // given default permissions would not come out right for all four.
  for (mode_t mode : {0440, 0600, 0644, 0604}) {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    MakePackable("PRIV.LIB");
    // The mode is changed only after the library is built, because its second write has to be able
    // to open the file for writing.
    ASSERT_EQ(chmod("PRIV.LIB", mode), 0);
    EXPECT_EQ(PackAndReplace("PRIV.LIB"), 0) << std::oct << mode;
    EXPECT_EQ(Shown, std::vector<std::string>{});
    EXPECT_TRUE(Packed("PRIV.LIB"));
    EXPECT_EQ(ModeOf("PRIV.LIB"), mode) << std::oct << ModeOf("PRIV.LIB") << " for " << mode;
  }
}

TEST_F(LibraryPackFilesTest, ALinkedLibraryIsPackedThroughItsLink) {
  struct Case {
    const char* what;
    std::string link, linkText, target;
  } cases[] = {
      {"beside it", "MENUS.LIB", "SHARED.LIB", "SHARED.LIB"},
      {"in another folder", "MENUS.LIB", "sub/SHARED.LIB", "sub/SHARED.LIB"},
      {"through two links", "MENUS.LIB", "MID.LIB", "sub/SHARED.LIB"},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    fs::create_directory("sub");
    MakePackable(c.target);
    std::string before = Slurp(c.target);
    // The third case makes a chain: MENUS.LIB leads to MID.LIB, which leads to sub/SHARED.LIB.
    if (c.linkText == "MID.LIB") fs::create_symlink("sub/SHARED.LIB", "MID.LIB");
    fs::create_symlink(c.linkText, c.link);

    EXPECT_EQ(PackAndReplace(c.link), 0) << c.what;
    EXPECT_EQ(Shown, std::vector<std::string>{}) << c.what;
    EXPECT_TRUE(fs::is_symlink(c.link)) << c.what;
    // The link must still be there with its text unchanged. Renaming over the link itself would
    // leave a separate library and an outdated target.
    EXPECT_EQ(fs::read_symlink(c.link).string(), c.linkText) << c.what;
    EXPECT_TRUE(Packed(c.target)) << c.what;
    // Backup and copy belong beside the final target: for sub/SHARED.LIB the backup is
    // sub/SHARED.BAK, and nothing appears next to the link.
    std::string backup = fs::path(c.target).replace_extension(".BAK").string();
    EXPECT_EQ(Slurp(backup), before) << c.what;
    EXPECT_FALSE(fs::exists("MENUS.BAK") || fs::exists("MENUS.$$$")) << c.what;
    EXPECT_FALSE(fs::exists(fs::path(c.target).replace_extension(".$$$"))) << c.what;
  }
}

TEST_F(LibraryPackFilesTest, ALinkToABackupOrCopyNameIsAnInvalidName) {
  MakePackable("REAL.BAK");
  fs::create_symlink("REAL.BAK", "MENUS.LIB");
  // The link is resolved before the extension is judged. MENUS.LIB looks acceptable, but its
  // target REAL.BAK would be its own backup.
  EXPECT_FALSE(ReplaceableName("MENUS.LIB"));
  // No REAL.LIB exists here, so a name is accepted by its form and need not belong to a file.
  EXPECT_TRUE(ReplaceableName("REAL.LIB"));
  ReplaceWithNew("MENUS.LIB");
  // The message repeats the name as the caller gave it, not the target it leads to.
  EXPECT_EQ(Shown, std::vector<std::string>{"Invalid name used: MENUS.LIB"});
  EXPECT_TRUE(fs::is_symlink("MENUS.LIB"));
}

// Names are found whatever their case, so a lower-case backup or copy
// extension names the target itself: refused, and nothing is touched.
TEST_F(LibraryPackFilesTest, ABackupOrCopyExtensionInAnyCaseIsAnInvalidName) {
  fs::create_directory("WORK");
  struct Case {
    const char* name;  // as given
    const char* file;  // on disk
  } cases[] = {{"menus.bak", "menus.bak"},
               {"Menus.Bak", "Menus.Bak"},
               {"menus.$$$", "menus.$$$"},
               {"WORK\\menus.bAk", "WORK/menus.bAk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePackable(c.file);
    const std::string before = Slurp(c.file);
    Shown.clear();
    EXPECT_FALSE(ReplaceableName(c.name));
    ReplaceWithNew(c.name);
    EXPECT_EQ(Shown, std::vector<std::string>{std::string("Invalid name used: ") + c.name});
    EXPECT_EQ(Slurp(c.file), before);
    // Removed before the next case, because "menus.bak" would also be found under the name
    // "Menus.Bak".
    fs::remove(c.file);
  }
  EXPECT_TRUE(ReplaceableName("menus.lib"));
}

}  // namespace
}  // namespace tdms::libtest
