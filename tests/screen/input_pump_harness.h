// The hand-off between the input pump and the screen layer's readers, with
// the terminal left out: a host made of the pump alone, whose sleep is the
// next terminal write arriving. Shared by the randomized test and the fuzz
// target. A wait that returns without having given the program anything is
// a wait that did not sleep: its caller would spin on a real host.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/input_pump.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "screen/reset.h"
#include "util/heap.h"

namespace tdms::pumptest {

// Thrown when the program waits for input and nothing more will come, and
// when waits keep returning without giving anything (a spin: the run ends).
struct Drained {};
constexpr std::int64_t kSpinLimit = 10000;

// Powers on the machine with the screen and mouse layers started, chords
// on, as the menu engine reads.
inline void StartMachine() {
  SetActiveHost(nullptr);
  ResetScreen();
  StartScreen();
  EnableMouseEvents();
  ButtonChords = true;
}

class PumpHost : public Host {
 public:
  PumpHost() { pump.Start(true, 0x7F, 25); }

  InputPump pump;
  std::deque<std::string> writes;  // the terminal's writes, one per sleep
  std::int64_t now = 0;
  std::int64_t idles = 0, sleeps = 0;
  std::int64_t idleFaults = 0;  // waits that gave nothing and did not sleep

  void Idle(std::int64_t untilMs) override {
    ++idles;
    const State before = Take();
    const bool forInput = untilMs < 0;
    bool slept = false;
    while (!pump.Feed(forInput)) {
      if (!forInput) {
        if (now < untilMs) now = untilMs;  // slept until the deadline
        return;
      }
      if (writes.empty()) throw Drained{};
      const std::string w = std::move(writes.front());
      writes.pop_front();
      ++sleeps;
      slept = true;
      pump.Bytes(reinterpret_cast<const Byte*>(w.data()), w.size(), [this] { return now; });
      pump.EscapeTimeout();  // a quiet spell follows every write
    }
    if (!slept && Take() == before && ++idleFaults >= kSpinLimit) throw Drained{};
  }
  std::int64_t NowMs() override { return now; }
  void Present() override {}

 private:
  // Everything a delivery changes: the ring, the driver, the pump.
  struct State {
    Word head, tail;
    int x, y;
    Word buttons;
    std::size_t waiting;
    bool operator==(const State&) const = default;
  };
  State Take() const {
    const PcMouseState& m = PcMouse();
    return {PcBiosWord(kBiosKbdHead), PcBiosWord(kBiosKbdTail), m.x, m.y, m.buttons,
            pump.Waiting()};
  }
};

// The key words and mouse reports the bytes of all writes decode to, each
// write followed by the Esc timeout.
struct Decoded {
  std::vector<Word> keys;
  std::vector<MouseReport> mouse;
};
inline Decoded DecodeWrites(const std::deque<std::string>& writes) {
  Decoded d;
  InputDecoder dec;
  InitInputDecoder(dec, true, 0x7F);
  std::vector<InputEvent> out;
  for (const std::string& w : writes) {
    DecodeBytes(dec, reinterpret_cast<const Byte*>(w.data()), w.size(), out);
    DecodeTimeout(dec, out);
  }
  for (const InputEvent& e : out) {
    if (e.kind == InputEvent::Key)
      d.keys.push_back(e.key);
    else
      d.mouse.push_back(e.mouse);
  }
  return d;
}

// A click as NextMouseKey reports it: the key word and the cell it ended on.
struct Click {
  Word key;
  int col, row;
  bool operator==(const Click&) const = default;
};

// The clicks a reader that watches every driver state sees, with chords:
// from the first state with buttons down, promoted to heavier combinations,
// until every button of the combination is up.
inline std::vector<Click> ExpectedClicks(const std::vector<MouseReport>& reports) {
  std::vector<Click> clicks;
  MouseTracker t;
  Byte s = 0;
  for (const MouseReport& r : reports) {
    const DriverEvent e = TrackMouse(t, r);
    const Byte c = e.buttons & 7;
    if (s == 0) {
      s = c;
      if (s == 0) continue;
    } else if (ButtonWeights[c] > ButtonWeights[s] && (c & s)) {
      s = c;
    }
    if ((c & s) == 0) {
      clicks.push_back({ButtonKeys[s], e.col, e.row});
      s = c;  // buttons still down begin the next one at once
    }
  }
  return clicks;
}

}  // namespace tdms::pumptest
