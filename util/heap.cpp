#include "util/heap.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <unordered_map>

namespace tdms {
namespace {

struct Block {
  LongInt offset;  // place in the budget; -1 for a block of an earlier heap
  Word size;
};

// Free regions of the budget, keyed by offset, never adjacent (merged).
std::map<LongInt, LongInt> freeList;
// Live blocks by address.
std::unordered_map<void*, Block> blocks;
LongInt budgetBytes = 0;
LongInt bytesInUse = 0;
LongInt blocksInUse = 0;
LongInt allocCalls = 0;
LongInt failCountdown = 0;
LongInt badFrees = 0;
bool started = false;

void StartIfNeeded() {
  if (!started) InitHeap(kDefaultHeapBudget);
}

// First fit; -1 when no free region is large enough.
LongInt TakeRegion(LongInt size) {
  for (auto it = freeList.begin(); it != freeList.end(); ++it) {
    if (it->second < size) continue;
    LongInt at = it->first;
    LongInt rest = it->second - size;
    freeList.erase(it);
    if (rest > 0) freeList.emplace(at + size, rest);
    return at;
  }
  return -1;
}

void GiveRegion(LongInt at, LongInt size) {
  if (size == 0) return;
  auto next = freeList.lower_bound(at);
  if (next != freeList.end() && at + size == next->first) {
    size += next->second;
    next = freeList.erase(next);
  }
  if (next != freeList.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == at) {
      prev->second += size;
      return;
    }
  }
  freeList.emplace(at, size);
}

}  // namespace

void InitHeap(LongInt budget) {
  started = true;
  for (auto& [ptr, b] : blocks) b.offset = -1;  // alive, but off the budget
  freeList.clear();
  budgetBytes = budget < 0 ? 0 : budget;
  if (budgetBytes > 0) freeList.emplace(0, budgetBytes);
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
  blocks[mem] = Block{at, size};
  bytesInUse += size;
  ++blocksInUse;
  p = mem;
  return true;
}

void FreeMemCheck(void*& p, Word size) {
  if (p == nullptr) return;
  StartIfNeeded();
  auto it = blocks.find(p);
  if (it == blocks.end()) {
    // Not ours: freeing it would corrupt the C heap; count it and let go.
    ++badFrees;
    p = nullptr;
    return;
  }
  Block b = it->second;
  if (b.size != size) ++badFrees;
  if (b.offset >= 0) {
    GiveRegion(b.offset, b.size);
    bytesInUse -= b.size;
    --blocksInUse;
  }
  blocks.erase(it);
  std::free(p);
  p = nullptr;
}

LongInt MaxAvail() {
  StartIfNeeded();
  LongInt best = 0;
  for (const auto& [at, size] : freeList)
    if (size > best) best = size;
  return best;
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
LongInt HeapBadFrees() { return badFrees; }

}  // namespace tdms
