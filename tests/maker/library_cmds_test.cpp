#include "maker/library_cmds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/library_format.h"
#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "engine/menu_picture.h"
#include "library_cmds_fixture.h"
#include "maker/maker_state.h"
#include "platform/dos_files.h"
#include "platform/terminal_keys.h"

namespace tdms {
namespace {

using libtest::Describe;
using libtest::Spit;

// Write lib can be chosen, and ^W ends a choice.
bool WriteLibOffered() {
  ItemDesc* item = nullptr;
  return FindMenuItem(CommandMenu, Cmd::WriteLib, item) && item->Selectable &&
         CommandMenu->ExitKeys.Has(kCtrlW);
}

// The exit set the maker gives the user's menu.
bool HasUserExitSet(Menu m) { return m && m->ExitKeys == UserExitKeys(); }

// ---------------------------------------------------------------------------
// Read lib.

TEST_F(LibraryCmdsTest, ReadingAMissingLibraryLeavesAFreshEmptyMenu) {
  // A menu read first, so that the fresh one is seen to replace it.
  WriteLibrary("MENUS.LIB", BuildDesign());
  ReadLibrary("menus");
  Expect([&] { EXPECT_FALSE(MenuEmpty); });
  host.Key(keys::Ctrl('r'));
  Expect([&] {
    EXPECT_EQ(At(1, 25, 28), "Library file name: MENUS.LIB");
    EXPECT_TRUE(AttrRun(1, 25, 19, 0x0E));
  });
  host.TypeText("nothere");
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Unable to read menu. Press <Esc> to continue"));
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
  });
  host.Key(keys::kEnter);  // only Esc puts the message away
  Expect([&] { EXPECT_TRUE(HelpRowIs("Unable to read menu. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(ReadLibraryName, "NOTHERE.LIB");
    ASSERT_NE(UserMenu, nullptr);
    ASSERT_NE(UserMenu->Root, nullptr);
    EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
    EXPECT_EQ(UserMenu->Current, UserMenu->Root);
    EXPECT_TRUE(HasUserExitSet(UserMenu));
    EXPECT_TRUE(MenuEmpty);
    EXPECT_TRUE(MenuWritten);
    // The empty box at column 1, row RootRow with the defaults the read
    // menu left (single frame, its colours), the old bar gone.
    // (horizontal, as the read menu's root was).
    EXPECT_EQ(At(1, 2, 5), "┌──┐ ");
    EXPECT_EQ(At(1, 3, 5), "│  │ ");
    EXPECT_EQ(At(1, 4, 5), "└──┘ ");
    EXPECT_EQ(host.AttrAt(1, 2), libtest::kColorsB.FrameColor);
    EXPECT_EQ(At(6, 2, 20), std::string(15, ' '));
    // The command menu came back with the Item pull-down open.
    EXPECT_EQ(At(43, 9, 59), "║ Add       ^I  ║");
  });
  QuitAndExpectExit();
}

struct NameCase {
  const char* onDisk;
  const char* typed;
  const char* completed;
};

class ReadLibNames : public LibraryCmdsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ReadLibNames, ReadsTheMenuWithItsSettings) {
  const NameCase& c = GetParam();
  if (fs::path(c.onDisk).has_parent_path()) fs::create_directories(fs::path(c.onDisk).parent_path());
  WriteLibrary(c.onDisk, BuildDesign());
  std::string stored = Picture(c.onDisk);
  Expect([] { EditorSettings.ShadowMode = 0; });
  ReadLibrary(c.typed);
  Expect([&] {
    EXPECT_EQ(ReadLibraryName, c.completed);
    ASSERT_NE(UserMenu, nullptr);
    SubMenuDesc* root = UserMenu->Root;
    ASSERT_NE(root, nullptr);
    // The root is current with its first item current.
    EXPECT_EQ(UserMenu->Current, root);
    EXPECT_EQ(root->CurrentItem, root->FirstItem);
    // The library's exit set {13, 27} gave way to the user's.
    EXPECT_TRUE(HasUserExitSet(UserMenu));
    EXPECT_FALSE(MenuEmpty);
    EXPECT_TRUE(MenuWritten);
    // The defaults follow the root; ShadowMode and RootRow keep theirs.
    EXPECT_EQ(EditorSettings.HelpRow, 24);
    EXPECT_EQ(EditorSettings.Orientation, Horizontal);
    EXPECT_EQ(EditorSettings.Frame, libtest::kSingle);
    EXPECT_EQ(EditorSettings.Colors, libtest::kColorsB);
    EXPECT_TRUE(EditorSettings.Explode);
    EXPECT_TRUE(EditorSettings.Shadow);
    EXPECT_EQ(EditorSettings.Delay, 33);
    EXPECT_EQ(EditorSettings.ShadowMode, 0);
    EXPECT_EQ(EditorSettings.RootRow, 2);
    EXPECT_EQ(SavedUserDelay, 33);
    EXPECT_EQ(root->Draw.ExplodeDelay, 33);
    // The bar is drawn at column 3, row 2 with its first item highlighted.
    EXPECT_EQ(At(3, 2, 22), "┌───── Design ─────┐");
    EXPECT_EQ(At(3, 3, 22), "│  File      Edit  │");
    EXPECT_EQ(At(3, 4, 22), "└──────────────────┘");
    EXPECT_EQ(At(4, 3, 10), "  File ");
    EXPECT_EQ(host.AttrAt(5, 3), libtest::kColorsB.SelectColor);
    // The command menu offers the commands that need items, not Write lib.
    EXPECT_EQ(host.AttrAt(44, 10), 0x1B);  // Item Edit enabled
  });
  // Write lib is offered again once something changed, proposing the read
  // name with the extension LIB.
  RenumberThroughTheMenu();
  host.Key(keys::Ctrl('w'));
  Expect([&] {
    std::string proposal = ForceExtension(c.completed, "LIB");
    EXPECT_EQ(At(1, 25, int(19 + proposal.size())), "Library file name: " + proposal);
  });
  host.Key(keys::kEsc);
  AbandonAndExpectExit();
  EXPECT_EQ(Picture(c.onDisk), stored) << "reading changed the library";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadLibNames,
    ::testing::Values(NameCase{"MENUS.LIB", "menus", "MENUS.LIB"},
                      NameCase{"menus.lib", "menus", "MENUS.LIB"},
                      NameCase{"MENUS.DAT", "menus.dat", "MENUS.DAT"},
                      NameCase{"sub.d/Deep.Lib", "sub.d/deep", "SUB.D/DEEP.LIB"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(LibraryCmdsTest, EscapeInTheNamePromptKeepsTheMenuAfterAbandonWasAnsweredYes) {
  WriteLibrary("MENUS.LIB", BuildDesign());
  WriteLibrary("OTHER.LIB", BuildDesign("X"));
  ReadLibrary("menus");
  RenumberThroughTheMenu();  // the menu now counts as changed
  Menu before = nullptr;
  std::string picture;
  Expect([&] {
    before = UserMenu;
    picture = Describe(UserMenu);
    EXPECT_FALSE(MenuWritten);
  });
  host.Key(keys::Ctrl('r'));
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Current menu not written to library. Abandon changes? [N]"));
  });
  host.Key(keys::OfChar('y'));
  Expect([&] { EXPECT_EQ(At(1, 25, 28), "Library file name: MENUS.LIB"); });
  host.TypeText("other");
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(UserMenu, before);
    EXPECT_EQ(Describe(UserMenu), picture);
    EXPECT_FALSE(MenuWritten);
    EXPECT_EQ(ReadLibraryName, "MENUS.LIB");
    EXPECT_EQ(At(4, 3, 10), "  File ");
  });
  // An empty answer ends the command the same way.
  host.Key(keys::Ctrl('r'));
  host.Key(keys::OfChar('y'));
  host.Key(keys::kHome);
  host.Key(keys::Ctrl('y'));
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_EQ(UserMenu, before);
    EXPECT_EQ(Describe(UserMenu), picture);
  });
  AbandonAndExpectExit();
}

