// Fuzz target: arbitrary terminal bytes through the decoder and the input
// pump into the screen layer's readers. The first byte picks the readers and
// seeds the cuts of the rest into writes. Aborts on a wait that neither
// slept nor gave the program anything, on a key lost or reordered, and on
// anything the pump keeps after the program has read all there was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/screen/input_pump_harness.h"

using namespace tdms;

namespace {

void Note(Word w, std::vector<Word>& keys) {
  if (!(w >= 0xE900 && w <= 0xEF00 && (w & 0xFF) == 0)) keys.push_back(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Byte mode = data[0];
  std::uint32_t seed = mode * 2654435761u + 1;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  pumptest::StartMachine();
  pumptest::PumpHost host;
  for (std::size_t i = 1; i < size;) {
    const std::size_t n = 1 + next() % 24;
    const std::size_t take = n < size - i ? n : size - i;
    host.writes.emplace_back(reinterpret_cast<const char*>(data + i), take);
    i += take;
  }
  // At the end the user lets go of every button: a program waiting for a
  // release the bytes never sent would rightly wait on.
  host.writes.emplace_back("\x1b[<35;1;1M");
  const pumptest::Decoded want = pumptest::DecodeWrites(host.writes);
  std::vector<Word> keys;
  SetActiveHost(&host);
  try {
    for (int reads = 0; reads < 100000; ++reads) {
      switch ((mode & 3) == 3 ? next() % 4 : mode & 3) {
        case 0: Note(NextKeyOrClick(), keys); break;
        case 1: NextMouseKey(); break;
        case 2: keys.push_back(NextKeyWord()); break;
        default: Pause(Word(1 + next() % 30)); break;
      }
    }
  } catch (const pumptest::Drained&) {
  }
  try {
    for (;;) Note(NextKeyOrClick(), keys);
  } catch (const pumptest::Drained&) {
  }
  SetActiveHost(nullptr);
  if (host.idleFaults != 0) std::abort();
  if (!host.writes.empty() || !host.pump.Empty() || PcKeyWaiting()) std::abort();
  if (keys != want.keys) std::abort();
  return 0;
}
