// Coordinates from damaged files can be anything: every writer must stay
// inside memory whatever it is given, and saved rectangles must come back
// and be freed. Run under the sanitizers this catches any stray access.
#include <random>

#include "screen_fixture.h"

namespace tdms {
namespace {

TEST(HostileCoordinates, EveryWriterStaysInsideMemory) {
  for (PcMachine m : {PcMachine::kVga, PcMachine::kMda, PcMachine::kCga}) {
    StartScreenLayer(m, m == PcMachine::kVga ? 50 : 25);
    std::mt19937 rng(1234);
    auto b = [&] { return Byte(rng() & 0xFF); };
    const LongInt blocks = HeapBlocksInUse();
    for (int i = 0; i < 2000; ++i) {
      const Byte l = b(), t = b(), r = b(), bo = b();
      switch (rng() % 10) {
        case 0: PutString(std::string(b(), 'x'), t, l, b()); break;
        case 1: PaintAttr(Word(rng()), t, l, b()); break;
        case 2: DrawFrame(l, t, r, bo, b(), b(), std::string(b(), 'T')); break;
        case 3: {
          void* buf = nullptr;
          if (SaveRect(l, t, r, bo, true, buf)) RestoreRect(l, t, r, bo, true, buf);
          EXPECT_EQ(buf, nullptr);
          break;
        }
        case 4:
          UseBiosScroll = rng() & 1;
          ScrollFillChar = Byte('a' + rng() % 26);
          ScrollRegionUp(b(), t, l, bo, r, b());
          break;
        case 5: SetTextWindow(l, t, r, bo); break;
        case 6: CursorToAbs(l, t); break;
        case 7: {
          std::string s;
          for (int k = b() % 40; k > 0; --k) s.push_back(char(b()));
          ConsoleOutput(s.data(), s.size());
          break;
        }
        case 8:
          CopyCells(ScreenCell(t * 3, l * 3), ScreenCell(bo * 3, r * 3), Word(rng()));
          break;
        case 9:
          WinMinCol = l; WinMinRow = t; WinMaxCol = r; WinMaxRow = bo;
          PutStringInWindow("w", b(), b(), b());
          ClearWindow();
          break;
      }
    }
    EXPECT_EQ(HeapBlocksInUse(), blocks);
    EXPECT_EQ(HeapBadFrees(), 0);
    // The machine still answers sanely.
    EXPECT_EQ(PcReadCell(0xFFFF, 0x7FFFFFFF), kBlankCell);
  }
}

}  // namespace
}  // namespace tdms
