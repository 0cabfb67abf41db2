// The checked heap against the C heap under it: the allocations and frees of
// reading a 50,000-item menu (fan-out 20, the shape bench/make_big_menu.py
// writes) from its record stream and disposing of it, recorded once through
// the heap's trace and replayed against malloc/free and against the heap.
// Time per operation (an allocation or a free) is what compares.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/library_format.h"
#include "engine/menu_model.h"
#include "screen/screen_state.h"
#include "util/heap.h"

namespace tdms {
namespace {

const FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
const MenuColors kColors = {0x0E, 0x2E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78};
constexpr int kItems = 50000;
constexpr int kFanout = 20;

// Items numbered level by level, as the generator does; children[k] are the
// items of the box under item k (0 is the bar).
struct Tree {
  std::vector<std::vector<int>> children;
};

Tree MakeTree() {
  Tree t;
  t.children.resize(kItems + 1);
  int made = 0;
  std::vector<int> level{0};
  while (made < kItems && !level.empty()) {
    std::vector<int> next;
    for (int box : level)
      for (int i = 0; i < kFanout && made < kItems; ++i) {
        t.children[std::size_t(box)].push_back(++made);
        next.push_back(made);
      }
    level = next;
  }
  return t;
}

void BuildBox(const Tree& t, int box, int depth) {
  const auto& items = t.children[std::size_t(box)];
  for (std::size_t i = 0; i < items.size(); ++i) {
    int k = items[i];
    std::string name = box == 0 ? std::to_string(k % 1000) : " Item " + std::to_string(k) + " ";
    MenuItem(name, Byte(box == 0 ? i * 4 + 1 : i + 1), 2, k, "Help for item " + std::to_string(k));
    if (!t.children[std::size_t(k)].empty()) {
      SubMenu(Byte(2 + 4 * depth), 2, 25, Vertical, kDouble, kColors, " Box ");
      BuildBox(t, k, depth + 1);
      PopSublevel();
    }
  }
}

// One operation: an allocation of `size` bytes into slot `id`, or the free
// of the block in slot `id`.
struct Op {
  std::uint32_t id;
  Word size;
  bool free;
};

struct Recording {
  std::vector<Op> ops;
  std::unordered_map<const void*, std::uint32_t> live;
  std::uint32_t slots = 0;
};

void Record(bool alloc, const void* p, Word size, void* data) {
  auto* r = static_cast<Recording*>(data);
  if (alloc) {
    r->live[p] = r->slots;
    r->ops.push_back({r->slots++, size, false});
  } else {
    auto it = r->live.find(p);
    if (it == r->live.end()) return;
    r->ops.push_back({it->second, size, true});
    r->live.erase(it);
  }
}

struct Replay {
  std::vector<Op> ops;
  std::uint32_t slots = 0;
  std::size_t allocs = 0;
  Replay() {
    InitHeap();
    InitMenuEngine();
    ScreenWidth = 80;
    ScreenHeight = 25;
    Tree t = MakeTree();
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(1, 1, 25, Horizontal, kDouble, kColors, "");
    BuildBox(t, 0, 0);
    PopSublevel();
    ResetMenu(m);
    if (MenuStatus() != 0) std::abort();
    std::string bytes;
    RecordSink sink;
    sink.Flush = [](void* c, const Byte* d, Word n) {
      static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
      return true;
    };
    sink.Context = &bytes;
    WriteMenuStream(sink, m, RecordSizeV2);
    FlushSink(sink);
    DisposeMenu(m);

    struct Memory {
      const std::string* bytes;
      std::size_t at = 0;
    } mem{&bytes};
    RecordSource source;
    source.Fill = [](void* c, Byte* d, Word n) {
      auto* mm = static_cast<Memory*>(c);
      std::size_t k = std::min<std::size_t>(n, mm->bytes->size() - mm->at);
      mm->bytes->copy(reinterpret_cast<char*>(d), k, mm->at);
      mm->at += k;
      return Word(k);
    };
    source.Context = &mem;
    Recording rec;
    HeapSetTrace(Record, &rec);
    Menu back = ReadMenuStream(source, RecordSizeV2, nullptr);
    if (MenuStatus() != 0) std::abort();
    DisposeMenu(back);
    HeapSetTrace(nullptr, nullptr);
    ops = std::move(rec.ops);
    slots = rec.slots;
    for (const Op& op : ops) allocs += !op.free;
  }
};

const Replay& R() {
  static Replay replay;
  return replay;
}

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * std::int64_t(R().ops.size()));
  state.counters["allocations"] = double(R().allocs);
  state.counters["operations"] = double(R().ops.size());
  // Seconds per operation (printed with its unit).
  state.counters["per_op"] = benchmark::Counter(double(state.iterations()) * double(R().ops.size()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReplayGlibc(benchmark::State& state) {
  const Replay& r = R();
  std::vector<void*> slot(r.slots);
  for (auto _ : state) {
    for (const Op& op : r.ops) {
      if (!op.free) {
        slot[op.id] = std::malloc(op.size == 0 ? 1 : op.size);
        benchmark::DoNotOptimize(slot[op.id]);
      } else {
        std::free(slot[op.id]);
      }
    }
  }
  Report(state);
}
BENCHMARK(BM_ReplayGlibc)->Unit(benchmark::kMillisecond);

void BM_ReplayHeap(benchmark::State& state) {
  const Replay& r = R();
  std::vector<void*> slot(r.slots);
  for (auto _ : state) {
    for (const Op& op : r.ops) {
      if (!op.free) {
        GetMemCheck(slot[op.id], op.size);
        benchmark::DoNotOptimize(slot[op.id]);
      } else {
        FreeMemCheck(slot[op.id], op.size);
      }
    }
  }
  if (HeapBadFrees() != 0 || HeapBlocksInUse() != 0) state.SkipWithError("the replay went wrong");
  Report(state);
}
BENCHMARK(BM_ReplayHeap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tdms

BENCHMARK_MAIN();