TEST_F(LibraryCmdsTest, DamagedLibraryIsDisposedAndAFreshMenuMade) {
  // The block ends before its kind 4 record: the reader returns the part
  // it built, which the command must free.
  WriteLibrary("MENUS.LIB", BuildDesign());
  std::string bytes = Bytes("MENUS.LIB");
  Spit("MENUS.LIB", bytes.substr(0, bytes.size() - 20));
  Word inUse = 0;
  Expect([&] { inUse = Word(HeapBlocksInUse()); });
  ReadLibrary("menus");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Unable to read menu. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    ASSERT_NE(UserMenu, nullptr);
    EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
    EXPECT_TRUE(MenuEmpty);
    EXPECT_TRUE(MenuWritten);
    // One empty menu for another: nothing of the partly read one is left.
    EXPECT_EQ(Word(HeapBlocksInUse()), inUse);
  });
  QuitAndExpectExit();
}

TEST_F(LibraryCmdsTest, ALibraryWithoutTheMakersMenuIsNotRead) {
  // A sound library whose only menu is stored under another name.
  Menu other = BuildDesign();
  ASSERT_NE(other, nullptr);
  WriteMenu(other, "MENUS.LIB", "200");
  ASSERT_EQ(MenuStatus(), 0);
  DisposeMenu(other);
  const std::string stored = Bytes("MENUS.LIB");
  // A menu read first, written state: no abandon question.
  WriteLibrary("KEEP.LIB", BuildDesign());
  ReadLibrary("keep");
  Expect([&] { ASSERT_FALSE(MenuEmpty); });
  ReadLibrary("menus");
  Expect([&] { EXPECT_TRUE(HelpRowIs("Unable to read menu. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(ReadLibraryName, "MENUS.LIB");
    ASSERT_NE(UserMenu, nullptr);
    ASSERT_NE(UserMenu->Root, nullptr);
    EXPECT_EQ(UserMenu->Root->FirstItem, nullptr) << "the old menu is gone";
    EXPECT_TRUE(HasUserExitSet(UserMenu));
    EXPECT_TRUE(MenuEmpty);
    EXPECT_TRUE(MenuWritten);
    EXPECT_EQ(Bytes("MENUS.LIB"), stored) << "reading changed the library";
  });
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// Write lib.

TEST_F(LibraryCmdsTest, WriteLibProposesTheReadThenTheWrittenName) {
  WriteLibrary("MENUS.LIB", BuildDesign());
  ReadLibrary("menus");
  RenumberThroughTheMenu();
  host.Key(keys::Ctrl('w'));
  Expect([&] {
    EXPECT_EQ(At(1, 25, 28), "Library file name: MENUS.LIB");
    EXPECT_TRUE(AttrRun(1, 25, 19, 0x0E));
    EXPECT_TRUE(AttrRun(20, 25, 28, 0x0E));
  });
  host.TypeText("out");
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue"));
    EXPECT_EQ(WriteLibraryName, "OUT.LIB");
    EXPECT_EQ(ReadLibraryName, "MENUS.LIB");
  });
  host.Key(keys::kEsc);
  std::string firstWrite;
  Expect([&] {
    EXPECT_TRUE(MenuWritten);
    EXPECT_TRUE(HasUserExitSet(UserMenu));
    // The library holds the menu with the empty exit set.
    firstWrite = Bytes("OUT.LIB");
    LibraryDirectory dir = libtest::DirectoryOf(firstWrite);
    EXPECT_EQ(DirectorySignature(dir), "KVRAMENULIB2");
    EXPECT_EQ(EntryName(dir, 1), "100");
    EXPECT_EQ(EntryOffset(dir, 1), 183);
    EXPECT_EQ(EntryStateOf(dir, 2), EntryState::Free);
    Menu m = ReadMenu("OUT.LIB", "100", nullptr);
    ASSERT_EQ(MenuStatus(), 0);
    EXPECT_EQ(m->ExitKeys, CharSet{});
    DisposeMenu(m);
    // Write lib is off at once; ^W does nothing now.
    EXPECT_FALSE(WriteLibOffered());
  });
  host.Key(keys::Ctrl('w'));
  Expect([&] { EXPECT_TRUE(HelpRowIs(" Sequentially renumber all menu item keys")); });
  RenumberThroughTheMenu();
  host.Key(keys::Ctrl('w'));
  Expect([&] { EXPECT_TRUE(HelpRowIs("Library file name: OUT.LIB")); });
  host.Key(keys::kEnter);
  host.Key(keys::kEsc);
  Expect([&] {
    std::string bytes = Bytes("OUT.LIB");
    LibraryDirectory dir = libtest::DirectoryOf(bytes);
    EXPECT_EQ(EntryName(dir, 1), std::string(1, char(0xFF))) << "the first copy is obsolete";
    EXPECT_EQ(EntryOffset(dir, 1), 183);
    EXPECT_EQ(EntryName(dir, 2), "100");
    EXPECT_EQ(EntryOffset(dir, 2), LongInt(firstWrite.size()));
    // The old copy's data stays as it was.
    EXPECT_EQ(bytes.substr(183, firstWrite.size() - 183), firstWrite.substr(183));
    EXPECT_TRUE(HasUserExitSet(UserMenu));
    ExpectReadsCleanly("OUT.LIB");
  });
  QuitAndExpectExit();
  EXPECT_EQ(Bytes("MENUS.LIB").size() > 0, true);
}

TEST_F(LibraryCmdsTest, ADesignMadeByKeysIsWrittenAndReadBack) {
  host.Key(keys::Ctrl('i'));
  host.TypeText("One");
  host.Key(keys::kEnter);
  host.TypeText("its help");
  host.Key(keys::kEnter);
  // Nothing read or written yet: nothing to propose.
  host.Key(keys::Ctrl('w'));
  Expect([&] { EXPECT_TRUE(HelpRowIs("Library file name: ")); });
  host.TypeText("new");
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  std::string design;
  Expect([&] {
    CharSet kept = UserMenu->ExitKeys;
    UserMenu->ExitKeys = CharSet{};
    design = Describe(UserMenu);
    UserMenu->ExitKeys = kept;
    ExpectReadsCleanly("NEW.LIB");
  });
  // Read back over it: the same tree (and the written state), drawn alike.
  std::string screen;
  Expect([&] { screen = host.ScreenText(); });
  ReadLibrary("new");
  Expect([&] {
    std::string read = Describe(UserMenu);
    EXPECT_EQ(read.substr(read.find('\n')), design.substr(design.find('\n')));
    EXPECT_TRUE(MenuWritten);
    EXPECT_EQ(host.ScreenText(), screen);
  });
  QuitAndExpectExit();
}

// menulib show's picture of a library the maker wrote is what the maker
// showed of the menu: the root box and its help row, cell for cell.
TEST_F(LibraryCmdsTest, ThePictureOfAWrittenLibraryIsWhatTheMakerShowed) {
  host.Key(keys::Ctrl('i')).TypeText("Alpha").Key(keys::kEnter);
  host.TypeText("first help").Key(keys::kEnter);
  host.Key(keys::Ctrl('i')).TypeText("Beta").Key(keys::kEnter);
  host.TypeText("second help").Key(keys::kEnter);
  // Browse back to the first item: a menu read back starts there.
  host.Key(keys::Ctrl('c')).Key(keys::kHome).Key(keys::kSpace);
  host.Key(keys::Ctrl('w')).TypeText("pic").Key(keys::kEnter);
  Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  // The root lies in rows 1 to 5, clear of the command menu.
  std::vector<std::pair<Byte, Byte>> shown;
  Expect([&] {
    ASSERT_LE(UserMenu->Root->Bottom, 5);
    for (int row = 1; row <= 5; ++row)
      for (int col = 1; col <= 80; ++col)
        shown.emplace_back(host.CharAt(col, row), host.AttrAt(col, row));
  });
  QuitAndExpectExit();

  ScreenSnapshot shot;
  MenuStatusCode status = MenuOk;
  std::string error;
  ASSERT_TRUE(PictureLibraryMenu("PIC.LIB", "100", PictureScreen{}, "", shot, status, error))
      << error << " (status " << int(status) << ")";
  ASSERT_EQ(shown.size(), std::size_t(5 * 80));
  int differ = 0;
  for (int row = 1; row <= 5; ++row)
    for (int col = 1; col <= 80; ++col) {
      const auto& cell = shown[std::size_t((row - 1) * 80 + col - 1)];
      if (shot.CharAt(col, row) != cell.first || shot.AttrAt(col, row) != cell.second) {
        if (++differ <= 5)
          ADD_FAILURE() << "cell " << col << "," << row << ": picture "
                        << int(shot.CharAt(col, row)) << "/" << int(shot.AttrAt(col, row))
                        << ", maker " << int(cell.first) << "/" << int(cell.second);
      }
    }
  EXPECT_EQ(differ, 0);
}

TEST_F(LibraryCmdsTest, EleventhWriteFindsTheDirectoryFull) {
  WriteLibrary("MENUS.LIB", BuildDesign());
  ReadLibrary("menus");
  // Nine more writes fill the ten entries.
  for (int i = 0; i < 9; ++i) {
    RenumberThroughTheMenu();
    host.Key(keys::Ctrl('w'));
    host.Key(keys::kEnter);
    Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")); });
    host.Key(keys::kEsc);
  }
  std::string full;
  Expect([&] {
    full = Bytes("MENUS.LIB");
    LibraryDirectory dir = libtest::DirectoryOf(full);
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(EntryStateOf(dir, i), EntryState::Obsolete) << i;
    EXPECT_EQ(EntryName(dir, 10), "100");
  });
  RenumberThroughTheMenu();
  host.Key(keys::Ctrl('w'));
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Library directory full. Press <Esc> to continue"));
    EXPECT_EQ(Bytes("MENUS.LIB"), full);
  });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_FALSE(MenuWritten);
    EXPECT_TRUE(HasUserExitSet(UserMenu));
    EXPECT_TRUE(WriteLibOffered());
    ExpectReadsCleanly("MENUS.LIB");
  });
  AbandonAndExpectExit();
}

