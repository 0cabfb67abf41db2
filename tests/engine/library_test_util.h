// Shared pieces of the menu library tests: a fixture that runs in a fresh
// folder with every module started anew, menus built with the construction
// calls, and a text picture of a menu tree to compare round trips by.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "engine/library_format.h"
#include "engine/library_hold.h"
#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "engine/replace_file.h"
#include "engine/reset.h"
#include "platform/dos_files.h"
#include "screen/screen_state.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms::libtest {

namespace fs = std::filesystem;

inline const FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
inline const FrameArray kSingle = {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
inline const FrameArray kNoFrame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline const MenuColors kColorsA = {0x0E, 0x2E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78};
inline const MenuColors kColorsB = {0x70, 0x7F, 0x0F, 0x1F, 0x0E, 0x07, 0x08, 0x01};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every stored field of a tree and the values the rebuild derives, one line
// per submenu and item, indented by depth.
inline void DescribeSub(const SubMenuDesc* s, int depth, std::string& out) {
  std::string pad(std::size_t(depth) * 2, ' ');
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "%ssub L%d T%d R%d B%d help%d or%d frame", pad.c_str(), s->Left, s->Top,
                s->Right, s->Bottom, s->HelpRow, int(s->Orientation));
  out += buf;
  for (Byte c : s->Frame) out += " " + HexByte(c);
  out += " colors";
  const Byte* col = &s->Colors.FrameColor;
  for (int i = 0; i < 8; ++i) out += " " + HexByte(col[i]);
  out += s->Header == nullptr ? " header=nil" : " header=[" + StringFromHeap(s->Header) + "]";
  std::snprintf(buf, sizeof buf, " noframe%d framed%d expl%d shad%d noisy%d delay%d",
                int(s->NoFrame), int(s->Draw.Framed), int(s->Draw.Exploding),
                int(s->Draw.Shadowed), int(s->Draw.Noisy), int(s->Draw.ExplodeDelay));
  out += buf;
  out += s->CurrentItem == s->FirstItem ? " at-first" : " NOT-at-first";
  out += "\n";
  for (const ItemDesc* it = s->FirstItem; it != nullptr; it = it->Next) {
    std::snprintf(buf, sizeof buf, "%s  item pos%d sel%d key%ld", pad.c_str(), it->Pos,
                  it->SelectPos, long(it->Key));
    out += buf;
    out += " name=[" + StringFromHeap(it->Name) + "] help=[" + StringFromHeap(it->Help) + "]";
    out += it->OwnsStrings && it->Selectable ? "" : " not-owning-or-disabled";
    out += "\n";
    if (it->Child != nullptr) DescribeSub(it->Child, depth + 2, out);
  }
}

inline std::string Describe(Menu m) {
  if (m == nullptr) return "nil";
  std::string out = "keys";
  for (int c = 0; c < 256; ++c)
    if (m->ExitKeys.Has(Byte(c))) out += " " + std::to_string(c);
  out += m->Levels == nullptr ? " closed\n" : " LEVELS-OPEN\n";
  if (m->Root != nullptr) DescribeSub(m->Root, 0, out);
  return out;
}

// A menu with a horizontal root bar, a framed pull-down with a header,
// an unframed grandchild, odd window modes and keys at both ends.
inline Menu BuildSample(const std::string& tag = "") {
  CharSet keys;
  keys.Add(13);
  keys.Add(27);
  keys.Add(200);
  Menu m = NewMenu(keys, nullptr);
  SubMenu(1, 1, 25, Horizontal, kDouble, kColorsA, "");
  MenuItem(" File " + tag, 2, 2, 1, "File commands");
  SubMenu(2, 3, 24, Vertical, kSingle, kColorsB, " Files ");
  MenuItem(" Open ", 1, 2, 10, "Open a file");
  MenuItem(" Save as \xE9t\xE9 ", 2, 3, -2147483647 - 1, "");
  SubMenu(20, 6, 0, Vertical, kNoFrame, kColorsA, "");
  MenuItem("plain", 1, 0, 2147483647, "unframed");
  MenuItem("second", 3, 1, 0, "gap row");
  PopSublevel();
  MenuItem(" Quit ", 3, 2, 99, std::string(255, 'h'));
  PopSublevel();
  MenuItem(" Edit ", 10, 2, 2, "");
  MenuItem(std::string(255, 'N'), 20, 255, 3, "long name");
  PopSublevel();
  if (m != nullptr) {
    // Window modes differ per submenu, as the maker can leave them.
    SubMenuDesc* files = m->Root->FirstItem->Child;
    files->Draw.Exploding = true;
    files->Draw.ExplodeDelay = 0xBEEF;
    files->FirstItem->Next->Child->Draw.Shadowed = true;
    files->FirstItem->Next->Child->Draw.Noisy = true;
    m->Root->Draw.ExplodeDelay = 0;
    ResetMenu(m);
  }
  return m;
}

