/*
 * Runs the library calls against files: WriteMenu adds a menu, ReadMenu finds one by name and
 * rebuilds it, PackLibrary copies the live menus into a new file. A library is a 183-byte
 * directory followed by blocks, each a menu stream reached through its entry's offset. A write
 * appends its block and, if the name is already there, marks the old entry obsolete; packing later
 * leaves that block out. Many tests compare the whole file before and after a refused call,
 * because the right status does not prove that nothing was changed.
 */
#include "engine/library_io.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/library_test_util.h"
#include "engine/menu_json.h"
#include "engine/module_state.h"

namespace tdms::libtest {
namespace {

class LibraryIoTest : public LibraryTest {
 protected:
  // Writes m under name and answers the status.
  Byte Write(Menu m, const std::string& lib, const std::string& name) {
    WriteMenu(m, lib, name);
    return MenuStatus();
  }
  Byte Pack(const std::string& lib, const std::string& out) {
    PackLibrary(lib, out);
    return MenuStatus();
  }
  // A version 1 library made by hand: directory and 18-byte records.
  void MakeVersionOneLibrary(const std::string& path, Menu m, const std::string& name) {
    LibraryDirectory dir = NewDirectory(RecordSizeV1);
    SetEntryName(dir, 1, name);
    SetEntryOffset(dir, 1, 183);
    Spit(path, std::string(dir.Bytes.begin(), dir.Bytes.end()) + StreamOf(m, RecordSizeV1));
  }
};

TEST_F(LibraryIoTest, WritingIntoAMissingFileMakesAVersionTwoLibrary) {
  Menu m = Keep(BuildSample());
  ASSERT_EQ(Write(m, "menus.lib", "Main"), 0);
  std::string bytes = Slurp("menus.lib");
  ASSERT_GT(bytes.size(), 183u);
  EXPECT_EQ(bytes.substr(0, 13), "\x0CKVRAMENULIB2");
  // Entry 1 spelled out: length 4, the upper-cased name, eight zero bytes to fill the twelve, and
  // offset 183 as B7 00 00 00.
  EXPECT_EQ(bytes.substr(13, 17), std::string("\x04MAIN", 5) + std::string(8, '\0') +
                                      std::string("\xB7\0\0\0", 4));
  EXPECT_EQ(bytes.substr(30, 153), std::string(153, '\0')) << "entries 2 to 10 are zero";
  EXPECT_EQ(bytes.substr(183), StreamOf(m, RecordSizeV2));
  // Both the file and the menu are asked for in another case than they were written in.
  EXPECT_EQ(ReadBack("MENUS.LIB", "main"), Describe(m));
}

TEST_F(LibraryIoTest, ASecondWriteMakesTheFirstObsolete) {
  Menu first = Keep(BuildTagged("first"));
  Menu second = Keep(BuildTagged("second copy"));
  ASSERT_EQ(Write(first, "m.lib", "100"), 0);
  // The second block must start where the file ended after the first write: a write adds at the
  // end and leaves the old block and its offset in place.
  LongInt end = LongInt(Slurp("m.lib").size());
  ASSERT_EQ(Write(second, "m.lib", "100"), 0);
  LibraryDirectory dir = DirectoryOf(Slurp("m.lib"));
  EXPECT_EQ(EntryName(dir, 1), ObsoleteName);
  EXPECT_EQ(EntryOffset(dir, 1), 183);
  EXPECT_EQ(EntryName(dir, 2), "100");
  EXPECT_EQ(EntryOffset(dir, 2), end);
  EXPECT_EQ(EntryStateOf(dir, 3), EntryState::Free);
  EXPECT_EQ(ReadBack("m.lib", "100"), Describe(second));
}

// The whole file, worked out by hand: the obsolete entry keeps the bytes
// of its old name after the FFh.
TEST_F(LibraryIoTest, TwoWritesOfOneNameGiveTheseBytes) {
  Menu m = Keep(NewMenu(CharSet{}, nullptr));
  SubMenu(1, 1, 0, Horizontal, kDouble, kColorsA, "");
  MenuItem("A", 1, 1, 5, "");
  PopSublevel();
  ASSERT_EQ(MenuStatus(), 0);
  ASSERT_EQ(Write(m, "t.lib", "100"), 0);
  ASSERT_EQ(Write(m, "t.lib", "100"), 0);
  // The 43 bytes are 2 for the menu start, 22 for the submenu, 7 for the window modes, 10 for the
  // item and the two end kinds. The length is given because zero bytes lie inside, and "A" is a
  // literal of its own because it would otherwise be read as part of the hex escape before it.
  const std::string block = std::string(
      "\x00\x00"
      "\x01\x01\x01\x04\x03\x00\x01\xC9\xC8\xBB\xBC\xCD\xBA\x0E\x2E\x03\x1E\x0B\x0E\x19\x78\x00"
      "\x05\x01\x00\x00\x00\x0F\x00"
      "\x02\x01\x01\x05\x00\x00\x00\x01" "A" "\x00"
      "\x03\x04", 43);
  std::string dir = "\x0CKVRAMENULIB2";
  // Marking the entry turns 03 '1' into 01 FF and leaves the two zeros of "100" behind. The second
  // block lies at 183 + 43 = 226, which is E2h.
  dir += std::string("\x01\xFF" "00", 4) + std::string(9, '\0') + std::string("\xB7\0\0\0", 4);
  dir += std::string("\x03" "100", 4) + std::string(9, '\0') + std::string("\xE2\0\0\0", 4);
  dir += std::string(8 * 17, '\0');
  ASSERT_EQ(dir.size(), 183u);
  EXPECT_EQ(Slurp("t.lib"), dir + block + block);
}

TEST_F(LibraryIoTest, TheEleventhWriteFindsTheDirectoryFullAndChangesNothing) {
  Menu m = Keep(BuildTagged("x"));
  // Even turns bring a new name and odd turns write "100" again, so the ten entries end up partly
  // live and partly obsolete. Obsolete entries are not reused, which is why the directory is full
  // all the same.
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(Write(m, "full.lib", i % 2 ? "100" : "M" + std::to_string(i)), 0) << i;
  std::string before = Slurp("full.lib");
  // For "100" the refusal has to come before the old entry is marked; otherwise the menu would be
  // lost without a successor.
  for (const char* name : {"100", "NEW"}) {
    EXPECT_EQ(Write(m, "full.lib", name), 9) << name;
    EXPECT_EQ(Slurp("full.lib"), before) << name;
  }
}

// A library that is there but cannot be opened (one the user may not read)
// is not made anew: that would empty it.
TEST_F(LibraryIoTest, AnExistingLibraryThatCannotBeOpenedIsNotWrittenOver) {
  Menu m = Keep(BuildTagged("x"));
  ASSERT_EQ(Write(m, "kept.lib", "100"), 0);
  const std::string before = Slurp("kept.lib");
  // The counts start again here, so that 1 means the next open and not one made by the write
  // above.
  DosFaults.ResetCounts();
  DosFaults.failOpen = 1;  // the look whether the library is there
  EXPECT_EQ(Write(m, "kept.lib", "200"), 2);
  DosFaults = DosFaultPlan{};
  EXPECT_EQ(Slurp("kept.lib"), before);
  // A missing library is still made.
  DosFaults.failOpen = 1;
  EXPECT_EQ(Write(m, "new.lib", "100"), 0);
  DosFaults = DosFaultPlan{};
  EXPECT_EQ(ReadBack("new.lib", "100"), Describe(m));
}

TEST_F(LibraryIoTest, NamesMatchInUpperCaseOnTwelveCharacters) {
  Menu a = Keep(BuildTagged("a"));
  Menu b = Keep(BuildTagged("b"));
  Menu c = Keep(BuildTagged("c"));
  ASSERT_EQ(Write(a, "n.lib", "Main"), 0);
  ASSERT_EQ(Write(b, "n.lib", "mainmenu1234"), 0);
  ASSERT_EQ(Write(c, "n.lib", "men\x81"), 0);  // u-umlaut
  LibraryDirectory dir = DirectoryOf(Slurp("n.lib"));
  EXPECT_EQ(EntryName(dir, 1), "MAIN");
  EXPECT_EQ(EntryName(dir, 2), "MAINMENU1234");
  EXPECT_EQ(EntryName(dir, 3), "MEN\x9A");
  // Thirteen characters are cut to twelve and match, eleven do not, and a trailing blank counts as
  // a character.
  struct Case {
    const char* name;
    Menu expect;  // nil: not found
  } cases[] = {
      {"main", a}, {"MAIN", a}, {"mAiN", a}, {"MAINMENU1234X", b}, {"MainMenu1234", b},
      {"MEN\x9A", c}, {"men\x81", c}, {"MAINMENU123", nullptr}, {"MAI", nullptr}, {"MAIN ", nullptr},
  };
  for (const Case& k : cases) {
    Byte status;
    std::string got = ReadBack("n.lib", k.name, &status);
    if (k.expect == nullptr) {
      EXPECT_EQ(status, 4) << k.name;
      EXPECT_EQ(got, "nil");
    } else {
      EXPECT_EQ(status, 0) << k.name;
      EXPECT_EQ(got, Describe(k.expect)) << k.name;
    }
  }
  // Writing under a name that differs in case replaces that entry.
  ASSERT_EQ(Write(c, "n.lib", "MAINmenu1234xyz"), 0);
  dir = DirectoryOf(Slurp("n.lib"));
  EXPECT_EQ(EntryName(dir, 2), ObsoleteName);
  EXPECT_EQ(EntryName(dir, 4), "MAINMENU1234");
}

TEST_F(LibraryIoTest, VersionOneStaysVersionOneThroughWritesAndPacking) {
  Menu old = Keep(BuildSample("v1"));
  Menu added = Keep(BuildSample("added"));
  MakeVersionOneLibrary("v1.lib", old, "100");
  // What version 1 keeps of a menu: six colours.
  std::string oldPicture = ReadBack("v1.lib", "100");
  ASSERT_NE(oldPicture, "nil");
  EXPECT_EQ(LibRecordSize, RecordSizeV1);

  ASSERT_EQ(Write(added, "v1.lib", "100"), 0);
  ASSERT_EQ(Write(old, "v1.lib", "other"), 0);
  std::string bytes = Slurp("v1.lib");
  EXPECT_EQ(bytes.substr(0, 13), "\x0CKVRAMENULIB1");
  LibraryDirectory dir = DirectoryOf(bytes);
  // The distance between neighbouring offsets is the length of the block, which must consist of
  // 18-byte records although the menu was built in memory like any other.
  EXPECT_EQ(bytes.substr(std::size_t(EntryOffset(dir, 2)),
                         std::size_t(EntryOffset(dir, 3) - EntryOffset(dir, 2))),
            StreamOf(added, RecordSizeV1));
  EXPECT_EQ(ReadBack("v1.lib", "other"), oldPicture);

  ASSERT_EQ(Pack("v1.lib", "v1.$$$"), 0);
  std::string packed = Slurp("v1.$$$");
  EXPECT_EQ(packed.substr(0, 13), "\x0CKVRAMENULIB1");
  EXPECT_EQ(ReadBack("v1.$$$", "other"), oldPicture);
  std::string addedPicture = ReadBack("v1.lib", "100");
  EXPECT_EQ(ReadBack("v1.$$$", "100"), addedPicture);
  EXPECT_EQ(LibRecordSize, RecordSizeV1);

  // A version 2 library read in between does not change what is written
  // into version 1.
  ASSERT_EQ(Write(added, "v2.lib", "x"), 0);
  ReadBack("v2.lib", "x");
  // The record size has to come from the directory of the library being written, not from what the
  // read before it left in LibRecordSize.
  ASSERT_EQ(Write(added, "v1.$$$", "third"), 0);
  EXPECT_EQ(ReadBack("v1.$$$", "third"), addedPicture);
}

TEST_F(LibraryIoTest, ABadSignatureGivesThreeForEveryOperation) {
  Menu m = Keep(BuildTagged("x"));
  ASSERT_EQ(Write(m, "good.lib", "100"), 0);
  ASSERT_EQ(Write(m, "good.lib", "100"), 0);  // something to pack
  std::string good = Slurp("good.lib");
  // The text file is 200 bytes long, more than a directory, so that the signature is what fails; a
  // file under 183 bytes would answer 5 instead.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"another version", "\x0CKVRAMENULIB3" + good.substr(13)},
      {"lower case", "\x0Ckvramenulib2" + good.substr(13)},
      {"length byte", "\x0BKVRAMENULIB2" + good.substr(13)},
      {"text file", std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    Spit("bad.lib", c.bytes);
    Byte status;
    ReadBack("bad.lib", "100", &status);
    EXPECT_EQ(status, 3) << c.what;
    EXPECT_EQ(Write(m, "bad.lib", "100"), 3) << c.what;
    EXPECT_EQ(Pack("bad.lib", "bad.$$$"), 3) << c.what;
    EXPECT_EQ(Slurp("bad.lib"), c.bytes) << c.what;
    // The signature is judged before the output is created, so a refused pack leaves no file
    // behind.
    EXPECT_FALSE(fs::exists("bad.$$$")) << c.what;
  }
}

TEST_F(LibraryIoTest, MissingAndShortLibraries) {
  Menu m = Keep(BuildTagged("x"));
  Byte status;
  ReadBack("none.lib", "100", &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Pack("none.lib", "none.$$$"), 2);
  // Reading and packing must not create the library they miss; of the three calls, WriteMenu is
  // the one that makes it.
  EXPECT_FALSE(fs::exists("none.lib"));
  EXPECT_FALSE(fs::exists("none.$$$"));

  // A directory cut short is a read error for all three.
  ASSERT_EQ(Write(m, "s.lib", "100"), 0);
  // 100 bytes hold the whole signature but not the 183 of the directory, so the read error is
  // found although the library could be recognised.
  std::string cut = Slurp("s.lib").substr(0, 100);
  Spit("s.lib", cut);
  ReadBack("s.lib", "100", &status);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(Write(m, "s.lib", "100"), 5);
  EXPECT_EQ(Pack("s.lib", "s.$$$"), 5);
  EXPECT_EQ(Slurp("s.lib"), cut);

  // A library that cannot be created: its folder is missing.
  EXPECT_EQ(Write(m, "nofolder\\x.lib", "100"), 7);
  // Written twice so that there is an obsolete entry; without one, packing answers 4 and does not
  // get as far as creating its output.
  ASSERT_EQ(Write(m, "p.lib", "100"), 0);
  ASSERT_EQ(Write(m, "p.lib", "100"), 0);
  EXPECT_EQ(Pack("p.lib", "nofolder\\p.$$$"), 7);

  // Folders are not libraries.
  fs::create_directory("folder.lib");
  ReadBack("folder.lib", "100", &status);
  EXPECT_EQ(status, 2);
}

TEST_F(LibraryIoTest, ABlockThatEndsEarlyGivesFiveAndThePartRead) {
  Menu m = Keep(BuildSample());
  ASSERT_EQ(Write(m, "c.lib", "100"), 0);
  std::string bytes = Slurp("c.lib");
  // Dropping 30 bytes from the end spoils the last records but leaves the start of the tree, so
  // the root and its first item must come back along with status 5.
  Spit("c.lib", bytes.substr(0, bytes.size() - 30));
  Menu part = Keep(ReadMenu("c.lib", "100", nullptr));
  EXPECT_EQ(MenuStatus(), 5);
  ASSERT_NE(part, nullptr);
  ASSERT_NE(part->Root, nullptr);
  EXPECT_EQ(StringFromHeap(part->Root->FirstItem->Name), StringFromHeap(m->Root->FirstItem->Name));

  // An entry whose offset lies outside the file reads nothing.
  LibraryDirectory dir = DirectoryOf(bytes);
  // One offset lies before the file, one exactly at its end where no byte is left, and one is the
  // largest LongInt. None reaches a menu start, so nil comes back and not a partial menu.
  for (LongInt offset : {LongInt(-5), LongInt(bytes.size()), LongInt(0x7FFFFFFF)}) {
    SetEntryOffset(dir, 1, offset);
    Spit("o.lib", std::string(dir.Bytes.begin(), dir.Bytes.end()) + bytes.substr(183));
    Byte status;
    EXPECT_EQ(ReadBack("o.lib", "100", &status), "nil") << offset;
    EXPECT_EQ(status, 5) << offset;
  }
}

TEST_F(LibraryIoTest, AnOffsetInsideTheDirectoryIsReadFromThere) {
  Menu m = Keep(BuildTagged("x"));
  ASSERT_EQ(Write(m, "z.lib", "100"), 0);
  std::string bytes = Slurp("z.lib");
  // Offset 0 meets the signature's length byte 0Ch: no record kind.
  LibraryDirectory dir = DirectoryOf(bytes);
  // A read follows the offset even into the directory: 0Ch is 12, outside the kinds 0 to 5, so the
  // status is 8. Packing is stricter and refuses such an entry with 5.
  SetEntryOffset(dir, 1, 0);
  Spit("z0.lib", std::string(dir.Bytes.begin(), dir.Bytes.end()) + bytes.substr(183));
  Byte status;
  EXPECT_EQ(ReadBack("z0.lib", "100", &status), "nil");
  EXPECT_EQ(status, 8);
  // The empty name finds the first free entry, whose offset is 0.
  EXPECT_EQ(ReadBack("z.lib", "", &status), "nil");
  EXPECT_EQ(status, 8);
}

TEST_F(LibraryIoTest, PackingKeepsLiveMenusInOrderAtNewOffsets) {
  Menu a = Keep(BuildTagged("a"));
  Menu b = Keep(BuildSample("b"));
  Menu c = Keep(BuildTagged("c, longer"));
  Menu d = Keep(BuildLarge(3));
  // obsolete, live, obsolete, live
  ASSERT_EQ(Write(a, "p.lib", "one"), 0);
  ASSERT_EQ(Write(b, "p.lib", "two"), 0);
  ASSERT_EQ(Write(c, "p.lib", "ONE"), 0);
  ASSERT_EQ(Write(d, "p.lib", "one"), 0);
  std::string before = Slurp("p.lib");
  LibraryDirectory old = DirectoryOf(before);
  EXPECT_EQ(EntryStateOf(old, 1), EntryState::Obsolete);
  EXPECT_EQ(EntryStateOf(old, 3), EntryState::Obsolete);

  ASSERT_EQ(Pack("p.lib", "p.$$$"), 0);
  EXPECT_EQ(Slurp("p.lib"), before) << "the library itself is left alone";
  std::string packed = Slurp("p.$$$");
  LibraryDirectory dir = DirectoryOf(packed);
  // The directory stores no lengths: a block ends where the next entry's block starts, whether
  // that one is live or obsolete, and the last block ends with the file.
  LongInt sizeTwo = EntryOffset(old, 3) - EntryOffset(old, 2);
  LongInt sizeOne = LongInt(before.size()) - EntryOffset(old, 4);
  EXPECT_EQ(DirectoryPicture(dir), "KVRAMENULIB2 | TWO@183 | ONE@" + std::to_string(183 + sizeTwo) +
                                       " | @0 | @0 | @0 | @0 | @0 | @0 | @0 | @0")
      << DirectoryPicture(old);
  EXPECT_EQ(packed.size(), std::size_t(183 + sizeTwo + sizeOne));
  EXPECT_EQ(packed.substr(183, std::size_t(sizeTwo)),
            before.substr(std::size_t(EntryOffset(old, 2)), std::size_t(sizeTwo)));
  EXPECT_EQ(packed.substr(std::size_t(183 + sizeTwo)), before.substr(std::size_t(EntryOffset(old, 4))));
  // The signature and two entries take 13 + 34 = 47 bytes; the other 136 must be zero, with
  // nothing carried over from the old directory.
  EXPECT_EQ(std::string(dir.Bytes.begin() + 13 + 34, dir.Bytes.end()), std::string(183 - 47, '\0'));
  EXPECT_EQ(ReadBack("p.$$$", "two"), Describe(b));
  EXPECT_EQ(ReadBack("p.$$$", "one"), Describe(d));

  // Packed again, nothing is obsolete: status 4 and no file made.
  EXPECT_EQ(Pack("p.$$$", "q.$$$"), 4);
  EXPECT_FALSE(fs::exists("q.$$$"));
}

TEST_F(LibraryIoTest, PackingCopiesBlocksLargerThanSixtyFourKilobytes) {
  Menu big = Keep(BuildLarge(300));  // about 150 KB
  Menu small = Keep(BuildTagged("s"));
  ASSERT_EQ(Write(small, "big.lib", "a"), 0);
  ASSERT_EQ(Write(big, "big.lib", "b"), 0);
  ASSERT_EQ(Write(small, "big.lib", "a"), 0);
  ASSERT_EQ(Write(big, "big.lib", "c"), 0);
  LibraryDirectory old = DirectoryOf(Slurp("big.lib"));
  // Makes sure that the block exceeds 131072 bytes, so that a length or count kept in 16 bits
  // would give a wrong copy.
  ASSERT_GT(EntryOffset(old, 3) - EntryOffset(old, 2), 0x20000);

  ASSERT_EQ(Pack("big.lib", "big.$$$"), 0);
  LibraryDirectory dir = DirectoryOf(Slurp("big.$$$"));
  // The first "a" is left out, so "b" moves up to entry 1 and the block after it starts at 183
  // plus the full length of "b".
  EXPECT_EQ(EntryOffset(dir, 2), 183 + (EntryOffset(old, 3) - EntryOffset(old, 2)));
  EXPECT_EQ(ReadBack("big.$$$", "b"), Describe(big));
  EXPECT_EQ(ReadBack("big.$$$", "a"), Describe(small));
  EXPECT_EQ(ReadBack("big.$$$", "c"), Describe(big));
}

TEST_F(LibraryIoTest, PackingWithoutMemoryForTheBufferLeavesAnEmptyFile) {
  Menu m = Keep(BuildLarge(20));  // a block of about 10 KB
  ASSERT_EQ(Write(m, "mem.lib", "a"), 0);
  ASSERT_EQ(Write(m, "mem.lib", "a"), 0);
  // 4000 bytes cannot hold a buffer for the 10 KB block. The output is created before the buffer
  // is asked for, so status 1 comes with an empty file.
  InitHeap(4000);
  EXPECT_EQ(Pack("mem.lib", "mem.$$$"), 1);
  EXPECT_TRUE(fs::exists("mem.$$$")) << "nothing was written: the empty copy stays";
  EXPECT_EQ(Slurp("mem.$$$"), "");
  InitHeap(60000);
  EXPECT_EQ(Pack("mem.lib", "mem.$$$"), 0);
  EXPECT_EQ(HeapBlocksInUse(), 0) << "the copy buffer is freed";
}

TEST_F(LibraryIoTest, ThePackBufferIsSizedForTheLargestBlockObsoleteOnesIncluded) {
  Menu big = Keep(BuildLarge(20));  // a block of about 10 KB
  Menu small = Keep(BuildTagged("s"));
  ASSERT_EQ(Write(big, "obs.lib", "a"), 0);
  ASSERT_EQ(Write(small, "obs.lib", "a"), 0);  // the big block is now obsolete
  // The one live block is small, yet packing still fails: the buffer is measured by the obsolete
  // block, which is not even copied.
  InitHeap(4000);
  EXPECT_EQ(Pack("obs.lib", "obs.$$$"), 1);
  EXPECT_EQ(Slurp("obs.$$$"), "");
  InitHeap(60000);
  EXPECT_EQ(Pack("obs.lib", "obs.$$$"), 0);
  EXPECT_EQ(ReadBack("obs.$$$", "a"), Describe(small));
}

TEST_F(LibraryIoTest, PackingRefusesADirectoryThatDoesNotFitTheFile) {
  Menu m = Keep(BuildTagged("x"));
  ASSERT_EQ(Write(m, "d.lib", "a"), 0);
  ASSERT_EQ(Write(m, "d.lib", "a"), 0);
  ASSERT_EQ(Write(m, "d.lib", "b"), 0);
  std::string good = Slurp("d.lib");
  LibraryDirectory base = DirectoryOf(good);
  // Each case breaks a rule that the block lengths depend on: offsets rise from 183 on, the last
  // one does not pass the end of the file, and used entries come before free ones. With entry 3
  // moved to 190, below entry 2, the length of block 2 would come out negative; in the last case
  // entry 5 is in use while entry 4 is free.
  struct Case {
    const char* what;
    int entry;
    LongInt offset;
    const char* name;  // nullptr: unchanged
  } cases[] = {
      {"offsets go down", 3, 190, nullptr},
      {"last block past the end", 3, LongInt(good.size()) + 1, nullptr},
      {"block inside the directory", 1, 20, nullptr},
      {"negative offset", 2, -1, nullptr},
      {"a used entry after a free one", 5, 300, "Z"},
  };
  for (const Case& c : cases) {
    LibraryDirectory dir = base;
    SetEntryOffset(dir, c.entry, c.offset);
    if (c.name) SetEntryName(dir, c.entry, c.name);
    std::string bytes = std::string(dir.Bytes.begin(), dir.Bytes.end()) + good.substr(183);
    Spit("bad.lib", bytes);
    EXPECT_EQ(Pack("bad.lib", "bad.$$$"), 5) << c.what;
    EXPECT_EQ(Slurp("bad.lib"), bytes) << c.what;
  }
  // The same file under another spelling is no place to pack into.
  EXPECT_EQ(Pack("d.lib", "D.LIB"), 7);
  EXPECT_EQ(Slurp("d.lib"), good);
}

TEST_F(LibraryIoTest, NothingHappensWhileTheStatusIsSet) {
  Menu m = Keep(BuildTagged("x"));
  ASSERT_EQ(Write(m, "s.lib", "a"), 0);
  ASSERT_EQ(Write(m, "s.lib", "a"), 0);
  std::string before = Slurp("s.lib");
  // Each call below would have work to do: a menu to read, a free entry to fill, a missing file to
  // make, an obsolete block to drop. With the status at 1 none of them may touch the disk, and the
  // 1 must still be there afterwards.
  MenuErrorCode = 1;
  EXPECT_EQ(ReadMenu("s.lib", "a", nullptr), nullptr);
  WriteMenu(m, "s.lib", "a");
  WriteMenu(m, "t.lib", "a");
  PackLibrary("s.lib", "s.$$$");
  EXPECT_EQ(MenuStatus(), 1);
  EXPECT_EQ(Slurp("s.lib"), before);
  EXPECT_FALSE(fs::exists("t.lib"));
  EXPECT_FALSE(fs::exists("s.$$$"));

  // A menu without a tree is not written.
  Menu empty = Keep(NewMenu(CharSet{}, nullptr));
  EXPECT_EQ(Write(empty, "s.lib", "e"), 6);
  EXPECT_EQ(Write(nullptr, "s.lib", "e"), 6);
  EXPECT_EQ(Slurp("s.lib"), before);
}

TEST_F(LibraryIoTest, OnlyTreesThatCanBeReadBackAreWritten) {
  // Construction accepts 65 levels, as the status check shows, but the reader stops at 64, so the
  // writer refuses with 6 what could not be read back.
  for (int depth : {MaxLibraryDepth, MaxLibraryDepth + 1}) {
    Menu m = Keep(NewMenu(CharSet{}, nullptr));
    // No level is closed inside this loop, so each new group hangs from the item added just before
    // it and the tree is a single chain.
    for (int d = 0; d < depth; ++d) {
      SubMenu(Byte(d % 60 + 1), Byte(d % 20 + 1), 0, Vertical, kDouble, kColorsA, "");
      MenuItem("level " + std::to_string(d), 1, 1, d, "");
    }
    for (int d = 0; d < depth; ++d) PopSublevel();
    ASSERT_EQ(MenuStatus(), 0);
    ASSERT_EQ(MenuDepth(m), depth);
    const std::string lib = "deep" + std::to_string(depth) + ".lib";
    if (depth <= MaxLibraryDepth) {
      EXPECT_EQ(Write(m, lib, "d"), 0);
      EXPECT_EQ(ReadBack(lib, "d"), Describe(m));
    } else {
      EXPECT_EQ(Write(m, lib, "d"), 6);
      // The depth is checked before the library is created, so the refusal leaves no empty file.
      EXPECT_FALSE(fs::exists(lib));
    }
  }
}

TEST_F(LibraryIoTest, ReadingPassesTheDisplayHookOn) {
  Menu m = Keep(BuildTagged("x"));
  ASSERT_EQ(Write(m, "h.lib", "a"), 0);
  // The hook is not part of the stored bytes: the one handed to ReadMenu must end up in the
  // rebuilt menu's UserProc.
  ItemDisplayFunc hook = [](const std::string& text, LongInt) { return text; };
  Menu back = Keep(ReadMenu("h.lib", "a", hook));
  ASSERT_EQ(MenuStatus(), 0);
  EXPECT_EQ(back->UserProc, hook);
}

// A read after the engine's reset rebuilds the menu as the first read did,
// whatever the run between them changed.
TEST_F(LibraryIoTest, AReadAfterAResetRebuildsTheSameMenu) {
  Menu m = BuildSample();
  WriteMenu(m, "SAMPLE.LIB", "100");
  ASSERT_EQ(MenuStatus(), 0);
  DisposeMenu(m);
  // Taken after the menu is disposed and before the first read, so the reset has to undo what that
  // read leaves as well as the changes made by hand.
  const std::string started = state::UpToEngine();
  Menu a = ReadMenu("SAMPLE.LIB", "100", nullptr);
  ASSERT_EQ(MenuStatus(), 0);
  const std::string first = MenuJson(a);
  DisposeMenu(a);
  // Leftovers that could spoil the second read: a 30 by 10 screen would cut the windows smaller,
  // and a set status would make ReadMenu return nil.
  ScreenWidth = 30;
  ScreenHeight = 10;
  LibRecordSize = 0;
  MenuErrorCode = 2;
  FileMessage = [](const std::string&) {};
  ResetEngine();
  // The state is compared after the reset and the screen detection together, the two steps that
  // come before the second read.
  DetectScreen();
  EXPECT_EQ(state::UpToEngine(), started);
  Menu b = ReadMenu("SAMPLE.LIB", "100", nullptr);
  EXPECT_EQ(MenuStatus(), 0);
  // The two menus are separate objects and the first is already disposed, so their JSON texts are
  // compared.
  EXPECT_EQ(MenuJson(b), first);
  DisposeMenu(b);
}

}  // namespace
}  // namespace tdms::libtest