TEST_F(LibraryCmdsTest, WriteFailureOtherThanAFullDirectory) {
  WriteLibrary("MENUS.LIB", BuildDesign());
  // Not a library: the write is refused and the file kept.
  Spit("JUNK.LIB", std::string(300, 'j'));
  ReadLibrary("menus");
  RenumberThroughTheMenu();
  host.Key(keys::Ctrl('w'));
  host.TypeText("junk");
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Unable to write menu. Press <Esc> to continue"));
    EXPECT_EQ(Bytes("JUNK.LIB"), std::string(300, 'j'));
  });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_FALSE(MenuWritten);
    EXPECT_TRUE(HasUserExitSet(UserMenu));
    // The typed name is remembered all the same.
    EXPECT_EQ(WriteLibraryName, "JUNK.LIB");
  });
  AbandonAndExpectExit();
}

TEST_F(LibraryCmdsTest, WriteLibOnAFullDiskKeepsTheOldLibrary) {
  WriteLibrary("MENUS.LIB", BuildDesign());
  const std::string old = Bytes("MENUS.LIB");
  ReadLibrary("menus");
  RenumberThroughTheMenu();
  // The block the maker appends: the menu with the empty exit set.
  std::int64_t block = 0;
  Expect([&] {
    CharSet keys = UserMenu->ExitKeys;
    UserMenu->ExitKeys = CharSet{};
    block = std::int64_t(libtest::StreamOf(UserMenu, RecordSizeV2).size());
    UserMenu->ExitKeys = keys;
  });
  for (int k = 0; k < 3; ++k) {
    Expect([&, k] {
      const std::int64_t rooms[] = {0, block / 2, block - 1};
      DosFaults.diskFree = rooms[k];
    });
    host.Key(keys::Ctrl('w'));
    host.Key(keys::kEnter);
    Expect([&, k] {
      EXPECT_TRUE(HelpRowIs("Unable to write menu. Press <Esc> to continue")) << k;
      EXPECT_EQ(Bytes("MENUS.LIB"), old) << k;
    });
    host.Key(keys::kEsc);
  }
  Expect([&] {
    EXPECT_FALSE(MenuWritten);
    EXPECT_TRUE(HasUserExitSet(UserMenu));
    ExpectReadsCleanly("MENUS.LIB");
    // Exactly the room it needs.
    DosFaults.diskFree = block;
  });
  host.Key(keys::Ctrl('w'));
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  QuitAndExpectExit();
  EXPECT_EQ(Bytes("MENUS.LIB").size(), old.size() + std::size_t(block));
  ExpectReadsCleanly("MENUS.LIB");
}

