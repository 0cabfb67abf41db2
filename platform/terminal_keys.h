// BIOS key words by name, as the hosts deliver them: high byte scan code,
// low byte character (0 for keys without one). Shared by the hosts, the key
// test screen and the tests that script keys.
#pragma once

#include <string>

#include "util/types.h"

namespace tdms::keys {

constexpr Word kEsc = 0x011B;
constexpr Word kEnter = 0x1C0D;
constexpr Word kTab = 0x0F09;
constexpr Word kShiftTab = 0x0F00;
constexpr Word kBackspace = 0x0E08;
constexpr Word kCtrlBackspace = 0x0E7F;
constexpr Word kSpace = 0x3920;
constexpr Word kUp = 0x4800;
constexpr Word kDown = 0x5000;
constexpr Word kLeft = 0x4B00;
constexpr Word kRight = 0x4D00;
constexpr Word kHome = 0x4700;
constexpr Word kEnd = 0x4F00;
constexpr Word kPgUp = 0x4900;
constexpr Word kPgDn = 0x5100;
constexpr Word kIns = 0x5200;
constexpr Word kDel = 0x5300;
constexpr Word kCtrlLeft = 0x7300;
constexpr Word kCtrlRight = 0x7400;
constexpr Word kCtrlHome = 0x7700;
constexpr Word kCtrlEnd = 0x7500;
constexpr Word kCtrlPgUp = 0x8400;
constexpr Word kCtrlPgDn = 0x7600;
constexpr Word kCtrlBreak = 0x0000;  // what the BIOS stores for Ctrl-Break
constexpr Word kMouseLeft = 0xEF00;
constexpr Word kMouseRight = 0xEE00;
constexpr Word kMouseBoth = 0xED00;
constexpr Word kMouseMiddle = 0xEC00;

// F1 to F10 (3B00h-4400h); n outside 1-10 gives 0.
constexpr Word F(int n) { return n >= 1 && n <= 10 ? Word((0x3A + n) << 8) : 0; }

// Ctrl with a letter (either case): ^A 1E01h ... ^Z 2C1Ah.
Word Ctrl(char letter);
// Alt with a letter or digit: Alt-X 2D00h, Alt-1 7800h; 0 when none exists.
Word Alt(char c);

// The key word a typist produces for character c (code page 437): printable
// characters with their US scan codes, CR or LF as Enter, TAB, ESC, BS as
// Backspace, 7Fh as Ctrl-Backspace, other control codes as Ctrl-letters,
// codes above 7Fh with scan code 0.
Word OfChar(Byte c);

// A short readable name of a key word: "Enter", "Ctrl-Left", "F1", "Alt-X",
// "^A", "'a'", "Mouse left" ...; "?" for words no key produces.
std::string Name(Word w);

}  // namespace tdms::keys
