// Terminal input decoder: the bytes a terminal sends become PC key words and
// mouse reports. Pure and table-driven; bytes can be fed one at a time, in
// any split, and a sequence cut short is finished by a timeout (a lone Esc).
//
// Understood: the forms xterm, tmux/screen, VTE terminals, rxvt, PuTTY and
// the Linux console send for cursor, editing and function keys (CSI and SS3,
// with xterm modifier parameters), CSI-u and modifyOtherKeys forms, Esc as an
// Alt prefix, UTF-8 text (to code page 437), SGR 1006 and X10 mouse reports.
// Anything else that is a well-formed sequence is swallowed, never typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/terminal_keys.h"
#include "util/types.h"

namespace tdms {

// One mouse report from the terminal. Cells count from 1.
struct MouseReport {
  enum Kind : Byte { Press, Release, Motion, ReleaseAll };
  Kind kind = Motion;
  Byte button = 0;  // driver bit of the button: 1 left, 2 right, 4 middle
  int col = 1;
  int row = 1;
};

struct InputEvent {
  enum Kind : Byte { Key, Mouse };
  Kind kind = Key;
  Word key = 0;        // Key: the BIOS key word
  MouseReport mouse;   // Mouse
};

struct InputDecoder {
  Byte buf[64];            // bytes of the sequence in progress
  std::size_t len = 0;
  bool utf8 = true;        // the terminal speaks UTF-8; else bytes are Latin-1
  Byte eraseChar = 0x7F;   // the byte the terminal's Backspace sends
};

// Starts a decoder. eraseChar is the tty's erase character (0x7F or 0x08):
// that byte is Backspace, the other one Ctrl-Backspace.
void InitInputDecoder(InputDecoder& d, bool utf8, Byte eraseChar);

// Feeds one byte; every event it completes is appended to out.
void DecodeByte(InputDecoder& d, Byte b, std::vector<InputEvent>& out);

// Feeds a run of bytes.
void DecodeBytes(InputDecoder& d, const Byte* bytes, std::size_t n,
                 std::vector<InputEvent>& out);

// True while a sequence is unfinished; the caller then waits a short while
// for more bytes and calls DecodeTimeout when none come.
bool DecodePending(const InputDecoder& d);

// The wait for the rest of a sequence ran out: what is buffered is taken as
// typed (a lone Esc becomes the Esc key, Esc plus a key its Alt form).
void DecodeTimeout(InputDecoder& d, std::vector<InputEvent>& out);

// Button state kept across reports, as the mouse driver keeps it.
struct MouseTracker {
  Byte buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int col = 1, row = 1;
};

// One event for the mouse driver: condition bits (bit 0 moved, bits 1/2 left
// pressed/released, 3/4 right, 5/6 middle), buttons down, cell from 1.
struct DriverEvent {
  Byte conditions = 0;
  Byte buttons = 0;
  int col = 1, row = 1;
  friend bool operator==(const DriverEvent&, const DriverEvent&) = default;
};

// Applies one report to the tracked state and gives the driver's view of it.
DriverEvent TrackMouse(MouseTracker& t, const MouseReport& m);

// Milliseconds to wait for the rest of a sequence, from the text of the
// TDMS_ESCDELAY setting (nil when unset): a whole number 0-1000, else 25.
// The host reads the environment; the decoder never does.
inline constexpr int kDefaultEscapeDelayMs = 25;
int EscapeDelayFrom(const char* text);

}  // namespace tdms
