// Menu library speed: writing, reading and packing a full library of ten
// menus with large trees (about 1800 items each), on files and, for the
// record stream alone, in memory. Bytes per second count library bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/library_format.h"
#include "engine/library_hold.h"
#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "engine/replace_file.h"
#include "engine/reset.h"
#include "platform/dos_files.h"
#include "screen/screen_state.h"
#include "util/heap.h"

namespace tdms {
namespace {

const FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
const MenuColors kColors = {0x0E, 0x2E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78};
constexpr int kMenus = 10;

// A bar of 8 pull-downs of 20 items, each item with a submenu of 10.
Menu BuildLargeMenu(int seed) {
  // The calls that follow name no menu, so they build on the one just opened here. SubMenu goes
  // one level down and PopSublevel one level up, and the three of each have to pair, or later
  // items would land in the wrong box.
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(1, 1, 25, Horizontal, kDouble, kColors, "");
  // Keys count up from seed * 100000. One menu uses 8 + 160 + 1600 = 1768 of them, so seed 0 takes
  // 1 to 1768, seed 1 starts at 100001, and no two menus share a key.
  LongInt key = seed * 100000;
  for (int a = 0; a < 8; ++a) {
    MenuItem(" Pull-down " + std::to_string(a) + " ", Byte(2 + a * 9), 2, ++key, "Top level");
    SubMenu(Byte(2 + a * 9), 3, 25, Vertical, kDouble, kColors, " Title ");
    for (int b = 0; b < 20; ++b) {
      MenuItem(" Command number " + std::to_string(b) + " ", Byte(b + 1), 2, ++key,
               "Help text that explains what this command does");
      // The row cycles through 3 to 12 as b runs, which keeps a box of ten items within the 25
      // screen rows even for the last commands.
      SubMenu(30, Byte(3 + b % 10), 25, Vertical, kDouble, kColors, "");
      for (int c = 0; c < 10; ++c)
        MenuItem(" Option " + std::to_string(c) + " ", Byte(c + 1), 2, ++key, "Choose this option");
      PopSublevel();
    }
    PopSublevel();
  }
  PopSublevel();
  ResetMenu(m);
  return m;
}

struct Setup {
  std::string folder;
  Menu menus[kMenus];
  Setup() {
    ResetEngine();
    DetectScreen();
    char tmpl[] = "/tmp/libbenchXXXXXX";
    if (!mkdtemp(tmpl)) abort();
    folder = tmpl;
    for (int i = 0; i < kMenus; ++i) menus[i] = BuildLargeMenu(i);
    if (MenuStatus() != 0) abort();
  }
  ~Setup() {
    for (Menu m : menus) DisposeMenu(m);
    std::filesystem::remove_all(folder);
  }
  std::string Path(const char* name) const { return folder + "/" + name; }
};

// Builds the setup on the first call and hands out the same one afterwards, so the menus are built
// once per run.
Setup& S() {
  static Setup setup;
  return setup;
}

// A file that can't be sized counts as 0 bytes instead of throwing.
std::int64_t FileSize(const std::string& path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : std::int64_t(n);
}

// Deletes the library first, so that every call writes ten new entries. Without that, a repeated
// call would write the same names again and leave obsolete copies behind, as BM_PackLibrary does
// on purpose.
void WriteFull(const std::string& lib) {
  std::remove(lib.c_str());
  for (int i = 0; i < kMenus; ++i) WriteMenu(S().menus[i], lib, "MENU" + std::to_string(i));
}

void BM_WriteLibrary(benchmark::State& state) {
  const std::string lib = S().Path("W.LIB");
  for (auto _ : state) {
    WriteFull(lib);
    if (MenuStatus() != 0) state.SkipWithError("write failed");
  }
  // Each pass writes the same menus to a fresh file, so the size of the last file stands for all
  // of them.
  state.SetBytesProcessed(state.iterations() * FileSize(lib));
  state.counters["library_bytes"] = double(FileSize(lib));
}
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);

void BM_ReadLibrary(benchmark::State& state) {
  const std::string lib = S().Path("R.LIB");
  WriteFull(lib);
  if (MenuStatus() != 0) state.SkipWithError("setup failed");
  for (auto _ : state) {
    for (int i = 0; i < kMenus; ++i) {
      Menu m = ReadMenu(lib, "MENU" + std::to_string(i), nullptr);
      if (MenuStatus() != 0) state.SkipWithError("read failed");
      // Disposal is inside the timed loop. It keeps memory use level, as each menu is freed before
      // the next is read.
      DisposeMenu(m);
    }
  }
  state.SetBytesProcessed(state.iterations() * FileSize(lib));
}
BENCHMARK(BM_ReadLibrary)->Unit(benchmark::kMillisecond);

// Five menus written twice: five obsolete copies to drop.
void BM_PackLibrary(benchmark::State& state) {
  const std::string lib = S().Path("P.LIB");
  const std::string out = S().Path("P.$$$");
  std::remove(lib.c_str());
  for (int i = 0; i < kMenus; ++i) WriteMenu(S().menus[i % 5], lib, "MENU" + std::to_string(i % 5));
  if (MenuStatus() != 0) state.SkipWithError("setup failed");
  for (auto _ : state) {
    // Clears the last pass's output, so each pack starts without an existing target.
    std::remove(out.c_str());
    PackLibrary(lib, out);
    if (MenuStatus() != 0) state.SkipWithError("pack failed");
  }
  // The rate counts the input library, obsolete copies included; packed_bytes reports the size of
  // the output.
  state.SetBytesProcessed(state.iterations() * FileSize(lib));
  state.counters["packed_bytes"] = double(FileSize(out));
}
BENCHMARK(BM_PackLibrary)->Unit(benchmark::kMillisecond);

// The cost of keeping a library safe, beside the same work without it:
// argument 0 turns the flushes and locks off (as before they existed),
// 1 is what the programs do. One write of a large menu into a library
// of four, as the maker's Write lib does it, and a pack with its
// replacement, as Pack lib and menulib pack do.
void Unsafe(bool unsafe) {
  DosFaults.noFlush = unsafe;
  DosFaults.noLock = unsafe;
}

void BM_WriteOneMenuSafely(benchmark::State& state) {
  const std::string lib = S().Path("ONE.LIB");
  std::remove(lib.c_str());
  for (int i = 0; i < 4; ++i) WriteMenu(S().menus[i], lib, "MENU" + std::to_string(i));
  if (MenuStatus() != 0) state.SkipWithError("setup failed");
  const std::string base = S().Path("ONE.BASE");
  std::filesystem::copy_file(lib, base, std::filesystem::copy_options::overwrite_existing);
  Unsafe(state.range(0) == 0);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(base, lib, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    WriteMenu(S().menus[4], lib, "MENU0");
    if (MenuStatus() != 0) state.SkipWithError("write failed");
  }
  Unsafe(false);
}
BENCHMARK(BM_WriteOneMenuSafely)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PackAndReplaceSafely(benchmark::State& state) {
  const std::string lib = S().Path("PR.LIB");
  std::remove(lib.c_str());
  for (int i = 0; i < kMenus; ++i) WriteMenu(S().menus[i % 5], lib, "MENU" + std::to_string(i % 5));
  if (MenuStatus() != 0) state.SkipWithError("setup failed");
  const std::string base = S().Path("PR.BASE");
  std::filesystem::copy_file(lib, base, std::filesystem::copy_options::overwrite_existing);
  Unsafe(state.range(0) == 0);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(base, lib, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    LibraryHold hold(lib, true);
    PackLibrary(lib, TemporaryName(lib));
    if (MenuStatus() != 0) state.SkipWithError("pack failed");
    ReplaceWithNew(lib);
  }
  Unsafe(false);
}
BENCHMARK(BM_PackAndReplaceSafely)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The record stream alone, without files.
bool Discard(void* context, const Byte*, Word count) {
  *static_cast<std::int64_t*>(context) += count;
  return true;
}

void BM_EncodeStream(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    RecordSink sink;
    sink.Flush = Discard;
    sink.Context = &bytes;
    WriteMenuStream(sink, S().menus[0], RecordSizeV2);
    // Passes on what the sink still holds, so that the tail of the stream is counted too.
    FlushSink(sink);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeStream)->Unit(benchmark::kMicrosecond);

// An encoded stream held in memory and the position of the next byte to hand out.
struct Memory {
  std::string bytes;
  std::size_t at = 0;
};

bool Append(void* context, const Byte* data, Word count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), count);
  return true;
}

Word Fill(void* context, Byte* data, Word count) {
  auto* m = static_cast<Memory*>(context);
  // Gives out at most what is left: with 1000 bytes, at = 900 and count = 512 it returns 100, and
  // the next call returns 0 for the end.
  std::size_t n = std::min<std::size_t>(count, m->bytes.size() - m->at);
  m->bytes.copy(reinterpret_cast<char*>(data), n, m->at);
  m->at += n;
  return Word(n);
}

void BM_DecodeStream(benchmark::State& state) {
  Memory mem;
  RecordSink sink;
  sink.Flush = Append;
  sink.Context = &mem.bytes;
  WriteMenuStream(sink, S().menus[0], RecordSizeV2);
  FlushSink(sink);
  for (auto _ : state) {
    // The stream is encoded once, before the timing starts; each pass only rewinds it and decodes
    // it with a new source.
    mem.at = 0;
    RecordSource source;
    source.Fill = Fill;
    source.Context = &mem;
    Menu m = ReadMenuStream(source, RecordSizeV2, nullptr);
    if (MenuStatus() != 0) state.SkipWithError("decode failed");
    DisposeMenu(m);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(mem.bytes.size()));
}
BENCHMARK(BM_DecodeStream)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tdms

BENCHMARK_MAIN();
