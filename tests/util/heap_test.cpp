#include "util/heap.h"

#include <gtest/gtest.h>

#include <cstring>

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

  FreeMemCheck(b, 30);  // a hole of 30 between a and c
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(MaxAvail(), 30);
  EXPECT_EQ(MemAvail(), 40);

  void* big = nullptr;
  EXPECT_FALSE(GetMemCheck(big, 35));  // 40 free, but not in one piece
  EXPECT_EQ(big, nullptr);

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
  FreeMemCheck(p, 8);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(MemAvail(), 100);
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(Heap, WrongSizeIsCountedAndTheWholeBlockComesBack) {
  void* p = nullptr;
  ASSERT_TRUE(GetMemCheck(p, 8));
  FreeMemCheck(p, 7);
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

}  // namespace
}  // namespace tdms
