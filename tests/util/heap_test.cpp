#include "util/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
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

// Twice: the second round after the heap has emptied (freed in the order
// that leaves a slot below the top), when freed room is handed out again.
TEST_F(Heap, BlocksAreUsableAndDistinct) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Byte* p = nullptr;
    Byte* q = nullptr;
    Byte* r = nullptr;
    ASSERT_TRUE(GetMemCheck(p, 30));
    ASSERT_TRUE(GetMemCheck(q, 30));
    ASSERT_TRUE(GetMemCheck(r, 30));
    std::memset(p, 0xAA, 30);
    std::memset(q, 0x55, 30);
    std::memset(r, 0x33, 30);
    EXPECT_EQ(p[29], 0xAA);
    EXPECT_EQ(q[0], 0x55);
    EXPECT_EQ(q[29], 0x55);
    EXPECT_EQ(r[0], 0x33);
    FreeMemCheck(p, 30);
    FreeMemCheck(r, 30);
    FreeMemCheck(q, 30);
  }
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

// A pointer the heap did not give out, or no longer holds, is counted and
// left alone: the live blocks and the figures stay as they were.
TEST_F(Heap, PointersNotGivenOutAreCountedAndNotFreed) {
  InitHeap(1000);
  Byte* live = nullptr;
  Byte* gone = nullptr;
  ASSERT_TRUE(GetMemCheck(live, 64));
  Byte* after = nullptr;
  ASSERT_TRUE(GetMemCheck(gone, 10));
  ASSERT_TRUE(GetMemCheck(after, 10));  // so that the freed one lies below the others
  Byte* staleCopy = gone;
  FreeMemCheck(gone, 10);
  int local = 0;
  struct Case {
    const char* what;
    void* p;
  } cases[] = {
      {"a local variable", &local},
      {"one byte into a block", live + 1},
      {"8 bytes into a block", live + 8},
      {"16 bytes into a block", live + 16},
      {"just past a block", live + 64},
      {"a block freed before", staleCopy},
  };
  LongInt bad = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeMemCheck(c.p, 4);
    EXPECT_EQ(c.p, nullptr);
    EXPECT_EQ(HeapBadFrees(), ++bad);
    EXPECT_EQ(HeapBlocksInUse(), 2);
    EXPECT_EQ(MemAvail(), 1000 - 74);
  }
  std::memset(live, 0x5A, 64);  // still the caller's
  FreeMemCheck(live, 64);
  FreeMemCheck(after, 10);
  EXPECT_EQ(HeapBadFrees(), bad);
  EXPECT_EQ(MaxAvail(), 1000);
}

TEST_F(Heap, ForEachLiveNamesTheBlocksOnTheBudget) {
  void* old = nullptr;
  ASSERT_TRUE(GetMemCheck(old, 5));
  InitHeap(100);
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  ASSERT_TRUE(GetMemCheck(a, 7));
  ASSERT_TRUE(GetMemCheck(b, 0));
  ASSERT_TRUE(GetMemCheck(c, 9));
  FreeMemCheck(a, 7);
  std::map<const void*, Word> seen;
  HeapForEachLive(
      [](const void* p, Word size, void* data) { (*static_cast<std::map<const void*, Word>*>(data))[p] = size; },
      &seen);
  std::map<const void*, Word> want{{b, 0}, {c, 9}};
  EXPECT_EQ(seen, want);
  FreeMemCheck(b, 0);
  FreeMemCheck(c, 9);
  FreeMemCheck(old, 5);
  EXPECT_EQ(HeapBadFrees(), 0);
}

// Blocks freed one after another in address order (or against it) are
// gathered before they reach the free regions; placement afterwards must be
// first fit as if each had gone back on its own.
TEST_F(Heap, RunsOfNeighboursFreedTogetherKeepFirstFit) {
  InitHeap(200);
  void* p[10] = {};
  for (void*& q : p) ASSERT_TRUE(GetMemCheck(q, 20));  // 0..200, all used
  FreeMemCheck(p[1], 20);                              // hole 20..40
  FreeMemCheck(p[4], 20);                              // a run upwards: 80..140
  FreeMemCheck(p[5], 20);
  FreeMemCheck(p[6], 20);
  FreeMemCheck(p[9], 20);  // elsewhere: 180..200, the run goes in
  FreeMemCheck(p[3], 20);  // a run downwards from 80: 60..140 with the one before
  FreeMemCheck(p[2], 20);  // 40..140, and joins the hole below: 20..140
  void* big = nullptr;
  ASSERT_TRUE(GetMemCheck(big, 120));  // only 20..140 holds it
  EXPECT_EQ(MaxAvail(), 20);           // 180..200
  void* small = nullptr;
  ASSERT_TRUE(GetMemCheck(small, 20));
  EXPECT_EQ(MaxAvail(), 0);
  FreeMemCheck(small, 20);
  FreeMemCheck(big, 120);
  for (void*& q : p) FreeMemCheck(q, 20);
  EXPECT_EQ(MaxAvail(), 200);
  EXPECT_EQ(HeapBadFrees(), 0);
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
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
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
        Word size = Word(next(8) == 0 ? next(mix.budget / 2 + 1) : next(mix.maxSize + 1u));
        ++calls;
        bool knob = failIn > 0 && --failIn == 0;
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
      } else if (roll < 600) {
        // A run of neighbours in address order, upwards or downwards, with
        // no figure read in between.
        std::vector<std::size_t> byAt;
        for (std::size_t k = 0; k < live.size(); ++k)
          if (live[k].at >= 0) byAt.push_back(k);
        if (byAt.empty()) continue;
        std::sort(byAt.begin(), byAt.end(), [&](std::size_t x, std::size_t y) { return live[x].at < live[y].at; });
        std::size_t from = next(std::uint32_t(byAt.size()));
        std::size_t count = std::min<std::size_t>(byAt.size() - from, 1 + next(6));
        std::vector<std::size_t> run(byAt.begin() + long(from), byAt.begin() + long(from + count));
        if (next(2) == 0) std::reverse(run.begin(), run.end());
        for (std::size_t k : run) {
          model.Give(live[k].at, live[k].size);
          --blocksOn;
          FreeMemCheck(live[k].p, live[k].size);
        }
        std::sort(run.begin(), run.end(), std::greater<>());
        for (std::size_t k : run) {
          live[k] = live.back();
          live.pop_back();
        }
      } else if (roll < 980) {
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
        calls = bad = blocksOn = failIn = 0;
      }
      mostRegions = std::max(mostRegions, model.Regions());
      // The figures are read now and then, so that frees gather between.
      if (next(3) != 0) continue;
      ASSERT_EQ(MaxAvail(), model.Largest());
      ASSERT_EQ(MemAvail(), model.FreeTotal());
      ASSERT_EQ(HeapBytesInUse(), mix.budget - model.FreeTotal());
      ASSERT_EQ(HeapBlocksInUse(), blocksOn);
      ASSERT_EQ(HeapAllocCalls(), calls);
      ASSERT_EQ(HeapBadFrees(), bad);
    }
    // The run did reach the cases that matter.
    EXPECT_GT(failures, 50);
    EXPECT_GT(mostRegions, 8u);
    for (LiveBlock& b : live) FreeMemCheck(b.p, b.size);
  }
  InitHeap();
}

}  // namespace
}  // namespace tdms
