// main() of every test program, with a listener that checks what each test
// leaves behind. Its end-of-test check runs before the result is printed,
// so a failure found there is the test's own.
#include "common/test_guard.h"

#include <gtest/gtest.h>

#include "platform/dos_files.h"
#include "util/heap.h"

namespace tdms::testguard {
namespace {

bool liveBlocksExpected = false;

struct Figures {
  LongInt starts = 0, blocks = 0, badFrees = 0;
  int handles = 0;
  static Figures Now() {
    return {HeapStarts(), HeapBlocksInUse(), HeapBadFrees(), DosOpenHandleCount()};
  }
};

class Guard : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    liveBlocksExpected = false;
    start_ = Figures::Now();
  }

  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result()->Skipped()) return;
    Figures end = Figures::Now();
    // A heap started anew during the test counts from zero; otherwise the
    // figures compare with the ones the test began with.
    bool restarted = end.starts != start_.starts;
    LongInt blocksBefore = restarted ? 0 : start_.blocks;
    LongInt badBefore = restarted ? 0 : start_.badFrees;
    if (end.badFrees > badBefore)
      ADD_FAILURE() << "the test left " << end.badFrees - badBefore
                    << " bad free(s) (wrong size or a pointer the heap never gave out)";
    if (end.handles > start_.handles)
      ADD_FAILURE() << "the test left " << end.handles - start_.handles << " DOS handle(s) open";
    if (!liveBlocksExpected && end.blocks > blocksBefore)
      ADD_FAILURE() << "the test left " << end.blocks - blocksBefore
                    << " heap block(s) alive (ExpectLiveBlocks() when that is meant)";
  }

  Figures start_;
};

}  // namespace

void ExpectLiveBlocks() { liveBlocksExpected = true; }

}  // namespace tdms::testguard

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Appended after the result printer, so its end-of-test runs first.
  ::testing::UnitTest::GetInstance()->listeners().Append(new tdms::testguard::Guard);
  return RUN_ALL_TESTS();
}