TEST_F(LibraryCmdsTest, LongNamesAreUsedWholeAndRememberedCutTo79) {
  // A folder path of more than 79 characters.
  std::string folder = std::string(40, 'a') + "/" + std::string(45, 'b');
  fs::create_directories(folder);
  std::string typed = folder + "/menus";
  std::string completed = UpcaseString(typed) + ".LIB";
  WriteLibrary(typed + ".lib", BuildDesign());
  ReadLibrary(typed);
  Expect([&] {
    EXPECT_EQ(ReadLibraryName, completed.substr(0, 79));
    EXPECT_FALSE(MenuEmpty) << "the library was read under its whole name";
  });
  RenumberThroughTheMenu();
  host.Key(keys::Ctrl('w'));
  // The proposal is the cut name with the extension LIB, cut again: here
  // the library's folder and a shorter file name in it.
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(WriteLibraryName, std::string(40, 'A') + "/" + std::string(38, 'B'));
    ExpectReadsCleanly(std::string(40, 'a') + "/" + std::string(38, 'B') + ".LIB");
  });
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// Pack lib.

TEST_F(LibraryCmdsTest, PackLibPacksWithABackup) {
  WriteLibrary("MENUS.LIB", BuildDesign(), 3);
  const std::string old = Bytes("MENUS.LIB");
  const std::string picture = Picture("MENUS.LIB");
  WriteLibrary("MENUS.BAK", BuildDesign("older backup"));
  host.Key(keys::Ctrl('p'));
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Library file to pack: "));
    EXPECT_TRUE(AttrRun(1, 25, 22, 0x0E));
  });
  host.TypeText("menus");
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Library packed. Press <Esc> to continue"));
    EXPECT_EQ(ReadLibraryName, "MENUS.LIB");
    EXPECT_EQ(WriteLibraryName, "MENUS.LIB");
  });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(Files(), (std::vector<std::string>{"MENUS.BAK", "MENUS.LIB"}));
    EXPECT_EQ(Bytes("MENUS.BAK"), old);
    std::string packed = Bytes("MENUS.LIB");
    LibraryDirectory dir = libtest::DirectoryOf(packed);
    EXPECT_EQ(EntryName(dir, 1), "100");
    EXPECT_EQ(EntryOffset(dir, 1), 183);
    EXPECT_EQ(EntryStateOf(dir, 2), EntryState::Free);
    EXPECT_EQ(packed.size(), 183 + (old.size() - 183) / 3);
    EXPECT_EQ(Picture("MENUS.LIB"), picture);
    ExpectReadsCleanly("MENUS.LIB");
    // The menu in memory is not touched: still the empty start-up menu.
    EXPECT_TRUE(MenuEmpty);
  });
  // Nothing obsolete now: nothing to pack, and no file touched.
  host.Key(keys::Ctrl('p'));
  Expect([&] { EXPECT_TRUE(HelpRowIs("Library file to pack: MENUS.LIB")); });
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(
        HelpRowIs("Unable to pack library, or no packing required. Press <Esc> to continue"));
  });
  host.Key(keys::kEsc);
  std::string packed;
  Expect([&] {
    EXPECT_EQ(Files(), (std::vector<std::string>{"MENUS.BAK", "MENUS.LIB"}));
    EXPECT_EQ(Bytes("MENUS.BAK"), old);
  });
  QuitAndExpectExit();
}

