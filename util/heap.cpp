#include "util/heap.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tdms {
namespace {

struct Block {
  LongInt offset;  // place in the budget; -1 for a block of an earlier heap
  Word size;
};

// Free regions of the budget, never adjacent (merged), in a treap ordered by
// offset. Each node also knows the largest region in its subtree, so first fit
// is one walk down the tree and the largest free block is the root's figure.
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
std::uint32_t priorityState = 0;

// Live blocks by address: an open-addressed table with linear probing, so a
// look-up is mostly one cache line rather than a walk through list nodes.
struct BlockSlot {
  void* ptr;  // nil for an empty slot
  Block block;
};

std::vector<BlockSlot> blockSlots;  // size a power of two, or empty
std::size_t blockCount = 0;
int slotShift = 64;  // 64 - log2 of the table size
LongInt budgetBytes = 0;
LongInt bytesInUse = 0;
LongInt blocksInUse = 0;
LongInt allocCalls = 0;
LongInt failCountdown = 0;
LongInt badFrees = 0;
LongInt heapStarts = 0;
bool started = false;
HeapTraceFn traceFn = nullptr;
void* traceData = nullptr;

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

std::size_t SlotMask() { return blockSlots.size() - 1; }

std::size_t HomeSlot(const void* ptr) {
  // C-heap addresses share their low bits; a multiplicative hash spreads
  // them over the table.
  std::uint64_t x = std::uint64_t(reinterpret_cast<std::uintptr_t>(ptr));
  return std::size_t((x * 0x9E3779B97F4A7C15ull) >> slotShift);
}

// Slot holding ptr, or blockSlots.size() when it is not there.
std::size_t FindBlock(const void* ptr) {
  if (blockSlots.empty()) return 0;
  for (std::size_t i = HomeSlot(ptr);; i = (i + 1) & SlotMask()) {
    if (blockSlots[i].ptr == ptr) return i;
    if (blockSlots[i].ptr == nullptr) return blockSlots.size();
  }
}

void PlaceBlock(void* ptr, Block b) {
  std::size_t i = HomeSlot(ptr);
  while (blockSlots[i].ptr != nullptr) i = (i + 1) & SlotMask();
  blockSlots[i] = BlockSlot{ptr, b};
}

void AddBlock(void* ptr, Block b) {
  // Kept at most half full, so probe runs stay short.
  if (2 * (blockCount + 1) > blockSlots.size()) {
    std::vector<BlockSlot> old;
    old.swap(blockSlots);
    blockSlots.assign(old.empty() ? 64 : 2 * old.size(), BlockSlot{nullptr, Block{0, 0}});
    slotShift = 64 - std::countr_zero(blockSlots.size());
    for (const BlockSlot& s : old)
      if (s.ptr != nullptr) PlaceBlock(s.ptr, s.block);
  }
  PlaceBlock(ptr, b);
  ++blockCount;
}

// Empties slot i and moves later members of its probe run back, so that
// every remaining block is still reachable from its home slot.
void RemoveBlockAt(std::size_t i) {
  const std::size_t mask = SlotMask();
  std::size_t hole = i;
  for (std::size_t j = (i + 1) & mask; blockSlots[j].ptr != nullptr; j = (j + 1) & mask) {
    std::size_t home = HomeSlot(blockSlots[j].ptr);
    // j may fill the hole unless its home lies cyclically in (hole, j].
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      blockSlots[hole] = blockSlots[j];
      hole = j;
    }
  }
  blockSlots[hole].ptr = nullptr;
  --blockCount;
}

void StartIfNeeded() {
  if (!started) InitHeap(kDefaultHeapBudget);
}

// First fit; -1 when no free region is large enough.
LongInt TakeRegion(LongInt size) {
  if (Largest(root) < size) return -1;
  return Carve(root, size);
}

void GiveRegion(LongInt at, LongInt size) {
  if (size == 0) return;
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

}  // namespace

void InitHeap(LongInt budget) {
  started = true;
  ++heapStarts;
  for (BlockSlot& s : blockSlots)
    if (s.ptr != nullptr) s.block.offset = -1;  // alive, but off the budget
  regions.clear();
  spareRegions.clear();
  root = -1;
  priorityState = 0x9E3779B9u;
  budgetBytes = budget < 0 ? 0 : budget;
  if (budgetBytes > 0) root = NewRegion(0, budgetBytes);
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
  LongInt at = size == 0 ? 0 : TakeRegion(size);
  if (at < 0) return false;
  // Zero-size blocks take no budget but still get an address of their own.
  void* mem = std::malloc(size == 0 ? 1 : size);
  if (mem == nullptr) {
    GiveRegion(at, size);
    return false;
  }
  AddBlock(mem, Block{at, size});
  bytesInUse += size;
  ++blocksInUse;
  p = mem;
  if (traceFn != nullptr) traceFn(true, mem, size, traceData);
  return true;
}

void FreeMemCheck(void*& p, Word size) {
  if (p == nullptr) return;
  StartIfNeeded();
  std::size_t slot = FindBlock(p);
  if (slot == blockSlots.size()) {
    // Not ours: freeing it would corrupt the C heap; count it and let go.
    ++badFrees;
    p = nullptr;
    return;
  }
  Block b = blockSlots[slot].block;
  if (traceFn != nullptr) traceFn(false, p, b.size, traceData);
  if (b.size != size) ++badFrees;
  if (b.offset >= 0) {
    GiveRegion(b.offset, b.size);
    bytesInUse -= b.size;
    --blocksInUse;
  }
  RemoveBlockAt(slot);
  std::free(p);
  p = nullptr;
}

LongInt MaxAvail() {
  StartIfNeeded();
  return Largest(root);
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
  for (const BlockSlot& s : blockSlots)
    if (s.ptr != nullptr && s.block.offset >= 0) fn(s.ptr, Word(s.block.size), data);
}

LongInt HeapBadFrees() { return badFrees; }
LongInt HeapStarts() { return heapStarts; }
void HeapSetTrace(HeapTraceFn fn, void* data) {
  traceFn = fn;
  traceData = data;
}

}  // namespace tdms
