// The maker end to end in a fresh folder of its own, with libraries built
// by the engine's construction calls and checks that every library the
// maker leaves behind reads back cleanly.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "engine/library_format.h"
#include "engine/library_io.h"
#include "engine/library_test_util.h"
#include "engine/menu_model.h"
#include "engine/replace_file.h"
#include "maker_fixture.h"
#include "platform/dos_files.h"
#include "screen/screen_state.h"
#include "util/heap.h"

namespace tdms {

namespace fs = std::filesystem;

// A design as a user leaves it: a horizontal bar with its own window modes,
// a pull-down below its first item, and an exit set of the library's own.
inline Menu BuildDesign(const std::string& tag = "") {
  CharSet keys;
  keys.Add(13);
  keys.Add(27);
  Menu m = NewMenu(keys, nullptr);
  SubMenu(3, 2, 24, Horizontal, libtest::kSingle, libtest::kColorsB, " Design ");
  MenuItem(" File" + tag + " ", 2, 2, 1, "File help");
  SubMenu(4, 4, 23, Vertical, libtest::kDouble, libtest::kColorsA, "");
  MenuItem("Open", 1, 1, 10, "Open help");
  MenuItem("Save", 2, 1, 11, "");
  PopSublevel();
  MenuItem(" Edit ", 12, 2, 2, "");
  PopSublevel();
  if (m) {
    m->Root->Draw.Exploding = true;
    m->Root->Draw.Shadowed = true;
    m->Root->Draw.ExplodeDelay = 33;
    ResetMenu(m);
  }
  return m;
}

class LibraryCmdsTest : public MakerTest {
 protected:
  void SetUp() override {
    MakerTest::SetUp();
    // Boxes built before the maker starts are cut at the screen's edges.
    DetectScreen();
    ASSERT_TRUE(scratch_.Enter("makerlib"));
  }

  void TearDown() override {
    EXPECT_EQ(DosOpenHandleCount(), 0) << "a file was left open";
    MakerTest::TearDown();
    InitDosFiles();
    scratch_.Leave();
  }

  // Writes the menu `times` times under "100" into lib and disposes it.
  static void WriteLibrary(const std::string& lib, Menu m, int times = 1) {
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < times; ++i) WriteMenu(m, lib, "100");
    EXPECT_EQ(MenuStatus(), 0);
    DisposeMenu(m);
  }

  static std::string Bytes(const std::string& path) { return libtest::Slurp(path); }

  // The files of the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(scratch_.Path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Every live menu of lib reads without a failure, and writing what was
  // read gives the very bytes of its block.
  static void ExpectReadsCleanly(const std::string& lib) {
    SCOPED_TRACE(lib);
    LibraryDirectory dir;
    LongInt size = 0;
    ASSERT_EQ(ReadLibraryDirectory(lib, dir, size), 0);
    const std::string bytes = Bytes(lib);
    int live = 0;
    for (int i = 1; i <= LibEntryCount; ++i) {
      if (EntryStateOf(dir, i) == EntryState::Free) continue;
      LongInt end = size;
      if (i < LibEntryCount && EntryStateOf(dir, i + 1) != EntryState::Free)
        end = EntryOffset(dir, i + 1);
      if (EntryStateOf(dir, i) != EntryState::Live) continue;
      ++live;
      Menu m = ReadMenu(lib, EntryName(dir, i), nullptr);
      EXPECT_EQ(MenuStatus(), 0) << "entry " << i;
      ASSERT_NE(m, nullptr);
      std::string block = bytes.substr(std::size_t(EntryOffset(dir, i)),
                                       std::size_t(end - EntryOffset(dir, i)));
      EXPECT_EQ(libtest::StreamOf(m, RecordSizeOf(dir)), block) << "entry " << i;
      DisposeMenu(m);
    }
    EXPECT_GT(live, 0);
  }

  // The picture of the menu "100" in lib, "nil" when it cannot be read.
  static std::string Picture(const std::string& lib) {
    Menu m = ReadMenu(lib, "100", nullptr);
    std::string pic = MenuStatus() == 0 ? libtest::Describe(m) : "nil";
    DisposeMenu(m);
    return pic;
  }

  // Global, Keys (by the mouse, from wherever the command menu stands),
  // answered yes, and the message put away: renumbers (the same keys again
  // after a first run) and marks the menu changed.
  void RenumberThroughTheMenu() {
    host.Click(kLeftButton, 10, 7);
    host.Click(kLeftButton, 10, 14);
    host.Key(keys::OfChar('y'));
    host.Key(keys::kEsc);
  }

  // ^R and the typed name.
  void ReadLibrary(const std::string& typed) {
    host.Key(keys::Ctrl('r'));
    host.TypeText(typed);
    host.Key(keys::kEnter);
  }

  testing_support::ScratchFolder scratch_;
};

}  // namespace tdms