TEST_F(LibraryCmdsTest, PackLibRefusesBackupAndTemporaryNames) {
  WriteLibrary("MENUS.BAK", BuildDesign(), 2);
  WriteLibrary("MENUS.$$$", BuildDesign(), 2);
  const std::string bak = Bytes("MENUS.BAK"), tmp = Bytes("MENUS.$$$");
  for (const char* typed : {"menus.bak", "menus.$$$"}) {
    host.Key(keys::Ctrl('p'));
    host.TypeText(typed);
    host.Key(keys::kEnter);
    std::string shown = "Invalid name used: " + UpcaseString(typed);
    Expect([&, shown] { EXPECT_TRUE(HelpRowIs(shown + " Press <Esc> to continue")); });
    host.Key(keys::kEsc);
    Expect([&] {
      EXPECT_EQ(Files(), (std::vector<std::string>{"MENUS.$$$", "MENUS.BAK"}));
      EXPECT_EQ(Bytes("MENUS.BAK"), bak);
      EXPECT_EQ(Bytes("MENUS.$$$"), tmp);
    });
  }
  QuitAndExpectExit();
  EXPECT_EQ(ReadLibraryName, "MENUS.$$$");
}

TEST_F(LibraryCmdsTest, PackLibProposesTheReadNameAsALibrary) {
  WriteLibrary("MENUS.DAT", BuildDesign(), 2);
  ReadLibrary("menus.dat");
  host.Key(keys::Ctrl('p'));
  Expect([&] { EXPECT_TRUE(HelpRowIs("Library file to pack: MENUS.LIB")); });
  host.Key(keys::kEsc);
  QuitAndExpectExit();
  EXPECT_EQ(ReadLibraryName, "MENUS.DAT") << "Esc changes no name";
}

