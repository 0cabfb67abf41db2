// Feeds arbitrary bytes to the menu library reader: as a record stream of
// either version straight from memory, and as a library file that is read
// entry by entry and packed. Whatever the bytes, nothing may crash, leak or
// read out of bounds, and a menu that reads cleanly must write and read
// back to the same bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/library_format.h"
#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "engine/reset.h"
#include "platform/dos_files.h"
#include "screen/screen_state.h"
#include "util/heap.h"

using namespace tdms;

namespace {

struct Memory {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

Word FillFromMemory(void* context, Byte* out, Word count) {
  auto* m = static_cast<Memory*>(context);
  std::size_t n = m->size - m->at < count ? m->size - m->at : count;
  for (std::size_t i = 0; i < n; ++i) out[i] = m->data[m->at + i];
  m->at += n;
  return Word(n);
}

bool AppendToString(void* context, const Byte* data, Word count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), count);
  return true;
}

std::string Stream(Menu m, Byte recordSize) {
  std::string out;
  RecordSink sink;
  sink.Flush = AppendToString;
  sink.Context = &out;
  WriteMenuStream(sink, m, recordSize);
  FlushSink(sink);
  return out;
}

Menu ReadFrom(const std::uint8_t* data, std::size_t size, Byte recordSize) {
  Memory mem{data, size, 0};
  RecordSource source;
  source.Fill = FillFromMemory;
  source.Context = &mem;
  return ReadMenuStream(source, recordSize, nullptr);
}

// Writes m, reads that back (which must succeed) and answers the result.
Menu Again(Menu m, Byte recordSize, std::string& written) {
  written = Stream(m, recordSize);
  Menu back = ReadFrom(reinterpret_cast<const std::uint8_t*>(written.data()), written.size(),
                       recordSize);
  if (MenuStatus() != 0 || back == nullptr) __builtin_trap();
  return back;
}

// What the writer made reads back cleanly, and from the second copy on the
// bytes stay the same. (The first copy may still change: odd but harmless
// data, such as window modes set again after the items, sizes the boxes
// differently than the writer's order does.)
void CheckRoundTrip(Menu m, Byte recordSize) {
  std::string first, second, third;
  Menu m2 = Again(m, recordSize, first);
  Menu m3 = Again(m2, recordSize, second);
  DisposeMenu(m2);
  third = Stream(m3, recordSize);
  DisposeMenu(m3);
  if (second != third) __builtin_trap();
}

std::string Folder() {
  static std::string folder;
  if (folder.empty()) {
    char tmpl[] = "/tmp/tdmsfuzzXXXXXX";
    if (access("/dev/shm", W_OK) == 0) {
      char shm[] = "/dev/shm/tdmsfuzzXXXXXX";
      if (mkdtemp(shm)) folder = shm;
    }
    if (folder.empty() && mkdtemp(tmpl)) folder = tmpl;
    if (folder.empty()) abort();
  }
  return folder;
}

void Start() {
  ResetEngine();
  DetectScreen();
}

void ReadEveryEntry(const std::string& lib) {
  LibraryDirectory dir;
  LongInt size;
  if (ReadLibraryDirectory(lib, dir, size) != 0) return;
  for (int i = 1; i <= LibEntryCount; ++i) {
    Menu m = ReadMenu(lib, EntryName(dir, i), nullptr);
    Byte status = MenuStatus();
    if (status == 0 && m == nullptr) __builtin_trap();  // no menu without a reason
    if (status == 0) CheckRoundTrip(m, LibRecordSize);
    DisposeMenu(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Start();

  for (Byte recordSize : {RecordSizeV2, RecordSizeV1}) {
    Menu m = ReadFrom(data, size, recordSize);
    Byte status = MenuStatus();
    if (status == 0 && m == nullptr) __builtin_trap();
    if (status == 0) CheckRoundTrip(m, recordSize);
    DisposeMenu(m);
  }

  const std::string lib = Folder() + "/F.LIB";
  const std::string packed = Folder() + "/F.$$$";
  if (FILE* f = std::fopen(lib.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  ReadEveryEntry(lib);
  unlink(packed.c_str());
  PackLibrary(lib, packed);
  if (MenuStatus() == 0) ReadEveryEntry(packed);

  if (HeapBlocksInUse() != 0 || DosOpenHandleCount() != 0) __builtin_trap();
  return 0;
}
