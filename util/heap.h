// Checked heap allocation: allocation failure is a result, never a stop.
//
// The heap has a byte budget (large by default). Every block is carved out
// of that budget first-fit, so the largest free block and the free total are
// real figures that shrink and fragment as blocks come and go; a test can
// make the budget small or make a chosen allocation fail. The bytes come
// from an arena of the heap's own, 8 bytes of bookkeeping in front of each
// block (aligned to 8); under AddressSanitizer each block is a C-heap block
// of its own, so the checker sees every block with its own bounds.
#pragma once

#include <cstdint>

#include "util/types.h"

namespace tdms {

// Budget of a fresh heap.
inline constexpr LongInt kDefaultHeapBudget = 64L * 1024 * 1024;

// Starts a fresh heap of `budget` bytes and clears the failure knob. Blocks
// still alive from before stay valid and can be freed as usual, but no
// longer count against the budget.
void InitHeap(LongInt budget = kDefaultHeapBudget);

// Allocates `size` bytes. True with p the block; false with p nil when the
// heap cannot satisfy the request (or the failure knob says so).
bool GetMemCheck(void*& p, Word size);

// Frees the `size` bytes at p and sets p to nil; a nil p is ignored. The size
// must be the one allocated; a mismatch or a pointer the heap never gave out
// is counted in HeapBadFrees() (and the block, if known, is still freed).
void FreeMemCheck(void*& p, Word size);

template <class T>
bool GetMemCheck(T*& p, Word size) {
  void* v = nullptr;
  bool ok = GetMemCheck(v, size);
  p = static_cast<T*>(v);
  return ok;
}

template <class T>
void FreeMemCheck(T*& p, Word size) {
  void* v = const_cast<void*>(static_cast<const void*>(p));
  FreeMemCheck(v, size);
  p = nullptr;
}

// Size of the largest free block, in bytes.
LongInt MaxAvail();
// All free bytes together.
LongInt MemAvail();

// Test knobs and figures.
// The n-th GetMemCheck from now fails (1 = the next one); 0 turns it off.
// The knob fires once.
void HeapFailAfter(LongInt n);
// Number of GetMemCheck calls since InitHeap.
LongInt HeapAllocCalls();
// Blocks and bytes currently allocated against this heap's budget.
LongInt HeapBlocksInUse();
LongInt HeapBytesInUse();
// Calls fn for every block allocated against this heap's budget (for a
// test that has to say what leaked).
void HeapForEachLive(void (*fn)(const void* p, Word size, void* data), void* data);
// Frees with a wrong size or an unknown pointer since InitHeap.
LongInt HeapBadFrees();
// Number of InitHeap calls so far: the figures above count from the last.
LongInt HeapStarts();
// Calls fn after every allocation that succeeded (alloc true) and before
// every free of a known block (alloc false): how a benchmark records the
// sequence a program makes, to replay it elsewhere. Nil turns it off.
using HeapTraceFn = void (*)(bool alloc, const void* p, Word size, void* data);
void HeapSetTrace(HeapTraceFn fn, void* data);

}  // namespace tdms