TEST_F(LibraryCmdsTest, PackLibOfAMissingLibraryCreatesNothing) {
  host.Key(keys::Ctrl('p'));
  host.TypeText("nothere");
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(
        HelpRowIs("Unable to pack library, or no packing required. Press <Esc> to continue"));
    EXPECT_EQ(ReadLibraryName, "NOTHERE.LIB");
    EXPECT_EQ(WriteLibraryName, "NOTHERE.LIB");
  });
  host.Key(keys::kEsc);
  Expect([&] { EXPECT_TRUE(Files().empty()); });
  QuitAndExpectExit();
}

TEST_F(LibraryCmdsTest, PackLibOnAFullDiskLeavesTheLibraryAsItWas) {
  WriteLibrary("MENUS.LIB", BuildDesign(), 3);
  const std::string old = Bytes("MENUS.LIB");
  const std::int64_t packedSize = 183 + (std::int64_t(old.size()) - 183) / 3;
  for (std::int64_t room : {std::int64_t(0), std::int64_t(100), std::int64_t(183), packedSize - 1}) {
    // A partial copy left by the round before would give its room back.
    Expect([room] {
      fs::remove("MENUS.$$$");
      DosFaults.diskFree = room;
    });
    host.Key(keys::Ctrl('p'));
    host.TypeText("menus");
    host.Key(keys::kEnter);
    Expect([&, room] {
      EXPECT_TRUE(HelpRowIs(
          "Unable to pack library, or no packing required. Press <Esc> to continue"))
          << room;
    });
    host.Key(keys::kEsc);
    Expect([&, room] {
      EXPECT_EQ(Bytes("MENUS.LIB"), old) << room;
      EXPECT_FALSE(fs::exists("MENUS.BAK")) << room;
      ExpectReadsCleanly("MENUS.LIB");
    });
  }
  Expect([] { DosFaults.diskFree = -1; });
  host.Key(keys::Ctrl('p'));
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_TRUE(HelpRowIs("Library packed. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  QuitAndExpectExit();
  EXPECT_EQ(Bytes("MENUS.BAK"), old);
  EXPECT_FALSE(fs::exists("MENUS.$$$"));
  ExpectReadsCleanly("MENUS.LIB");
}

TEST_F(LibraryCmdsTest, FailedReplacementIsNotCalledPacked) {
  WriteLibrary("MENUS.LIB", BuildDesign(), 2);
  const std::string old = Bytes("MENUS.LIB");
  // The rename of the old library to its backup is refused.
  Expect([] {
    DosFaults.ResetCounts();
    DosFaults.failRename = 1;
  });
  host.Key(keys::Ctrl('p'));
  host.TypeText("menus");
  host.Key(keys::kEnter);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs(
        "Unable to rename old \"MENUS.LIB\" to \"MENUS.BAK\" Press <Esc> to continue"));
  });
  host.Key(keys::kEsc);
  // No "Library packed." follows: the command menu is back.
  Expect([&] {
    EXPECT_TRUE(HelpRowIs(" Add a new item to the current submenu"));
    EXPECT_EQ(Bytes("MENUS.LIB"), old);
    EXPECT_TRUE(fs::exists("MENUS.$$$"));
  });
  QuitAndExpectExit();
}

