// Random terminal input, decoded and handed over by the input pump, read by
// the screen layer's readers in random mixes: every wait sleeps or gives
// the program something, no key is lost or reordered, and a program reading
// keys and clicks sees every click.
#include <gtest/gtest.h>

#include <string>

#include "input_pump_harness.h"

namespace tdms {
namespace {

using pumptest::Click;
using pumptest::Drained;
using pumptest::PumpHost;

class Random {
 public:
  explicit Random(std::uint32_t seed) : s_(seed) {}
  std::uint32_t Next() {
    s_ = s_ * 1103515245u + 12345u;
    return s_ >> 8;
  }
  int Below(int n) { return int(Next() % std::uint32_t(n)); }

 private:
  std::uint32_t s_;
};

std::string Sgr(int cb, int col, int row, bool press) {
  return "\x1b[<" + std::to_string(cb) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         (press ? "M" : "m");
}

// Writes of keys (plain, escape sequences, a long paste now and then) and
// well-formed mouse reports: presses of buttons that are up, releases of
// buttons that are down, motion reporting a held button.
std::deque<std::string> RandomWrites(Random& r) {
  static const char* const kKeys[] = {"a", "x", "7", "\r", "\x1b[A", "\x1bOP", "\x1b[5~",
                                      "\x11", "\x1b[1;5D", "\xc3\xa9"};
  static const int kCode[3] = {0, 2, 1};  // SGR codes of left, right, middle
  std::deque<std::string> writes;
  Byte down = 0;
  int col = 10, row = 7;
  const int count = 1 + r.Below(12);
  for (int w = 0; w < count; ++w) {
    std::string bytes;
    const int tokens = 1 + r.Below(8);
    for (int t = 0; t < tokens; ++t) {
      const int pick = r.Below(10);
      if (pick < 4) {
        bytes += kKeys[r.Below(10)];
      } else if (pick == 4 && r.Below(4) == 0) {
        for (int i = 0; i < 40; ++i) bytes.push_back(char('a' + r.Below(26)));
      } else if (pick < 8) {
        const int b = r.Below(3);
        const bool press = !(down & (1 << b));
        down = press ? Byte(down | (1 << b)) : Byte(down & ~(1 << b));
        if (r.Below(3) == 0) {
          col = 1 + r.Below(80);
          row = 1 + r.Below(25);
        }
        bytes += Sgr(kCode[b], col, row, press);
      } else {
        col = 1 + r.Below(80);
        row = 1 + r.Below(25);
        int held = down & 1 ? 0 : down & 4 ? 1 : down & 2 ? 2 : 3;
        bytes += Sgr(32 + held, col, row, true);
      }
    }
    writes.push_back(bytes);
  }
  // Whatever is still held comes up at the end.
  for (int b = 0; b < 3; ++b)
    if (down & (1 << b)) writes.push_back(Sgr(kCode[b], col, row, false));
  return writes;
}

enum class Readers { KeysAndClicks, ClicksOnly, Mixed };

struct Outcome {
  std::vector<Word> keys;
  std::vector<Click> clicks;
};

void Note(Word w, Outcome& o) {
  if (w >= 0xE900 && w <= 0xEF00 && (w & 0xFF) == 0)
    o.clicks.push_back({w, ClickCol, ClickRow});
  else
    o.keys.push_back(w);
}

Outcome ReadAll(PumpHost& host, Readers readers, Random& r) {
  Outcome o;
  SetActiveHost(&host);
  try {
    for (;;) {
      int which = readers == Readers::KeysAndClicks ? 0 : readers == Readers::ClicksOnly ? 1
                                                                                         : r.Below(4);
      switch (which) {
        case 0: Note(NextKeyOrClick(), o); break;
        case 1: Note(NextMouseKey(), o); break;
        case 2: o.keys.push_back(NextKeyWord()); break;
        default: Pause(Word(1 + r.Below(40))); break;
      }
    }
  } catch (const Drained&) {
  }
  // What the program left unread, read to the end.
  try {
    for (;;) Note(NextKeyOrClick(), o);
  } catch (const Drained&) {
  }
  SetActiveHost(nullptr);
  return o;
}

TEST(InputPumpRandom, EveryWaitSleepsAndNothingIsLost) {
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    SCOPED_TRACE(seed);
    Random r(seed * 2654435761u);
    const Readers readers = Readers(seed % 3);
    pumptest::StartMachine();
    PumpHost host;
    host.writes = RandomWrites(r);
    const pumptest::Decoded want = pumptest::DecodeWrites(host.writes);
    const Outcome got = ReadAll(host, readers, r);
    EXPECT_EQ(host.idleFaults, 0) << "waits that neither slept nor gave anything";
    EXPECT_TRUE(host.writes.empty());
    EXPECT_TRUE(host.pump.Empty());
    EXPECT_FALSE(PcKeyWaiting());
    EXPECT_EQ(got.keys, want.keys);
    if (readers != Readers::Mixed) {
      EXPECT_EQ(got.clicks, pumptest::ExpectedClicks(want.mouse));
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tdms
