#include "util/heap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Under AddressSanitizer every block is a C-heap block of its own, so that
// the checker sees each one with its own bounds; otherwise blocks come from
// an arena of our own (see Arena below).
#if defined(__SANITIZE_ADDRESS__)
#define TDMS_HEAP_ON_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define TDMS_HEAP_ON_MALLOC 1
#endif
#endif

#ifdef TDMS_HEAP_ON_MALLOC
#include <unordered_set>
#else
#include <sys/mman.h>
#endif

namespace tdms {
namespace {

// The budget is placed first fit over byte offsets. The free region that
// reaches the budget's end (the tail, from tailAt) is kept apart; the holes
// below it, never adjacent (merged), are in a treap ordered by offset, each
// node knowing the largest hole in its subtree. First fit is then the tail
// unless some hole is large enough (one compare), and one walk down the
// tree otherwise; reading a menu takes mostly from the tail.
struct Region {
  LongInt at;
  LongInt size;
  LongInt largest;  // largest size in this subtree
  std::uint32_t priority;
  int left;  // node index, -1 for none
  int right;
};

std::vector<Region> regions;
std::vector<int> spareRegions;
int root = -1;
LongInt tailAt = 0;
LongInt budgetBytes = 0;
std::uint32_t priorityState = 0;

Region& R(int t) { return regions[std::size_t(t)]; }

LongInt Largest(int t) { return t < 0 ? 0 : R(t).largest; }

void Pull(int t) {
  Region& n = R(t);
  n.largest = std::max({n.size, Largest(n.left), Largest(n.right)});
}

std::uint32_t NextPriority() {
  // xorshift32: a fixed sequence, so a heap's shape is the same every run.
  std::uint32_t x = priorityState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  priorityState = x;
  return x;
}

int NewRegion(LongInt at, LongInt size) {
  Region n{at, size, size, NextPriority(), -1, -1};
  if (!spareRegions.empty()) {
    int t = spareRegions.back();
    spareRegions.pop_back();
    R(t) = n;
    return t;
  }
  regions.push_back(n);
  return int(regions.size() - 1);
}

void ReleaseRegion(int t) { spareRegions.push_back(t); }

// l gets the regions below `at`, r the others.
void Split(int t, LongInt at, int& l, int& r) {
  if (t < 0) {
    l = r = -1;
    return;
  }
  if (R(t).at < at) {
    Split(R(t).right, at, R(t).right, r);
    l = t;
  } else {
    Split(R(t).left, at, l, R(t).left);
    r = t;
  }
  Pull(t);
}

// Every region of l lies below every region of r.
int Merge(int l, int r) {
  if (l < 0) return r;
  if (r < 0) return l;
  if (R(l).priority > R(r).priority) {
    R(l).right = Merge(R(l).right, r);
    Pull(l);
    return l;
  }
  R(r).left = Merge(l, R(r).left);
  Pull(r);
  return r;
}

// Puts node n into subtree t.
void Insert(int& t, int n) {
  if (t < 0) {
    t = n;
    return;
  }
  if (R(n).priority > R(t).priority) {
    Split(t, R(n).at, R(n).left, R(n).right);
    t = n;
  } else {
    Insert(R(n).at < R(t).at ? R(t).left : R(t).right, n);
  }
  Pull(t);
}

// The way down to a place in the tree, kept between calls to spare the
// allocations.
std::vector<int> path;

// path[i] has grown to `size`: raises the figures above it as far as they
// are smaller.
void Grew(std::size_t i, LongInt size) {
  for (std::size_t k = i + 1; k-- > 0;) {
    Region& n = R(path[k]);
    if (n.largest >= size) return;
    n.largest = size;
  }
}

// Cuts `size` bytes off the front of the lowest region of subtree t that
// holds them (the subtree must have one) and returns their offset. The cut
// region keeps its place in the order: its start moves up, but not past
// the region after it.
LongInt Carve(int& t, LongInt size) {
  Region& n = R(t);
  LongInt at;
  if (Largest(n.left) >= size) {
    at = Carve(n.left, size);
  } else if (n.size >= size) {
    at = n.at;
    if (n.size == size) {
      int gone = t;
      t = Merge(n.left, n.right);
      ReleaseRegion(gone);
      return at;
    }
    n.at += size;
    n.size -= size;
  } else {
    at = Carve(n.right, size);
  }
  Pull(t);
  return at;
}


// First fit; -1 when no free region is large enough. The pending run must
// be in the regions (FlushPending).
LongInt TakeRegion(LongInt size) {
  if (Largest(root) >= size) return Carve(root, size);
  if (budgetBytes - tailAt < size) return -1;
  LongInt at = tailAt;
  tailAt += size;
  return at;
}

void GiveRegion(LongInt at, LongInt size) {
  if (size == 0) return;
  if (at + size == tailAt) {
    tailAt = at;
    // The highest hole joins the tail when it ends where the tail now starts.
    if (root < 0) return;
    path.clear();
    int* link = &root;
    while (R(*link).right >= 0) {
      path.push_back(*link);
      link = &R(*link).right;
    }
    int last = *link;
    if (R(last).at + R(last).size != tailAt) return;
    tailAt = R(last).at;
    *link = R(last).left;
    ReleaseRegion(last);
    for (std::size_t k = path.size(); k-- > 0;) Pull(path[k]);
    return;
  }
  // One walk down finds the regions just below and just above.
  constexpr std::size_t kNone = ~std::size_t(0);
  std::size_t prev = kNone;
  std::size_t next = kNone;
  path.clear();
  for (int t = root; t >= 0;) {
    path.push_back(t);
    if (R(t).at < at) {
      prev = path.size() - 1;
      t = R(t).right;
    } else {
      next = path.size() - 1;
      t = R(t).left;
    }
  }
  const bool joinPrev = prev != kNone && R(path[prev]).at + R(path[prev]).size == at;
  const bool joinNext = next != kNone && R(path[next]).at == at + size;
  if (joinPrev && joinNext) {
    // The region below swallows this one and the one above.
    int gone = path[next];
    R(path[prev]).size += size + R(gone).size;
    // When the lower region lies under the upper one, it ends the path; the
    // nodes between must be right before the upper one is taken out, since
    // the merge below need not visit them all.
    if (prev > next)
      for (std::size_t k = prev + 1; k-- > next + 1;) Pull(path[k]);
    int* link = &root;
    if (next > 0) {
      Region& parent = R(path[next - 1]);
      link = parent.left == gone ? &parent.left : &parent.right;
    }
    *link = Merge(R(gone).left, R(gone).right);
    ReleaseRegion(gone);
    for (std::size_t k = next; k-- > 0;) Pull(path[k]);
  } else if (joinPrev) {
    Region& n = R(path[prev]);
    n.size += size;
    Grew(prev, n.size);
  } else if (joinNext) {
    // Its start moves down, but not past the region below: the order holds.
    Region& n = R(path[next]);
    n.at = at;
    n.size += size;
    Grew(next, n.size);
  } else {
    int n = NewRegion(at, size);
    Insert(root, n);
  }
}


// A menu is disposed of mostly in runs of neighbouring blocks, in address
// order or against it, a few runs at a time (an item's strings, its record,
// the box around it): a freed block that borders a pending run joins it at
// once, and the runs go into the regions when a block is freed away from
// all of them (one run then) or when anything needs the regions (a
// placement, the largest free block, a restart).
constexpr int kPendingRuns = 4;
struct Run {
  LongInt at;
  LongInt size;
};
Run pending[kPendingRuns];
int pendingRuns = 0;

void FlushPending() {
  for (int i = 0; i < pendingRuns; ++i) GiveRegion(pending[i].at, pending[i].size);
  pendingRuns = 0;
}

// Run i has grown; a run it now borders joins it.
void JoinPending(int i) {
  Run& r = pending[i];
  for (int j = 0; j < pendingRuns; ++j) {
    if (j == i) continue;
    Run& o = pending[j];
    if (o.at == r.at + r.size || o.at + o.size == r.at) {
      r.at = std::min(r.at, o.at);
      r.size += o.size;
      pending[j] = pending[--pendingRuns];
      return;  // a run touches at most one other on each side, and
               // only the side that grew can have met one
    }
  }
}

void GiveLater(LongInt at, LongInt size) {
  if (size == 0) return;
  for (int i = 0; i < pendingRuns; ++i) {
    Run& r = pending[i];
    if (at == r.at + r.size) {
      r.size += size;
      JoinPending(i);
      return;
    }
    if (at + size == r.at) {
      r.at = at;
      r.size += size;
      JoinPending(i);
      return;
    }
  }
  if (pendingRuns == kPendingRuns) {
    GiveRegion(pending[0].at, pending[0].size);
    pending[0] = pending[--pendingRuns];
  }
  pending[pendingRuns++] = Run{at, size};
}

// ---- The blocks ----

// In front of every block: where it lies in the budget and its size, so that
// a free needs no look-up table. A block of an earlier heap (before the last
// InitHeap) is alive but off the budget.
struct Header {
  std::uint32_t at;
  Word size;
  std::uint8_t onBudget;
  std::uint8_t unused;
};
static_assert(sizeof(Header) == 8);

#ifdef TDMS_HEAP_ON_MALLOC

std::unordered_set<const Header*> liveBlocks;

Header* NewBlock(Word size) {
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (h != nullptr) liveBlocks.insert(h);
  return h;
}

void DropBlock(Header* h) {
  liveBlocks.erase(h);
  std::free(h);
}

Header* FindBlock(const void* p) {
  auto* h = reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(p) - sizeof(Header));
  return liveBlocks.count(h) != 0 ? h : nullptr;
}

template <class F>
void ForEachBlock(F fn) {
  for (const Header* h : liveBlocks) fn(const_cast<Header*>(h));
}

#else

// Blocks live in slots of a reserved range of address space, a slot being
// the header and the block rounded up to 16 bytes. A freed slot goes on a
// list of its own slot size and is the first taken for that size; new slots
// are cut from the top. One bit per 16 bytes marks where a live slot starts,
// so a pointer the heap never gave out is told from one it did exactly, at
// a cost of a bit per 16 bytes.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kSlotSizes = (sizeof(Header) + 0xFFFF + kGrain - 1) / kGrain + 1;
constexpr std::size_t kCommitStep = std::size_t(1) << 20;

struct Arena {
  std::byte* base = nullptr;
  std::size_t reserved = 0;
  std::size_t committed = 0;
  std::size_t top = 0;
  std::vector<std::uint64_t> liveBits;
  std::size_t liveSlots = 0;
  std::array<void*, kSlotSizes> freeSlots{};
  // Which lists of freeSlots hold a slot: emptied again at a glance.
  std::array<std::uint64_t, (kSlotSizes + 63) / 64> listsInUse{};
};
Arena arena;

std::size_t Grains(Word size) { return (sizeof(Header) + size + kGrain - 1) / kGrain; }

bool Reserve() {
  // Address space only: pages are made usable as the top reaches them.
  for (std::size_t n = std::size_t(1) << 36; n >= kCommitStep; n /= 2) {
    void* m = mmap(nullptr, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m != MAP_FAILED) {
      arena.base = static_cast<std::byte*>(m);
      arena.reserved = n;
      return true;
    }
  }
  return false;
}

void* NewSlot(std::size_t grains) {
  void*& head = arena.freeSlots[grains];
  if (head != nullptr) {
    void* s = head;
    head = *static_cast<void**>(s);
    return s;
  }
  const std::size_t bytes = grains * kGrain;
  if (arena.top + bytes > arena.committed) {
    if (arena.base == nullptr && !Reserve()) return nullptr;
    std::size_t want = (arena.top + bytes + kCommitStep - 1) / kCommitStep * kCommitStep;
    want = std::min(want, arena.reserved);
    if (arena.top + bytes > want) return nullptr;
    if (mprotect(arena.base + arena.committed, want - arena.committed, PROT_READ | PROT_WRITE) != 0)
      return nullptr;
    arena.committed = want;
    arena.liveBits.resize((want / kGrain + 63) / 64);
  }
  void* s = arena.base + arena.top;
  arena.top += bytes;
  return s;
}

std::size_t GrainOf(const Header* h) {
  return std::size_t(reinterpret_cast<const std::byte*>(h) - arena.base) / kGrain;
}

Header* NewBlock(Word size) {
  auto* h = static_cast<Header*>(NewSlot(Grains(size)));
  if (h != nullptr) {
    std::size_t g = GrainOf(h);
    arena.liveBits[g / 64] |= std::uint64_t(1) << (g % 64);
    ++arena.liveSlots;
  }
  return h;
}

void DropBlock(Header* h) {
  std::size_t g = GrainOf(h);
  arena.liveBits[g / 64] &= ~(std::uint64_t(1) << (g % 64));
  if (--arena.liveSlots == 0) {
    // Nothing alive: the arena starts again from its base, so the next
    // blocks lie in address order as the first ones did.
    arena.top = 0;
    for (std::size_t w = 0; w < arena.listsInUse.size(); ++w)
      for (std::uint64_t bits = arena.listsInUse[w]; bits != 0; bits &= bits - 1)
        arena.freeSlots[w * 64 + std::size_t(std::countr_zero(bits))] = nullptr;
    arena.listsInUse.fill(0);
    return;
  }
  const std::size_t grains = Grains(h->size);
  if (reinterpret_cast<std::byte*>(h) + grains * kGrain == arena.base + arena.top) {
    arena.top -= grains * kGrain;  // the topmost slot goes back to the top
    return;
  }
  void*& head = arena.freeSlots[grains];
  *reinterpret_cast<void**>(h) = head;
  head = h;
  arena.listsInUse[grains / 64] |= std::uint64_t(1) << (grains % 64);
}

Header* FindBlock(const void* p) {
  std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(arena.base) + sizeof(Header);
  if (arena.base == nullptr || a < lo || a - lo >= arena.top || (a - lo) % kGrain != 0) return nullptr;
  std::size_t g = (a - lo) / kGrain;
  if ((arena.liveBits[g / 64] >> (g % 64) & 1) == 0) return nullptr;
  return reinterpret_cast<Header*>(a - sizeof(Header));
}

template <class F>
void ForEachBlock(F fn) {
  for (std::size_t w = 0; w < arena.liveBits.size(); ++w)
    for (std::uint64_t bits = arena.liveBits[w]; bits != 0; bits &= bits - 1) {
      std::size_t g = w * 64 + std::size_t(std::countr_zero(bits));
      fn(reinterpret_cast<Header*>(arena.base + g * kGrain));
    }
}

#endif

LongInt bytesInUse = 0;
LongInt blocksInUse = 0;
LongInt allocCalls = 0;
LongInt failCountdown = 0;
LongInt badFrees = 0;
LongInt heapStarts = 0;
bool started = false;
HeapTraceFn traceFn = nullptr;
void* traceData = nullptr;

void StartIfNeeded() {
  if (!started) InitHeap(kDefaultHeapBudget);
}

}  // namespace