// ---------------------------------------------------------------------------
// The command line.

TEST_F(LibraryCmdsTest, FirstArgumentIsReadAtStartUp) {
  WriteLibrary("MENUS.LIB", BuildDesign());
  Expect([&] {
    EXPECT_EQ(ReadLibraryName, "MENUS.LIB");
    EXPECT_FALSE(MenuEmpty);
    EXPECT_TRUE(MenuWritten);
    EXPECT_EQ(At(4, 3, 10), "  File ");
  });
  QuitAndExpectExit({"menus"});
}

TEST_F(LibraryCmdsTest, LongLibraryPathOnTheCommandLineArrivesWhole) {
  std::string folder = "a-long-folder-name/and-one-more-below-it";
  fs::create_directories(folder);
  WriteLibrary(folder + "/Menus.LIB", BuildDesign());
  // The second argument follows the first whole, here ending the program
  // before anything else is read.
  HeadlessRun r = Run({folder + "/menus", std::string(20, '5') + "\x11"});
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadLibraryName, UpcaseString(folder) + "/MENUS.LIB");
  EXPECT_FALSE(MenuEmpty);
  ASSERT_NE(UserMenu, nullptr);
  EXPECT_EQ(StringFromHeap(UserMenu->Root->FirstItem->Name), " File ");
}

