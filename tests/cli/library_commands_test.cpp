// menulib's commands on real library files: what each prints, its exit
// status, and that the library is changed only by pack and load.
#include "cli/library_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/cli_test_util.h"
#include "engine/library_test_util.h"

namespace tdms {
namespace {

using namespace libtest;
using clitest::Captured;

// Fixture that builds MENUS.LIB afresh in each test that needs it. Expected entry numbers, offsets
// and sizes follow from the order of writes in WriteLibrary.
class LibraryCommandsTest : public LibraryTest {
 protected:
  // MENUS.LIB holding 100 (the sample) and TAG; with `obsolete`, an older
  // copy of 100 too.
  void WriteLibrary(bool obsolete) {
    // Must come before the sample: the second write under the name 100 makes this copy obsolete.
    // The entries are then 1 obsolete, 2 the sample, 3 TAG; without it the sample is 1 and TAG is
    // 2.
    if (obsolete) WriteMenu(Keep(BuildTagged("old")), "MENUS.LIB", "100");
    WriteMenu(Keep(BuildSample()), "MENUS.LIB", "100");
    WriteMenu(Keep(BuildTagged("tag")), "MENUS.LIB", "TAG");
    ASSERT_EQ(MenuStatus(), 0);
  }

  // Reads the offset from the directory on disk, so that expected texts need no fixed number. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value.
  LongInt OffsetOf(int entry) {
    LibraryDirectory dir;
    LongInt size = 0;
    EXPECT_EQ(ReadLibraryDirectory("MENUS.LIB", dir, size), 0);
    return EntryOffset(dir, entry);
  }
};

TEST_F(LibraryCommandsTest, ListShowsEveryEntry) {
  WriteLibrary(true);
  Captured c;
  ASSERT_EQ(ListLibrary("MENUS.LIB", c.io), 0) << c.Err();
  const std::string out = c.Out();
  // Taken from the file itself, so the expected heading holds if the sample menu changes size.
  const std::string size = std::to_string(Slurp("MENUS.LIB").size());
  EXPECT_EQ(out.substr(0, out.find('\n')), "MENUS.LIB: version 2, 3 of 10 entries used, " + size + " bytes");
  // The blanks are part of the test: an obsolete entry shows no name although it was written as
  // 100, and its state starts in the same column as TAG's, after 21 characters.
  EXPECT_NE(out.find("\n    1                obsolete         183"), std::string::npos) << out;
  EXPECT_NE(out.find("\n    3  TAG           live"), std::string::npos) << out;
  EXPECT_NE(out.find("\n   10                free               0           -\n"), std::string::npos) << out;
  EXPECT_EQ(c.Err(), "");
}

TEST_F(LibraryCommandsTest, MissingOrForeignFileIsOneLineAndStatusOne) {
  const std::string junk(400, 'j');
  Spit("JUNK.LIB", junk);
  using Command = int (*)(const std::string&, const CommandStreams&);
  // The three commands share one signature, so a single loop can run each of them on a missing
  // file and on a foreign one.
  struct Case {
    Command command;
    const char* lib;
    const char* err;
  };
  const Case cases[] = {
      {ListLibrary, "NONE.LIB", "menulib: NONE.LIB: the library cannot be opened: No such file or directory\n"},
      {CheckLibrary, "NONE.LIB", "menulib: NONE.LIB: the library cannot be opened: No such file or directory\n"},
      {PackLibraryFile, "NONE.LIB",
       "menulib: Unable to pack library. (NONE.LIB: the library cannot be opened: No such file or directory)\n"},
      {ListLibrary, "JUNK.LIB", "menulib: JUNK.LIB: not a menu library (unknown signature)\n"},
      {CheckLibrary, "JUNK.LIB", "menulib: JUNK.LIB: not a menu library (unknown signature)\n"},
      {PackLibraryFile, "JUNK.LIB",
       "menulib: Unable to pack library. (JUNK.LIB: not a menu library (unknown signature))\n"},
  };
  for (const Case& k : cases) {
    // A new capture for each case keeps the output of an earlier command out of the comparison.
    Captured c;
    EXPECT_EQ(k.command(k.lib, c.io), 1) << k.lib;
    EXPECT_EQ(c.Err(), k.err);
    EXPECT_EQ(c.Out(), "");
  }
  // The failed pack must neither alter the foreign file nor create the missing one.
  EXPECT_EQ(Slurp("JUNK.LIB"), junk);
  EXPECT_FALSE(fs::exists("NONE.LIB"));
}

TEST_F(LibraryCommandsTest, DumpTextAndJsonOfOneMenu) {
  WriteLibrary(false);
  const std::string tag = "TAG";
  Captured text, json;
  ASSERT_EQ(DumpLibrary("MENUS.LIB", false, &tag, text.io), 0) << text.Err();
  // The frame is printed twice, as UTF-8 for the reader and as code page 437 bytes: E2 95 94 and
  // C9 are the same corner. Only the offset is computed; the rest is compared literally.
  EXPECT_EQ(text.Out(),
            "MENUS.LIB: version 2\n\nmenu TAG (entry 2, offset " + std::to_string(OffsetOf(2)) + ")\n  exit keys: none\n"
                "  submenu vertical at 5,5 to 11,7, help row 0, frame \xE2\x95\x94\xE2\x95\x9A\xE2\x95\x97"
                "\xE2\x95\x9D\xE2\x95\x90\xE2\x95\x91 C9 C8 BB BC CD BA, colours 0E 2E 03 1E 0B 0E 19 78\n"
                "    title none; explode delay 15 ms\n"
                "    item key 7, pos 1, select 1: \"tag\"\n");
  ASSERT_EQ(DumpLibrary("MENUS.LIB", true, &tag, json.io, true), 0);
  // rfind with position 0 tests for a prefix. The entries start with 100 although only TAG was
  // asked for: the name limits the menus, not the directory listing.
  EXPECT_EQ(json.Out().rfind("{\"version\":2,\"entries\":[{\"index\":1,\"name\":\"100\",\"state\":\"live\"", 0), 0u)
      << json.Out();
  EXPECT_NE(json.Out().find("\"menus\":{\"TAG\":{\"exitKeys\":[],\"root\":{"), std::string::npos);
  // The first line feed has to be the last character, which rules out both a second line and a
  // missing line end.
  EXPECT_EQ(json.Out().find('\n'), json.Out().size() - 1) << "compact is one line";
  // Indented: one member a line, two blanks a level.
  Captured indented;
  ASSERT_EQ(DumpLibrary("MENUS.LIB", true, &tag, indented.io), 0);
  EXPECT_EQ(indented.Out().rfind("{\n  \"version\": 2,\n  \"entries\": [\n    {\n      \"index\": 1,\n"
                                 "      \"name\": \"100\",\n      \"state\": \"live\",\n", 0), 0u)
      << indented.Out();
  EXPECT_NE(indented.Out().find("\n  \"menus\": {\n    \"TAG\": {\n      \"exitKeys\": [],\n      \"root\": {\n"
                                "        \"left\": 5,\n"),
            std::string::npos)
      << indented.Out();
  // An unknown name is an error of its own with status 1, not an empty dump.
  Captured none;
  const std::string missing = "NOPE";
  EXPECT_EQ(DumpLibrary("MENUS.LIB", false, &missing, none.io), 1);
  EXPECT_EQ(none.Err(), "menulib: MENUS.LIB has no menu named NOPE\n");
}

TEST_F(LibraryCommandsTest, JsonDumpLoadsBackIntoTheSameMenus) {
  // Starts with an obsolete copy of 100 in the library, so the round trip also shows that the
  // sample, not the older copy, comes back under that name.
  WriteLibrary(true);
  Captured dump;
  // A null name dumps all live menus; both 100 and TAG are read back from the copy below.
  ASSERT_EQ(DumpLibrary("MENUS.LIB", true, nullptr, dump.io), 0);
  Spit("menus.json", dump.Out());
  Captured load;
  ASSERT_EQ(LoadLibraryFromJson("menus.json", "COPY.LIB", nullptr, load.io), 0) << load.Err();
  EXPECT_EQ(ReadBack("COPY.LIB", "100"), ReadBack("MENUS.LIB", "100"));
  EXPECT_EQ(ReadBack("COPY.LIB", "TAG"), ReadBack("MENUS.LIB", "TAG"));

  Spit("bad.json", "{\"menus\":[");
  // COPY.LIB already holds good menus here. A JSON text that breaks off must be refused before the
  // library is touched, so its bytes are compared before and after.
  const std::string before = Slurp("COPY.LIB");
  Captured bad;
  EXPECT_EQ(LoadLibraryFromJson("bad.json", "COPY.LIB", nullptr, bad.io), 1);
  EXPECT_EQ(bad.Err().rfind("menulib: bad.json: ", 0), 0u) << bad.Err();
  EXPECT_EQ(Slurp("COPY.LIB"), before);
  Captured gone;
  EXPECT_EQ(LoadLibraryFromJson("gone.json", "COPY.LIB", nullptr, gone.io), 1);
  EXPECT_EQ(gone.Err(), "menulib: gone.json: No such file or directory\n");
}

TEST_F(LibraryCommandsTest, CheckNamesEachMenuThatDoesNotRead) {
  WriteLibrary(false);
  Captured clean;
  ASSERT_EQ(CheckLibrary("MENUS.LIB", clean.io), 0);
  EXPECT_EQ(clean.Out(), "MENUS.LIB: 2 menus read cleanly\n");
  // The last menu's block cut short.
  std::string bytes = Slurp("MENUS.LIB");
  // TAG was written last, so taking 10 bytes off the end damages its block and leaves that of 100
  // whole.
  Spit("MENUS.LIB", bytes.substr(0, bytes.size() - 10));
  Captured cut;
  EXPECT_EQ(CheckLibrary("MENUS.LIB", cut.io), 1);
  EXPECT_EQ(cut.Out(), "");
  const std::string err = cut.Err();
  EXPECT_EQ(err.rfind("menulib: MENUS.LIB: menu TAG: ", 0), 0u) << err;
  // One line feed means one complaint: 100 must not be reported along with TAG.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(LibraryCommandsTest, PackDropsObsoleteCopiesAndKeepsTheBackup) {
  WriteLibrary(true);
  // Both are taken before packing: the raw bytes to compare with the backup, the menu's content to
  // compare with what the packed library gives.
  const std::string before = Slurp("MENUS.LIB");
  const std::string sample = ReadBack("MENUS.LIB", "100");
  Captured c;
  ASSERT_EQ(PackLibraryFile("MENUS.LIB", c.io), 0) << c.Err();
  EXPECT_EQ(c.Out(), "Library packed.\n");
  EXPECT_EQ(Slurp("MENUS.BAK"), before);
  EXPECT_LT(Slurp("MENUS.LIB").size(), before.size());
  EXPECT_EQ(ReadBack("MENUS.LIB", "100"), sample);
  // No file of this name may be left beside the library once packing has succeeded.
  EXPECT_FALSE(fs::exists("MENUS.$$$"));

  // The library has no obsolete entry now. That is not a failure: the status is 0, but the message
  // goes to the error stream and nothing to the output.
  Captured again;
  EXPECT_EQ(PackLibraryFile("MENUS.LIB", again.io), 0);
  EXPECT_EQ(again.Out(), "");
  EXPECT_EQ(again.Err(), "menulib: MENUS.LIB: nothing to pack: no entry is obsolete\n");
  Captured backup;
  // The backup still holds the obsolete copy, so there would be something to pack; the refusal
  // with status 1 is about the file itself.
  EXPECT_EQ(PackLibraryFile("MENUS.BAK", backup.io), 1);
  EXPECT_NE(backup.Err().find("MENUS.BAK"), std::string::npos) << backup.Err();
}

TEST_F(LibraryCommandsTest, ShowDrawsTheFirstLiveMenuOrTheNamedOne) {
  WriteLibrary(false);
  ShowOptions o;
  o.format = "text";
  Captured first, tag;
  // With no name the first live entry is drawn, here the sample; its \" File \" item tells it from
  // TAG, which must not show that text.
  ASSERT_EQ(ShowLibraryMenu("MENUS.LIB", nullptr, o, first.io), 0) << first.Err();
  EXPECT_NE(first.Out().find(" File "), std::string::npos);
  const std::string name = "TAG";
  ASSERT_EQ(ShowLibraryMenu("MENUS.LIB", &name, o, tag.io), 0);
  EXPECT_EQ(tag.Out().find(" File "), std::string::npos);
  EXPECT_NE(tag.Out().find("tag"), std::string::npos) << tag.Out();
  // The options are reused, so only the item to open differs from the first call. The sample
  // cannot open 9, which gives status 1 and a message that names the library.
  o.open = "9";
  Captured far;
  EXPECT_EQ(ShowLibraryMenu("MENUS.LIB", nullptr, o, far.io), 1);
  EXPECT_EQ(far.Err().rfind("menulib: MENUS.LIB: ", 0), 0u);
}

TEST_F(LibraryCommandsTest, LibraryNameAddsTheExtensionOnlyWhenNothingIsThere) {
  Spit("plain", "x");
  Spit("UPPER.LIB", "x");
  struct Case {
    const char* word;
    int rc;
    const char* name;
  };
  const Case cases[] = {
      {"plain", 0, "plain"},        // exists as written
      {"menus", 0, "menus.LIB"},    // missing, no extension
      {"menus.x", 0, "menus.x"},    // missing, has one
      {"upper", 0, "UPPER.LIB"},    // found under another case: spelt as on disk
  };
  for (const Case& k : cases) {
    Captured c;
    std::string name;
    EXPECT_EQ(LibraryName(k.word, name, c.io), k.rc) << k.word;
    // The result may carry a folder in front, so only the part after the last slash is compared.
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    EXPECT_EQ(name.substr(name.find_last_of('/') + 1), k.name) << k.word;
    EXPECT_EQ(c.Err(), "");
  }
  Captured bad;
  std::string name;
  // The character has no place in code page 437. The status is 2 here, unlike the 1 of a library
  // that cannot be opened, and the message repeats the word as it was given.
  EXPECT_EQ(LibraryName("\xF0\x9F\x98\x80", name, bad.io), 2);
  EXPECT_EQ(bad.Err(), "menulib: the library name \xF0\x9F\x98\x80 cannot be written in code page 437\n");
  // Used whole, never cut: also where only the extension passes 255. A path
  // the system cannot take is refused when it is opened.
  for (std::size_t length : {251, 252, 300}) {
    // With the four characters of .LIB the names come to 255, 256 and 304, so the cases lie on the
    // limit, just past it and well past it.
    Captured lengthy;
    EXPECT_EQ(LibraryName(std::string(length, 'a'), name, lengthy.io), 0) << length;
    EXPECT_EQ(name, std::string(length, 'a') + ".LIB");
    EXPECT_EQ(lengthy.Err(), "");
  }
}

}  // namespace
}  // namespace tdms