void InitHeap(LongInt budget) {
  started = true;
  ++heapStarts;
  ForEachBlock([](Header* h) { h->onBudget = 0; });  // alive, but off the budget
  pendingRuns = 0;
  regions.clear();
  spareRegions.clear();
  root = -1;
  tailAt = 0;
  priorityState = 0x9E3779B9u;
  budgetBytes = budget < 0 ? 0 : budget;
  bytesInUse = 0;
  blocksInUse = 0;
  allocCalls = 0;
  failCountdown = 0;
  badFrees = 0;
}

bool GetMemCheck(void*& p, Word size) {
  StartIfNeeded();
  p = nullptr;
  ++allocCalls;
  if (failCountdown > 0 && --failCountdown == 0) return false;
  // Zero-size blocks take no budget but still get an address of their own.
  FlushPending();
  LongInt at = size == 0 ? 0 : TakeRegion(size);
  if (at < 0) return false;
  Header* h = NewBlock(size);
  if (h == nullptr) {
    GiveRegion(at, size);
    return false;
  }
  *h = Header{std::uint32_t(at), size, 1, 0};
  bytesInUse += size;
  ++blocksInUse;
  p = h + 1;
  if (traceFn != nullptr) traceFn(true, p, size, traceData);
  return true;
}

void FreeMemCheck(void*& p, Word size) {
  if (p == nullptr) return;
  StartIfNeeded();
  Header* h = FindBlock(p);
  if (h == nullptr) {
    // Not ours: freeing it would corrupt the heap; count it and let go.
    ++badFrees;
    p = nullptr;
    return;
  }
  if (traceFn != nullptr) traceFn(false, p, h->size, traceData);
  if (h->size != size) ++badFrees;
  if (h->onBudget != 0) {
    GiveLater(LongInt(h->at), h->size);
    bytesInUse -= h->size;
    --blocksInUse;
  }
  DropBlock(h);
  p = nullptr;
}

LongInt MaxAvail() {
  StartIfNeeded();
  FlushPending();
  return std::max(Largest(root), budgetBytes - tailAt);
}

LongInt MemAvail() {
  StartIfNeeded();
  return budgetBytes - bytesInUse;
}

void HeapFailAfter(LongInt n) {
  StartIfNeeded();
  failCountdown = n < 0 ? 0 : n;
}

LongInt HeapAllocCalls() { return allocCalls; }
LongInt HeapBlocksInUse() { return blocksInUse; }
LongInt HeapBytesInUse() { return bytesInUse; }
void HeapForEachLive(void (*fn)(const void* p, Word size, void* data), void* data) {
  ForEachBlock([&](Header* h) {
    if (h->onBudget != 0) fn(h + 1, h->size, data);
  });
}

LongInt HeapBadFrees() { return badFrees; }
LongInt HeapStarts() { return heapStarts; }
void HeapSetTrace(HeapTraceFn fn, void* data) {
  traceFn = fn;
  traceData = data;
}

}  // namespace tdms