// A menu of one vertical submenu with `items` items of long texts, whose
// block is about 520 bytes per item.
inline Menu BuildLarge(int items, char fill = 'x') {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(3, 2, 25, Vertical, kDouble, kColorsA, "big");
  for (int i = 0; i < items; ++i)
    MenuItem(std::string(255, char(fill + i % 7)), Byte(i % 20 + 1), 1, i, std::string(255, fill));
  PopSublevel();
  ResetMenu(m);
  return m;
}

// A one-item menu whose item text tells it apart.
inline Menu BuildTagged(const std::string& tag) {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(5, 5, 0, Vertical, kDouble, kColorsA, "");
  MenuItem(tag, 1, 1, 7, "");
  PopSublevel();
  ResetMenu(m);
  return m;
}

// Names of the live menus of a library, in directory order.
inline std::string DirectoryPicture(const LibraryDirectory& dir) {
  std::string out = DirectorySignature(dir);
  for (int i = 1; i <= LibEntryCount; ++i) {
    std::string name = EntryName(dir, i);
    out += " | " + (name == ObsoleteName ? std::string("<obs>") : name) + "@" +
           std::to_string(EntryOffset(dir, i));
  }
  return out;
}

inline LibraryDirectory DirectoryOf(const std::string& bytes) {
  LibraryDirectory dir;
  for (std::size_t i = 0; i < LibDirectorySize && i < bytes.size(); ++i)
    dir.Bytes[i] = Byte(bytes[i]);
  return dir;
}

// Memory ends of the record stream.
struct MemorySink {
  std::string bytes;
  RecordSink sink;
  MemorySink() {
    sink.Context = this;
    sink.Flush = [](void* c, const Byte* d, Word n) {
      static_cast<MemorySink*>(c)->bytes.append(reinterpret_cast<const char*>(d), n);
      return true;
    };
  }
};

inline std::string StreamOf(Menu m, Byte recordSize) {
  MemorySink out;
  WriteMenuStream(out.sink, m, recordSize);
  FlushSink(out.sink);
  return out.bytes;
}

struct MemorySource {
  std::string bytes;
  std::size_t at = 0;
  RecordSource source;
  explicit MemorySource(std::string b) : bytes(std::move(b)) {
    source.Context = this;
    source.Fill = [](void* c, Byte* d, Word n) -> Word {
      auto* self = static_cast<MemorySource*>(c);
      std::size_t k = std::min<std::size_t>(n, self->bytes.size() - self->at);
      std::copy_n(self->bytes.data() + self->at, k, reinterpret_cast<char*>(d));
      self->at += k;
      return Word(k);
    };
  }
};

// Fresh modules in a fresh folder; menus handed to Keep() are disposed at
// the end, and the heap must then be empty again.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Menus are rebuilt for the screen the maker starts on, as menulib
    // rebuilds them.
    ResetEngine();
    DetectScreen();
    ASSERT_TRUE(scratch_.Enter("menulib"));
  }

  void TearDown() override {
    MenuStatus();
    for (Menu m : kept_) DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), 0) << "menu records leaked";
    EXPECT_EQ(HeapBadFrees(), 0);
    EXPECT_EQ(DosOpenHandleCount(), 0) << "a file was left open";
    InitDosFiles();
    scratch_.Leave();
  }

  Menu Keep(Menu m) {
    if (m != nullptr) kept_.push_back(m);
    return m;
  }

  // Reads back and disposes at once; answers the picture and the status.
  std::string ReadBack(const std::string& lib, const std::string& name, Byte* status = nullptr) {
    Menu m = ReadMenu(lib, name, nullptr);
    Byte s = MenuStatus();
    if (status) *status = s;
    std::string pic = Describe(m);
    DisposeMenu(m);
    return pic;
  }

  testing_support::ScratchFolder scratch_;
  std::vector<Menu> kept_;
};

}  // namespace tdms::libtest