TEST_F(LibraryCmdsTest, MissingLibraryOnTheCommandLine) {
  Expect([&] { EXPECT_TRUE(HelpRowIs("Unable to read menu. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(ReadLibraryName, "NOWHERE.LIB");
    EXPECT_TRUE(MenuEmpty);
    EXPECT_EQ(At(1, 2, 5), "╔══╗ ");
  });
  QuitAndExpectExit({"nowhere"});
}

}  // namespace
// A library that is a symbolic link (a shared library kept elsewhere) is
// written where the link points; the link stays a link.
TEST_F(LibraryCmdsTest, WriteLibWritesThroughALinkedLibrary) {
  ASSERT_EQ(mkdir("shared", 0755), 0);
  WriteLibrary("shared/REAL.LIB", BuildDesign());
  const std::string old = Bytes("shared/REAL.LIB");
  ASSERT_EQ(symlink("shared/REAL.LIB", "MENUS.LIB"), 0);
  // A dangling link: the library it names is made there.
  ASSERT_EQ(symlink("shared/LATER.LIB", "LATER.LIB"), 0);
  ReadLibrary("menus");
  RenumberThroughTheMenu();
  host.Key(keys::Ctrl('w'));
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  RenumberThroughTheMenu();
  host.Key(keys::Ctrl('w'));
  host.TypeText("later");
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  QuitAndExpectExit();
  for (const char* link : {"MENUS.LIB", "LATER.LIB"}) {
    struct stat st;
    ASSERT_EQ(lstat(link, &st), 0) << link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
  }
  char target[64] = {};
  ASSERT_GT(readlink("MENUS.LIB", target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "shared/REAL.LIB");
  EXPECT_GT(Bytes("shared/REAL.LIB").size(), old.size());
  ExpectReadsCleanly("shared/REAL.LIB");
  ExpectReadsCleanly("shared/LATER.LIB");
}

}  // namespace tdms
