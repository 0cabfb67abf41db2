// Fuzz target: arbitrary terminal bytes through the input decoder. The first
// byte picks the decoder's settings and a split length; the rest is fed
// whole and again in pieces of that length, and both must give the same
// events (a terminal may deliver a sequence in any split). Every mouse cell
// must be on the screen's side of 1, and a timeout must leave nothing pending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal_input.h"

using namespace tdms;

namespace {

std::vector<InputEvent> Decode(const Byte* p, std::size_t n, bool utf8, Byte erase,
                               std::size_t piece) {
  InputDecoder d;
  InitInputDecoder(d, utf8, erase);
  std::vector<InputEvent> out;
  for (std::size_t i = 0; i < n; i += piece)
    DecodeBytes(d, p + i, n - i < piece ? n - i : piece, out);
  DecodeTimeout(d, out);
  if (DecodePending(d)) std::abort();
  return out;
}

bool Same(const InputEvent& a, const InputEvent& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == InputEvent::Key) return a.key == b.key;
  return a.mouse.kind == b.mouse.kind && a.mouse.button == b.mouse.button &&
         a.mouse.col == b.mouse.col && a.mouse.row == b.mouse.row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Byte flags = data[0];
  const bool utf8 = flags & 1;
  const Byte erase = (flags & 2) ? 0x08 : 0x7F;
  const std::size_t piece = 1 + (flags >> 2) % 7;
  const Byte* p = data + 1;
  const std::size_t n = size - 1;

  std::vector<InputEvent> whole = Decode(p, n, utf8, erase, n ? n : 1);
  std::vector<InputEvent> split = Decode(p, n, utf8, erase, piece);
  if (whole.size() != split.size()) std::abort();
  MouseTracker t;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (!Same(whole[i], split[i])) std::abort();
    if (whole[i].kind == InputEvent::Mouse) {
      if (whole[i].mouse.col < 1 || whole[i].mouse.row < 1) std::abort();
      DriverEvent e = TrackMouse(t, whole[i].mouse);
      if (e.col < 1 || e.row < 1) std::abort();
    }
  }
  return 0;
}
