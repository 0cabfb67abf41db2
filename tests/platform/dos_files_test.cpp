/*
 * Runs the DOS-style file calls against real files in a scratch folder and compares their results
 * with what the host file system shows. Files are set up and checked through the standard library,
 * so neither side of a comparison depends on the calls being tested. Shared state sits in the open
 * handle table and in DosFaults, which plans failing writes, failing seeks, a full disk or missing
 * links. InitDosFiles starts that state afresh, so a fault plan has to be set after it. The cases
 * cover name matching, handles, positions, planned faults, replacement of a file, and the failure
 * report left for messages.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/scratch_folder.h"

namespace tdms {
namespace {

namespace fs = std::filesystem;

class DosFilesTest : public ::testing::Test {
 protected:
  // The ASSERT matters: without the scratch folder the test body must not run, as it would create
  // and delete names in whatever folder is current.
  void SetUp() override {
    InitDosFiles();
    ASSERT_TRUE(scratch_.Enter("dosfiles"));
  }
  // The handle count is read before InitDosFiles, so a leak is reported against the test that
  // caused it.
  void TearDown() override {
    EXPECT_EQ(DosOpenHandleCount(), 0) << "a handle was left open";
    InitDosFiles();
    scratch_.Leave();
  }

  // Takes a host path with forward slashes and makes missing folders on the way. A bare name has
  // an empty parent path, so "." stands in for it. The stream is a temporary, closed at the end of
  // the statement, so the bytes are in the file on return.
  static void Put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A missing file also reads as "", so a test expecting "" needs another check, such as Listing,
  // to show that the file exists.
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Answers "<no open>" when the open fails, which keeps a missing file apart from an empty one.
  // It makes a single read of at most 1000 bytes, so longer contents would come back cut.
  static std::string ReadAll(const std::string& dosName) {
    DosHandle h;
    if (DosOpen(dosName, DosAccess::Read, h) != DosOk) return "<no open>";
    std::string out(1000, '\0');
    Word done = 0;
    DosRead(h, out.data(), Word(out.size()), done);
    DosClose(h);
    out.resize(done);
    return out;
  }
  // Writes `bytes` in one call; answers the DOS result.
  static Word WriteOnce(DosHandle h, const std::string& bytes, Word& done) {
    return DosWrite(h, bytes.data(), Word(bytes.size()), done);
  }
  // Sorted because a directory iterator gives no fixed order; the expected lists must be in byte
  // order too. Folders are listed along with files.
  static std::vector<std::string> Listing(const std::string& folder = ".") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::ScratchFolder scratch_;
};

TEST_F(DosFilesTest, ExistingNamesAreFoundWhateverTheirCaseAndSeparator) {
  Put("Work/Sub/Menus.Lib", "menus");
  Put("top.dat", "top");
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"Work/Sub/Menus.Lib", "menus"},  {"work\\sub\\menus.lib", "menus"},
      {"WORK\\SUB\\MENUS.LIB", "menus"}, {"work/SUB\\mEnUs.LiB", "menus"},
      {".\\Work\\Sub\\MENUS.LIB", "menus"}, {"TOP.DAT", "top"},
      {"work\\..\\TOP.DAT", "top"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.name), c.content) << c.name;

  DosHandle h;
  // The error tells which part is missing: the last name gives DosFileNotFound, a folder on the
  // way gives DosPathNotFound.
  EXPECT_EQ(DosOpen("work\\sub\\menus.lab", DosAccess::Read, h), DosFileNotFound);
  EXPECT_EQ(DosOpen("nowhere\\menus.lib", DosAccess::Read, h), DosPathNotFound);
  EXPECT_EQ(DosOpen("", DosAccess::Read, h), DosFileNotFound);
  EXPECT_EQ(DosOpen("work", DosAccess::Read, h), DosAccessDenied) << "a folder is not a file";
}

// Needs a host file system that keeps case apart; otherwise the second Put would overwrite the
// first file.
TEST_F(DosFilesTest, AnExactSpellingWinsOverOtherCases) {
  Put("menu.lib", "lower");
  Put("MENU.LIB", "upper");
  EXPECT_EQ(ReadAll("menu.lib"), "lower");
  EXPECT_EQ(ReadAll("MENU.LIB"), "upper");
  // No exact match: the first spelling in byte order, every time.
  EXPECT_EQ(ReadAll("Menu.Lib"), "upper");
  // M (4Dh) sorts before m (6Dh), so MENU.LIB comes ahead of menu.lib.
  EXPECT_EQ(DosHostPath("Menu.Lib"), "MENU.LIB");
}

TEST_F(DosFilesTest, ANewFileTakesTheNameAsGivenInTheExistingFolder) {
  fs::create_directory("Work");
  DosHandle h;
  ASSERT_EQ(DosCreate("WORK\\New.Lib", h), DosOk);
  Word done;
  EXPECT_EQ(WriteOnce(h, "abc", done), DosOk);
  EXPECT_EQ(done, 3);
  DosClose(h);
  // WORK was matched to the existing Work, while the new last part kept the spelling it was given.
  EXPECT_EQ(Listing("Work"), std::vector<std::string>{"New.Lib"});
  EXPECT_EQ(Get("Work/New.Lib"), "abc");

  // Creating it again under another case empties the same file.
  ASSERT_EQ(DosCreate("work\\NEW.LIB", h), DosOk);
  DosClose(h);
  EXPECT_EQ(Listing("Work"), std::vector<std::string>{"New.Lib"});
  EXPECT_EQ(Get("Work/New.Lib"), "");

  EXPECT_EQ(DosCreate("missing\\x.lib", h), DosPathNotFound);
  EXPECT_EQ(DosCreate("Work", h), DosAccessDenied);
}

TEST_F(DosFilesTest, CodePageNamesAreSpeltInUtf8OnDisk) {
  DosHandle h;
  ASSERT_EQ(DosCreate("Men\x81.lib", h), DosOk);  // 81h is u-umlaut
  DosClose(h);
  EXPECT_EQ(Listing(), std::vector<std::string>{"Men\xC3\xBC.lib"});
  // The file is empty, so "" here means it was found and opened; a failed match would give "<no
  // open>".
  EXPECT_EQ(ReadAll("MEN\x81.LIB"), "");
  // Accented letters fold by the code page rule: 9Ah is U-umlaut.
  EXPECT_EQ(ReadAll("MEN\x9A.LIB"), "");
  EXPECT_EQ(DosHostPath("MEN\x9A.LIB"), "Men\xC3\xBC.lib");
  // ... which upper-cases some letters to plain ones (e-grave to E).
  Put("caf\xC3\xA8.txt", "cafe");
  EXPECT_EQ(ReadAll("CAFE.TXT"), "cafe");
  // The e-grave on disk folds to a plain E, which does not equal E-acute, so the accented spelling
  // misses the file that CAFE.TXT finds.
  EXPECT_EQ(DosOpen("CAF\x90.TXT", DosAccess::Read, h), DosFileNotFound);  // E-acute
  // A NUL ends the name.
  EXPECT_EQ(DosHostPath(std::string("MEN\x81.LIB\0junk", 13)), "Men\xC3\xBC.lib");
}

TEST_F(DosFilesTest, ReadWriteSeekAndSize) {
  DosHandle h;
  ASSERT_EQ(DosCreate("f.bin", h), DosOk);
  Word done;
  ASSERT_EQ(WriteOnce(h, "0123456789", done), DosOk);
  LongInt size = -1, pos = -1;
  EXPECT_EQ(DosFileSize(h, size), DosOk);
  EXPECT_EQ(size, 10);

  struct SeekCase {
    LongInt offset;
    DosSeekFrom from;
    Word result;
    LongInt pos;
    std::string next;  // the three bytes read from there
  } seeks[] = {
      {0, DosSeekFrom::Start, DosOk, 0, "012"},
      {2, DosSeekFrom::Current, DosOk, 5, "567"},
      {-3, DosSeekFrom::End, DosOk, 7, "789"},
      {-11, DosSeekFrom::End, DosSeekError, -1, ""},
      {12, DosSeekFrom::Start, DosOk, 12, ""},  // past the end reads nothing
      {-1, DosSeekFrom::Start, DosSeekError, -1, ""},
  };
  // The order of the cases counts, as each starts where the last read stopped. Reading "012"
  // leaves the position at 3, so Current + 2 gives 5; End - 3 gives 10 - 3 = 7; End - 11 would be
  // -1 and is refused.
  for (const SeekCase& c : seeks) {
    pos = -1;
    EXPECT_EQ(DosSeek(h, c.offset, c.from, pos), c.result) << c.offset;
    if (c.result != DosOk) continue;
    EXPECT_EQ(pos, c.pos);
    char buf[3];
    // At position 12 of 10 the read still answers DosOk, with done 0, so end of file shows in the
    // count and not in the result.
    EXPECT_EQ(DosRead(h, buf, 3, done), DosOk);
    EXPECT_EQ(std::string(buf, done), c.next) << c.offset;
  }

  // A write of 0 bytes cuts the file at the position.
  ASSERT_EQ(DosSeek(h, 4, DosSeekFrom::Start, pos), DosOk);
  EXPECT_EQ(DosWrite(h, "", 0, done), DosOk);
  EXPECT_EQ(DosFileSize(h, size), DosOk);
  EXPECT_EQ(size, 4);
  // A write past the end fills the gap.
  ASSERT_EQ(DosSeek(h, 6, DosSeekFrom::Start, pos), DosOk);
  // The file is 4 bytes long and the position is 6, so bytes 4 and 5 become zeros and X is byte 6,
  // making 7 bytes.
  EXPECT_EQ(WriteOnce(h, "X", done), DosOk);
  DosClose(h);
  EXPECT_EQ(Get("f.bin"), std::string("0123\0\0X", 7));
}

TEST_F(DosFilesTest, HandlesAndAccessAreChecked) {
  Put("f.bin", "data");
  DosHandle r, w;
  ASSERT_EQ(DosOpen("F.BIN", DosAccess::Read, r), DosOk);
  ASSERT_EQ(DosOpen("F.BIN", DosAccess::Write, w), DosOk);
  EXPECT_NE(r, w);
  char buf[4];
  // Starts at 99 so that the 0 checked below must have been stored by the refused write.
  Word done = 99;
  EXPECT_EQ(DosWrite(r, "x", 1, done), DosAccessDenied);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(DosRead(w, buf, 4, done), DosAccessDenied);
  EXPECT_EQ(DosOpenHandleCount(), 2);
  EXPECT_EQ(DosClose(r), DosOk);
  EXPECT_EQ(DosClose(r), DosInvalidHandle) << "closing twice";
  EXPECT_EQ(DosClose(w), DosOk);
  LongInt x;
  // Both handles opened above are closed by now, so r is a stale value and none of the four is
  // open.
  for (DosHandle bad : {DosHandle(0), DosHandle(4), r, DosHandle(0xFFFF)}) {
    EXPECT_EQ(DosRead(bad, buf, 1, done), DosInvalidHandle);
    EXPECT_EQ(DosWrite(bad, buf, 1, done), DosInvalidHandle);
    EXPECT_EQ(DosSeek(bad, 0, DosSeekFrom::Start, x), DosInvalidHandle);
    EXPECT_EQ(DosFileSize(bad, x), DosInvalidHandle);
  }

  // The handle table is finite; running out is an answer, not a crash.
  std::vector<DosHandle> open;
  Word result = DosOk;
  // The bound of 100 ends the loop if the table never fills; result would then still be DosOk and
  // the check after it fails.
  while (open.size() < 100) {
    DosHandle h;
    result = DosOpen("f.bin", DosAccess::Read, h);
    if (result != DosOk) break;
    open.push_back(h);
  }
  EXPECT_EQ(result, DosTooManyOpenFiles);
  // Needed for the handle count in TearDown to come out at 0.
  for (DosHandle h : open) DosClose(h);
}

TEST_F(DosFilesTest, DeleteAndRename) {
  Put("Old.Lib", "old");
  Put("other.lib", "other");
  fs::create_directory("Folder");

  EXPECT_EQ(DosRename("OLD.LIB", "OTHER.LIB"), DosAccessDenied) << "the target exists";
  EXPECT_EQ(Get("Old.Lib"), "old");
  EXPECT_EQ(Get("other.lib"), "other");

  // The target folder is matched whatever its case, and the moved file takes its new name as spelt
  // here.
  EXPECT_EQ(DosRename("old.lib", "folder\\Moved.Bak"), DosOk);
  EXPECT_EQ(Get("Folder/Moved.Bak"), "old");
  EXPECT_FALSE(fs::exists("Old.Lib"));
  EXPECT_EQ(DosRename("old.lib", "x.lib"), DosFileNotFound);

  EXPECT_EQ(DosDelete("FOLDER\\MOVED.BAK"), DosOk);
  EXPECT_FALSE(fs::exists("Folder/Moved.Bak"));
  EXPECT_EQ(DosDelete("folder\\moved.bak"), DosFileNotFound);
  EXPECT_EQ(DosDelete("nofolder\\moved.bak"), DosPathNotFound);
  EXPECT_EQ(DosDelete("folder"), DosAccessDenied);
  EXPECT_TRUE(fs::is_directory("Folder"));
}

// Opens a fresh file and makes `writes` writes of `chunk` bytes; answers
// each call's result and count.
struct WriteOutcome {
  Word result;
  Word done;
};

// Carries on after a failed write so that the effect on later writes can be seen. If the file
// cannot be created the list is empty, which the caller's size check catches before it indexes.
std::vector<WriteOutcome> WriteChunks(const char* name, int writes, const std::string& chunk) {
  std::vector<WriteOutcome> out;
  DosHandle h;
  if (DosCreate(name, h) != DosOk) return out;
  for (int i = 0; i < writes; ++i) {
    Word done = 0;
    Word r = DosWrite(h, chunk.data(), Word(chunk.size()), done);
    out.push_back({r, done});
  }
  DosClose(h);
  return out;
}

TEST_F(DosFilesTest, FaultPlanFailsTheChosenWrite) {
  struct Case {
    // Writes are counted from 1; 0 plans no failure.
    std::int64_t failWrite;
    // Extends the failure from the chosen write to those after it.
    bool failLater;
    // Chooses the kind of failure: true writes half the chunk (2 of 4) and still answers DosOk,
    // false writes nothing and answers DosWriteFault. With {2, false, true} the file is "abcd" +
    // "ab" + "abcd", as the third write goes on from where the short one stopped.
    bool shortWrite;
    std::vector<Word> done;  // per write of 4 bytes
    std::vector<Word> result;
    std::string file;
  } cases[] = {
      {0, false, true, {4, 4, 4}, {0, 0, 0}, "abcdabcdabcd"},
      {2, false, true, {4, 2, 4}, {0, 0, 0}, "abcdababcd"},
      {2, false, false, {4, 0, 4}, {0, DosWriteFault, 0}, "abcdabcd"},
      {2, true, true, {4, 2, 2}, {0, 0, 0}, "abcdabab"},
      {1, true, false, {0, 0, 0}, {DosWriteFault, DosWriteFault, DosWriteFault}, ""},
  };
  for (const Case& c : cases) {
    // Restarts the write count, so failWrite means the same write in every case and writeCalls
    // ends at 3 each time.
    InitDosFiles();
    DosFaults.failWrite = c.failWrite;
    DosFaults.failLater = c.failLater;
    DosFaults.shortWrite = c.shortWrite;
    std::vector<WriteOutcome> got = WriteChunks("f.bin", 3, "abcd");
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i].done, c.done[i]) << "case " << c.failWrite << " write " << i;
      EXPECT_EQ(got[i].result, c.result[i]) << "case " << c.failWrite << " write " << i;
    }
    EXPECT_EQ(Get("f.bin"), c.file);
    // Failed and short writes count as calls too.
    EXPECT_EQ(DosFaults.writeCalls, 3);
  }
}

TEST_F(DosFilesTest, FaultPlanFailsTheChosenSeek) {
  Put("f.bin", "0123456789");
  DosHandle h;
  ASSERT_EQ(DosOpen("f.bin", DosAccess::ReadWrite, h), DosOk);
  DosFaults.failSeek = 2;
  LongInt pos = -1;
  EXPECT_EQ(DosSeek(h, 3, DosSeekFrom::Start, pos), DosOk);
  EXPECT_EQ(DosSeek(h, 5, DosSeekFrom::Start, pos), DosSeekError);
  EXPECT_EQ(pos, 3) << "a failed seek reports nothing new";
  char c;
  Word done;
  EXPECT_EQ(DosRead(h, &c, 1, done), DosOk);
  EXPECT_EQ(c, '3') << "and does not move the file";
  // The same seek now works: the plan hit call 2 alone, and this is call 3.
  EXPECT_EQ(DosSeek(h, 5, DosSeekFrom::Start, pos), DosOk);
  EXPECT_EQ(DosFaults.seekCalls, 3);
  DosClose(h);
}

TEST_F(DosFilesTest, AFullDiskShortensGrowingWritesOnly) {
  Put("f.bin", "0123456789");
  DosFaults.diskFree = 3;
  DosHandle h;
  ASSERT_EQ(DosOpen("f.bin", DosAccess::ReadWrite, h), DosOk);
  LongInt pos;
  Word done;
  // Overwriting costs nothing; growing past the free space comes up short.
  ASSERT_EQ(DosSeek(h, 6, DosSeekFrom::Start, pos), DosOk);
  EXPECT_EQ(WriteOnce(h, "abcdefg", done), DosOk);
  EXPECT_EQ(done, 7);  // 4 overwritten, 3 new
  EXPECT_EQ(DosFaults.diskFree, 0);
  // The position is 13, the end of the file, with no space left: the write answers DosOk with 0
  // bytes, so a caller must compare the count.
  EXPECT_EQ(WriteOnce(h, "xy", done), DosOk);
  EXPECT_EQ(done, 0);
  ASSERT_EQ(DosSeek(h, 0, DosSeekFrom::Start, pos), DosOk);
  EXPECT_EQ(WriteOnce(h, "AB", done), DosOk);
  EXPECT_EQ(done, 2);
  // Cutting the file gives the space back.
  ASSERT_EQ(DosSeek(h, 11, DosSeekFrom::Start, pos), DosOk);
  // The file shrinks from 13 bytes to 11, which returns 2 bytes; the next write of 3 then gets 2
  // of them in.
  EXPECT_EQ(DosWrite(h, "", 0, done), DosOk);
  EXPECT_EQ(DosFaults.diskFree, 2);
  EXPECT_EQ(WriteOnce(h, "xyz", done), DosOk);
  EXPECT_EQ(done, 2);
  DosClose(h);
  EXPECT_EQ(Get("f.bin"), "AB2345abcdexy");

  // Deleting a file frees its bytes.
  EXPECT_EQ(DosDelete("f.bin"), DosOk);
  // Nothing was free before, and the deleted file held 13 bytes.
  EXPECT_EQ(DosFaults.diskFree, 13);
}

// The calls a whole-file replacement is made of: a second name, a rename
// over a name, and telling whether a name still stands for an open file.
TEST_F(DosFilesTest, LinkReplaceAndTheFileANameStandsFor) {
  Put("Lib.Lib", "old");
  Put("new.tmp", "new");
  DosHandle h;
  ASSERT_EQ(DosOpen("LIB.LIB", DosAccess::Read, h), DosOk);
  // Both names now stand for one file, so the old contents outlive the replacement of Lib.Lib
  // below.
  EXPECT_EQ(DosLink("lib.lib", "LIB.BAK"), DosOk);
  EXPECT_EQ(Get("LIB.BAK"), "old");
  EXPECT_EQ(DosLink("lib.lib", "LIB.BAK"), DosFileExists) << "a link never replaces";
  EXPECT_EQ(DosReplace("NEW.TMP", "LIB.LIB"), DosOk);
  // The file takes the name as given.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LIB.BAK", "LIB.LIB"}));
  EXPECT_EQ(Get("LIB.LIB"), "new");
  // The handle follows the file it opened, not the name. That file is now reached as LIB.BAK.
  EXPECT_FALSE(DosHandleIsNamed(h, "LIB.LIB")) << "the name stands for the new file now";
  EXPECT_TRUE(DosHandleIsNamed(h, "LIB.BAK"));
  EXPECT_EQ(DosClose(h), DosOk);
  fs::create_directory("dir");
  EXPECT_EQ(DosReplace("LIB.BAK", "DIR"), DosAccessDenied) << "a folder is never replaced";
  EXPECT_EQ(DosCreateExclusive("LIB.BAK", h), DosFileExists);
  EXPECT_EQ(Get("LIB.BAK"), "old");
  // OTHER does not exist, so the refusal comes from this switch, and its code differs from the
  // DosFileExists of a taken name.
  DosFaults.noLinks = true;
  EXPECT_EQ(DosLink("LIB.LIB", "OTHER"), DosInvalidAccess);
}

// A failing call leaves the file it failed on and the system's reason.
TEST_F(DosFilesTest, AFailureNamesItsFileAndReason) {
  // On POSIX systems, opening a FIFO for reading normally waits for a writer, so the refusal must
  // come without such a wait or the test would hang.
  mkfifo("pipe", 0644);
  fs::create_directory("Folder");
  struct Case {
    const char* name;
    DosError error;
    const char* reason;
  } cases[] = {
      {"pipe", DosAccessDenied, "it is a FIFO"},
      {"folder", DosAccessDenied, "Is a directory"},
      {"absent", DosFileNotFound, "No such file or directory"},
      {"nofolder\\absent", DosPathNotFound, "No such file or directory"},
  };
  for (const Case& c : cases) {
    // Clears the last report, so each case is checked against its own failure.
    DosForgetFailure();
    DosHandle h;
    EXPECT_EQ(DosOpen(c.name, DosAccess::Read, h), c.error) << c.name;
    // The name is reported as the caller spelt it, "folder" and not the "Folder" on disk.
    EXPECT_EQ(DosLastFailure().name, c.name);
    EXPECT_EQ(DosLastFailure().reason, c.reason) << c.name;
  }
  EXPECT_EQ(DosProbe("pipe"), DosAccessDenied);
  EXPECT_EQ(DosProbe("absent"), DosFileNotFound);
  std::string tooLong = std::string(300, 'x');
  DosHandle h;
  EXPECT_EQ(DosCreate(tooLong, h), DosPathTooLong);
  EXPECT_EQ(DosLastFailure().reason, "the path is too long");
  // A disk that fills up: the short write names the file and the reason.
  ASSERT_EQ(DosCreate("COPY.$$$", h), DosOk);
  DosFaults.diskFree = 2;
  Word done = 0;
  // The short write answers DosOk; the count and the failure report are what show that 2 of the 4
  // bytes did not fit.
  EXPECT_EQ(DosWrite(h, "abcd", 4, done), DosOk);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(DosLastFailure().name, "COPY.$$$");
  EXPECT_EQ(DosLastFailure().reason, "No space left on device");
  DosClose(h);
}

}  // namespace
}  // namespace tdms
