/*
 * Drives the maker with scripted keys and clicks to check that renumbering lists each item's old
 * and new key in KEYCODES.DAT and gives the items the keys 1, 2, 3 and so on in tree order. Input
 * calls and Expect bodies queue up as steps of one script, which runs in the exit helper that
 * closes a test. WriteLibrary and the file calls outside Expect act at once, so the library is
 * already on disk when the maker starts.
 */
#include "maker/key_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "library_cmds_fixture.h"
#include "maker/maker_state.h"
#include "platform/dos_files.h"
#include "platform/terminal_keys.h"

namespace tdms {
namespace {

// Three lines, the last of them blank. Together with the single line of kTail they frame the item
// lines, and the write numbers in the fault table count on that.
const std::string kHead =
    "(*---------------------------------------------\r\n"
    "  PELMOXAR PULLDOWN MENU OPTIONS AND KEYS \r\n"
    "\r\n";
const std::string kTail = "-----------------------------------------------*)\r\n";

// Names of every width around the 25 columns, keys negative, of six digits
// and used twice; two levels below the root.
Menu BuildKeyed() {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(30, 18, 0, Vertical, libtest::kDouble, libtest::kColorsA, "");
  MenuItem("File", 1, 1, 500, "");
  SubMenu(40, 19, 0, Vertical, libtest::kDouble, libtest::kColorsA, "");
  MenuItem("Open", 1, 1, -7, "");
  MenuItem("Exactly twenty-five chars", 2, 1, 123456, "");
  SubMenu(45, 20, 0, Vertical, libtest::kDouble, libtest::kColorsA, "");
  MenuItem("A name that is thirty chars!!!", 1, 1, -123456, "");
  // Two levels were opened below the root, so it takes two pops before Edit and Quit join File
  // there.
  PopSublevel();
  PopSublevel();
  MenuItem("Edit", 2, 1, 5, "");
  MenuItem("Quit", 3, 1, 5, "");
  PopSublevel();
  ResetMenu(m);
  return m;
}

Menu BuildBareRoot() {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(30, 18, 0, Vertical, libtest::kDouble, libtest::kColorsA, "");
  PopSublevel();
  return m;
}

// The expected lists rely on the walk giving an item first, then the items below it, then its next
// neighbour.
std::vector<LongInt> Keys(Menu m) {
  std::vector<LongInt> out;
  ForEachItem(m->Root, [&](ItemDesc* it) { out.push_back(it->Key); });
  return out;
}

class KeyListTest : public LibraryCmdsTest {};

TEST_F(KeyListTest, WritesEveryItemInTreeOrderAndRenumbers) {
  WriteLibrary("MENUS.LIB", BuildKeyed());
  ReadLibrary("menus");
  host.Click(kLeftButton, 10, 7);
  host.Click(kLeftButton, 10, 14);
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Are you sure you want to renumber all keys? [N]"));
    EXPECT_FALSE(fs::exists("KEYCODES.DAT")) << "written before the answer";
  });
  host.Key(keys::OfChar('y'));
  Expect([&] { EXPECT_TRUE(HelpRowIs("All keys renumbered. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  Expect([&] {
    // The name is padded on the left to 25 columns, then come a blank and the key padded to 5, so
    // 500 gets three blanks before it in all. A longer name or key widens the line instead of
    // being cut, as the thirty-character name and -123456 show.
    EXPECT_EQ(Bytes("KEYCODES.DAT"),
              kHead +
                  "                     File   500 ---> 1\r\n"
                  "                     Open    -7 ---> 2\r\n"
                  "Exactly twenty-five chars 123456 ---> 3\r\n"
                  "A name that is thirty chars!!! -123456 ---> 4\r\n"
                  "                     Edit     5 ---> 5\r\n"
                  "                     Quit     5 ---> 6\r\n" +
                  kTail);
    // Edit and Quit shared the key 5. The place in the tree decides the new key, not the old
    // value, so they part into 5 and 6.
    EXPECT_EQ(Keys(UserMenu), (std::vector<LongInt>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(MenuWritten);
  });
  // Once more: the same new keys, old and new equal on every line.
  RenumberThroughTheMenu();
  Expect([&] {
    EXPECT_EQ(Bytes("KEYCODES.DAT"),
              kHead +
                  "                     File     1 ---> 1\r\n"
                  "                     Open     2 ---> 2\r\n"
                  "Exactly twenty-five chars     3 ---> 3\r\n"
                  "A name that is thirty chars!!!     4 ---> 4\r\n"
                  "                     Edit     5 ---> 5\r\n"
                  "                     Quit     6 ---> 6\r\n" +
                  kTail);
    EXPECT_EQ(Keys(UserMenu), (std::vector<LongInt>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(DosOpenHandleCount(), 0);
  });
  // The new keys were never written to the library, hence the abandoning exit instead of the plain
  // quit.
  AbandonAndExpectExit();
}

// Without items only the three head lines and the tail line remain. The old file's 500 bytes are
// more than those four lines, so a file that was overwritten but not shortened would show up in
// the comparison.
TEST_F(KeyListTest, RootWithoutItemsGivesFourLines) {
  WriteLibrary("MENUS.LIB", BuildBareRoot());
  // An older list is replaced, not added to.
  libtest::Spit("KEYCODES.DAT", std::string(500, 'x'));
  ReadLibrary("menus");
  RenumberThroughTheMenu();
  Expect([&] { EXPECT_EQ(Bytes("KEYCODES.DAT"), kHead + kTail); });
  AbandonAndExpectExit();
}

TEST_F(KeyListTest, AnsweringNoChangesNothing) {
  WriteLibrary("MENUS.LIB", BuildKeyed());
  ReadLibrary("menus");
  host.Click(kLeftButton, 10, 7);
  host.Click(kLeftButton, 10, 14);
  host.Key(keys::kEnter);  // the default answer, N
  Expect([&] {
    EXPECT_FALSE(fs::exists("KEYCODES.DAT"));
    EXPECT_EQ(Keys(UserMenu), (std::vector<LongInt>{500, -7, 123456, -123456, 5, 5}));
    EXPECT_TRUE(MenuWritten);
  });
  QuitAndExpectExit();
}

struct ListFault {
  const char* name;
  bool folderInTheWay;    // KEYCODES.DAT cannot be created
  std::int64_t failWrite; // number of the write that fails (0: none)
  std::int64_t diskFree;  // -1: no limit
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListFault; failures then print the case's name instead of raw bytes.
void PrintTo(const ListFault& f, std::ostream* os) { *os << f.name; }

class KeyListFaults : public KeyListTest, public ::testing::WithParamInterface<ListFault> {};

TEST_P(KeyListFaults, FailureIsShownAndTheKeysAreRenumberedAllTheSame) {
  const ListFault& f = GetParam();
  WriteLibrary("MENUS.LIB", BuildKeyed());
  if (f.folderInTheWay) fs::create_directory("KEYCODES.DAT");
  ReadLibrary("menus");
  // Set from within the script, after the read, so that the faults strike the list and not the
  // loading of the library. Resetting the counts makes failWrite count from here.
  Expect([&] {
    DosFaults.ResetCounts();
    DosFaults.failWrite = f.failWrite;
    DosFaults.diskFree = f.diskFree;
  });
  host.Click(kLeftButton, 10, 7);
  host.Click(kLeftButton, 10, 14);
  host.Key(keys::OfChar('y'));
  Expect([&] {
    EXPECT_TRUE(HelpRowIs("Unable to write KEYCODES.DAT. Press <Esc> to continue"));
    EXPECT_EQ(DosOpenHandleCount(), 0) << "the list was left open";
  });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_EQ(Keys(UserMenu), (std::vector<LongInt>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(MenuWritten);
    // Lifted before the library is written below, which would otherwise run under the same plan.
    DosFaults = DosFaultPlan{};
  });
  // The library commands work on as before.
  host.Key(keys::Ctrl('w'));
  host.Key(keys::kEnter);
  Expect([&] { EXPECT_TRUE(HelpRowIs("Menu written. Press <Esc> to continue")); });
  host.Key(keys::kEsc);
  QuitAndExpectExit();
  // Read back from disk after the maker has ended, which shows that the renumbered keys were saved
  // and not just held in memory.
  Menu m = ReadMenu("MENUS.LIB", "100", nullptr);
  ASSERT_EQ(MenuStatus(), 0);
  EXPECT_EQ(Keys(m), (std::vector<LongInt>{1, 2, 3, 4, 5, 6}));
  DisposeMenu(m);
}

// With one write per line the six items give 3 + 6 + 1 = 10 writes: number 1 is the first head
// line, 5 the second item (3 + 2) and 10 the tail. A disk with 100 bytes free runs out partway, as
// the whole list is longer. Changing BuildKeyed's item count moves the last number.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyListFaults,
    ::testing::Values(ListFault{"CannotCreate", true, 0, -1},
                      ListFault{"FirstLineFails", false, 1, -1},
                      ListFault{"AnItemLineFails", false, 5, -1},
                      ListFault{"LastLineFails", false, 10, -1},
                      ListFault{"DiskFull", false, 0, 100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tdms
