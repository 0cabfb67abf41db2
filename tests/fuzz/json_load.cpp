// Feeds arbitrary bytes to menulib load's JSON reader, as the text of a
// load into a fresh library. Whatever the bytes, nothing may crash, leak,
// read out of bounds or take more memory or time than the flags beside this
// file allow; a load that succeeds must dump and load back to the same
// library bytes (from the second copy on), and a load that fails must
// leave no library behind.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/library_format.h"
#include "engine/library_io.h"
#include "engine/menu_json.h"
#include "engine/menu_model.h"
#include "platform/dos_files.h"
#include "screen/screen_state.h"
#include "util/heap.h"

using namespace tdms;

namespace {

std::string Folder() {
  static std::string folder;
  if (folder.empty()) {
    char tmpl[] = "/tmp/tdmsjsonXXXXXX";
    if (access("/dev/shm", W_OK) == 0) {
      char shm[] = "/dev/shm/tdmsjsonXXXXXX";
      if (mkdtemp(shm)) folder = shm;
    }
    if (folder.empty() && mkdtemp(tmpl)) folder = tmpl;
    if (folder.empty()) abort();
  }
  return folder;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The library as dump --json prints it.
std::string Dump(const std::string& lib) {
  LibraryDirectory dir;
  LongInt size = 0;
  if (ReadLibraryDirectory(lib, dir, size) != 0) __builtin_trap();
  std::string out = "{\"version\":" + std::to_string(RecordSizeOf(dir) == RecordSizeV1 ? 1 : 2) + ",\"menus\":{";
  bool first = true;
  for (int i = 1; i <= LibEntryCount; ++i) {
    if (EntryStateOf(dir, i) != EntryState::Live) continue;
    Menu m = ReadMenu(lib, EntryName(dir, i), nullptr);
    if (MenuStatus() != 0) __builtin_trap();
    out += (first ? "" : ",") + JsonText(EntryName(dir, i)) + ":" + MenuJson(m);
    first = false;
    DisposeMenu(m);
  }
  return out + "}}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InitHeap(4L * 1024 * 1024);
  InitMenuEngine();
  InitLibraryIo();
  InitDosFiles();
  ScreenWidth = 80;
  ScreenHeight = 25;

  const std::string lib = Folder() + "/J.LIB";
  const std::string copy = Folder() + "/K.LIB";
  std::remove(lib.c_str());
  std::remove(copy.c_str());
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const bool loaded = LoadLibraryJson(text, lib, nullptr, error);
  if (HeapBlocksInUse() != 0 || MenuErrorCode != 0) __builtin_trap();
  if (!loaded) {
    if (error.empty() || error.find('\n') != std::string::npos || access(lib.c_str(), F_OK) == 0) __builtin_trap();
    return 0;
  }
  // From the second copy on the bytes stay the same. (The first may still
  // change, as a library read may: a box the items made wider than the
  // screen is cut at the screen's edge when the items are added again.)
  if (!LoadLibraryJson(Dump(lib), copy, nullptr, error)) __builtin_trap();
  std::remove(lib.c_str());
  if (!LoadLibraryJson(Dump(copy), lib, nullptr, error)) __builtin_trap();
  if (Slurp(copy) != Slurp(lib)) __builtin_trap();
  if (HeapBlocksInUse() != 0) __builtin_trap();
  return 0;
}
