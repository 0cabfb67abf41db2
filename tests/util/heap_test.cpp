/*
 * Checks a heap that hands out blocks from a fixed budget, first with small cases whose figures
 * can be worked out by hand, then with a long random run. The random run performs each step on the
 * heap and on a simple first-fit model and compares the figures of both. Budget, counters and the
 * failure knob are shared by all callers, and InitHeap starts them afresh, so tests call it before
 * they allocate. Blocks handed out before such a restart can still be freed, but no longer affect
 * the figures.
 */
#include "util/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace tdms {
namespace {

class Heap : public ::testing::Test {
 protected:
  void SetUp() override { InitHeap(100); }
  void TearDown() override { InitHeap(); }
};

TEST_F(Heap, FiguresFollowAllocationFreeingAndMerging) {
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  ASSERT_TRUE(GetMemCheck(a, 40));
  ASSERT_TRUE(GetMemCheck(b, 30));
  ASSERT_TRUE(GetMemCheck(c, 20));
  EXPECT_EQ(MaxAvail(), 10);
  EXPECT_EQ(MemAvail(), 10);

  // The free pieces are now 30 and the 10 at the end: 40 in total, 30 at most in one block.
  FreeMemCheck(b, 30);  // a hole of 30 between a and c
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(MaxAvail(), 30);
  EXPECT_EQ(MemAvail(), 40);

  void* big = nullptr;
  EXPECT_FALSE(GetMemCheck(big, 35));  // 40 free, but not in one piece
  EXPECT_EQ(big, nullptr);

  // 40 and 30 join to 70. Freeing c then adds its 20 and the last 10, which makes the budget one
  // piece of 100 again.
  FreeMemCheck(a, 40);  // merges with the hole after it
  EXPECT_EQ(MaxAvail(), 70);
  FreeMemCheck(c, 20);  // merges with both neighbours
  EXPECT_EQ(MaxAvail(), 100);
  EXPECT_EQ(MemAvail(), 100);
  EXPECT_EQ(HeapBlocksInUse(), 0);
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(Heap, BlocksAreUsableAndDistinct) {
  Byte* p = nullptr;
  Byte* q = nullptr;
  ASSERT_TRUE(GetMemCheck(p, 50));
  ASSERT_TRUE(GetMemCheck(q, 50));
  std::memset(p, 0xAA, 50);
  std::memset(q, 0x55, 50);
  EXPECT_EQ(p[49], 0xAA);
  EXPECT_EQ(q[0], 0x55);
  FreeMemCheck(p, 50);
  FreeMemCheck(q, 50);
}

TEST_F(Heap, RequestLargerThanTheBudgetFails) {
  // A value other than null shows that a failed request clears the pointer rather than leaving it
  // as it was. It is not dereferenced.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_FALSE(GetMemCheck(p, 101));
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(GetMemCheck(p, 100));
  EXPECT_EQ(MaxAvail(), 0);
  FreeMemCheck(p, 100);
}

TEST_F(Heap, FreeingTwiceFreesOnce) {
  void* p = nullptr;
  ASSERT_TRUE(GetMemCheck(p, 8));
  FreeMemCheck(p, 8);
  // The first call has set p to null, and freeing null is not counted as a bad free.
  FreeMemCheck(p, 8);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(MemAvail(), 100);
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(Heap, WrongSizeIsCountedAndTheWholeBlockComesBack) {
  void* p = nullptr;
  ASSERT_TRUE(GetMemCheck(p, 8));
  FreeMemCheck(p, 7);
  // The mismatch is counted, yet all 8 bytes return, not the 7 that were passed.
  EXPECT_EQ(HeapBadFrees(), 1);
  EXPECT_EQ(MemAvail(), 100);
  EXPECT_EQ(MaxAvail(), 100);
}

TEST_F(Heap, FailureKnobHitsExactlyTheNthCall) {
  HeapFailAfter(3);
  void* p[4] = {};
  EXPECT_TRUE(GetMemCheck(p[0], 1));
  EXPECT_TRUE(GetMemCheck(p[1], 1));
  EXPECT_FALSE(GetMemCheck(p[2], 1));
  EXPECT_EQ(p[2], nullptr);
  EXPECT_TRUE(GetMemCheck(p[3], 1));  // fires once
  // The failed call counts as a call but leaves no block, hence 4 calls and 3 blocks.
  EXPECT_EQ(HeapAllocCalls(), 4);
  EXPECT_EQ(HeapBlocksInUse(), 3);
  for (void*& q : p) FreeMemCheck(q, 1);
}

TEST_F(Heap, ZeroSizeBlockTakesNoBudget) {
  void* p = nullptr;
  void* q = nullptr;
  ASSERT_TRUE(GetMemCheck(p, 0));
  ASSERT_TRUE(GetMemCheck(q, 0));
  EXPECT_NE(p, nullptr);
  EXPECT_NE(p, q);
  EXPECT_EQ(MemAvail(), 100);
  FreeMemCheck(p, 0);
  FreeMemCheck(q, 0);
  EXPECT_EQ(HeapBlocksInUse(), 0);
}

TEST_F(Heap, BlocksFromBeforeARestartStayValid) {
  void* old = nullptr;
  ASSERT_TRUE(GetMemCheck(old, 60));
  InitHeap(50);
  EXPECT_EQ(MaxAvail(), 50);
  FreeMemCheck(old, 60);
  EXPECT_EQ(old, nullptr);
  // The 60 bytes are not added to the new budget, which would otherwise read 110.
  EXPECT_EQ(MemAvail(), 50);
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(Heap, UnknownPointerIsNotFreed) {
  int local = 0;
  void* p = &local;
  FreeMemCheck(p, 4);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(HeapBadFrees(), 1);
}

// First fit over free regions kept by offset and merged with their
// neighbours, the plain way: what the heap must agree with at every step.
class FirstFitModel {
 public:
  explicit FirstFitModel(LongInt budget) : budget_(budget) {
    if (budget > 0) free_[0] = budget;
  }
  // Takes the region with the lowest offset that is large enough, cuts the block from its front
  // and leaves the rest free. Taking 20 from a region of 30 at 40 returns 40 and leaves 10 at 60.
  // Without a fit it returns -1 and changes nothing.
  LongInt Take(LongInt size) {
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->second < size) continue;
      LongInt at = it->first;
      LongInt rest = it->second - size;
      // Erasing invalidates the iterator, so offset and remainder are copied first.
      free_.erase(it);
      if (rest > 0) free_[at + size] = rest;
      used_ += size;
      return at;
    }
    return -1;
  }
  // Joins the following region first, so that size is already the grown one when the region before
  // is extended. Giving back 40 at 0 with 30 free at 40 leaves one region of 70 at 0.
  void Give(LongInt at, LongInt size) {
    used_ -= size;
    if (size == 0) return;
    auto next = free_.lower_bound(at);
    if (next != free_.end() && next->first == at + size) {
      size += next->second;
      next = free_.erase(next);
    }
    if (next != free_.begin() && std::prev(next)->first + std::prev(next)->second == at) {
      std::prev(next)->second += size;
      return;
    }
    free_[at] = size;
  }
  LongInt Largest() const {
    LongInt best = 0;
    for (const auto& [at, size] : free_) best = std::max(best, size);
    return best;
  }
  LongInt FreeTotal() const { return budget_ - used_; }
  std::size_t Regions() const { return free_.size(); }

 private:
  LongInt budget_;
  LongInt used_ = 0;
  std::map<LongInt, LongInt> free_;
};

struct LiveBlock {
  void* p;
  Word size;
  LongInt at;  // -1: from before the last restart, off the budget
};

struct Mix {
  LongInt budget;
  Word maxSize;
};

// Random allocations, frees (some with a wrong size), failure knobs and
// restarts under a small budget; after every step the heap's figures must be
// the model's. Fragmentation makes the largest free block differ from the
// free total, so placement that is not first fit shows up.
TEST(HeapFirstFit, AgreesWithAPlainFirstFitModel) {
  const Mix mixes[] = {{3000, 200}, {20000, 48}, {65535, 1200}};
  // The fixed seed repeats the same steps on every run, so a failure can be reproduced from the
  // traced budget and step.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped. n must not
    // be 0.
    return (seed >> 8) % n;
  };
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.budget);
    InitHeap(mix.budget);
    FirstFitModel model(mix.budget);
    std::vector<LiveBlock> live;
    LongInt calls = 0;
    LongInt bad = 0;
    LongInt blocksOn = 0;
    LongInt failIn = 0;
    std::size_t mostRegions = 0;
    int failures = 0;
    for (int step = 0; step < 6000; ++step) {
      SCOPED_TRACE(step);
      std::uint32_t roll = next(1000);
      if (roll < 560) {
        // One request in eight may reach half the budget, which produces failures; the others stay
        // small and break up the free space.
        Word size = Word(next(8) == 0 ? next(mix.budget / 2 + 1) : next(mix.maxSize + 1u));
        ++calls;
        bool knob = failIn > 0 && --failIn == 0;
        // A knob failure must not touch the model. Size 0 bypasses it too, because such a request
        // succeeds even with no region left, where Take would return -1.
        LongInt at = knob ? -1 : (size == 0 ? 0 : model.Take(size));
        void* p = nullptr;
        bool ok = GetMemCheck(p, size);
        ASSERT_EQ(ok, at >= 0) << "size " << size;
        ASSERT_EQ(p != nullptr, ok);
        if (ok) {
          live.push_back({p, size, at});
          ++blocksOn;
        } else {
          ++failures;
        }
      } else if (roll < 980) {
        // Nothing has changed in this step, and next cannot draw from an empty range.
        if (live.empty()) continue;
        std::size_t k = next(std::uint32_t(live.size()));
        LiveBlock b = live[k];
        live[k] = live.back();
        live.pop_back();
        Word given = b.size;
        if (next(10) == 0) {
          given = Word(b.size + 1);
          ++bad;
        }
        // Blocks from before a restart are freed for real but left out of the model and the block
        // count. A wrong size is counted as bad for them as well.
        if (b.at >= 0) {
          model.Give(b.at, b.size);
          --blocksOn;
        }
        FreeMemCheck(b.p, given);
        ASSERT_EQ(b.p, nullptr);
      } else if (roll < 995) {
        failIn = LongInt(next(4) + 1);
        HeapFailAfter(failIn);
      } else {
        // A restart: blocks alive now stay valid but leave the budget.
        InitHeap(mix.budget);
        model = FirstFitModel(mix.budget);
        for (LiveBlock& b : live) b.at = -1;
        // InitHeap also disarms a pending failure, so failIn is cleared along with the counters.
        calls = bad = blocksOn = failIn = 0;
      }
      mostRegions = std::max(mostRegions, model.Regions());
      ASSERT_EQ(MaxAvail(), model.Largest());
      ASSERT_EQ(MemAvail(), model.FreeTotal());
      ASSERT_EQ(HeapBytesInUse(), mix.budget - model.FreeTotal());
      ASSERT_EQ(HeapBlocksInUse(), blocksOn);
      ASSERT_EQ(HeapAllocCalls(), calls);
      ASSERT_EQ(HeapBadFrees(), bad);
    }
    // The run did reach the cases that matter.
    EXPECT_GT(failures, 50);
    // Without many separate regions, first fit and other placements could give the same figures.
    EXPECT_GT(mostRegions, 8u);
    for (LiveBlock& b : live) FreeMemCheck(b.p, b.size);
  }
  InitHeap();
}

}  // namespace
}  // namespace tdms
