// BIOS key words by name, as the hosts deliver them: high byte scan code,
// low byte character (0 for keys without one). Shared by the hosts, the key
// test screen and the tests that script keys.
#pragma once

#include <string>

#include "util/types.h"

namespace tdms::keys {

// US keyboard scan codes of the printable ASCII characters 20h-7Eh.
inline constexpr Byte kCharScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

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
constexpr Word kCtrlUp = 0x8D00;
constexpr Word kCtrlDown = 0x9100;
constexpr Word kCtrlIns = 0x9200;
constexpr Word kCtrlDel = 0x9300;
constexpr Word kAltUp = 0x9800;
constexpr Word kAltDown = 0xA000;
constexpr Word kAltLeft = 0x9B00;
constexpr Word kAltRight = 0x9D00;
constexpr Word kAltHome = 0x9700;
constexpr Word kAltEnd = 0x9F00;
constexpr Word kAltPgUp = 0x9900;
constexpr Word kAltPgDn = 0xA100;
constexpr Word kAltIns = 0xA200;
constexpr Word kAltDel = 0xA300;
constexpr Word kCtrlTab = 0x9400;
constexpr Word kAltTab = 0xA500;
constexpr Word kCtrlEnter = 0x1C0A;
constexpr Word kAltEnter = 0x1C00;
constexpr Word kAltEsc = 0x0100;
constexpr Word kAltBackspace = 0x0E00;
constexpr Word kCtrl2 = 0x0300;  // Ctrl-@ and Ctrl-2: character 0
constexpr Word kCtrlBackslash = 0x2B1C;
constexpr Word kCtrlRightBracket = 0x1B1D;
constexpr Word kCtrlCaret = 0x071E;
constexpr Word kCtrlUnderscore = 0x0C1F;
constexpr Word kF11 = 0x8500;
constexpr Word kF12 = 0x8600;
constexpr Word kShiftF11 = 0x8700;
constexpr Word kShiftF12 = 0x8800;
constexpr Word kCtrlF11 = 0x8900;
constexpr Word kCtrlF12 = 0x8A00;
constexpr Word kAltF11 = 0x8B00;
constexpr Word kAltF12 = 0x8C00;
constexpr Word kCtrlBreak = 0x0000;  // what the BIOS stores for Ctrl-Break
constexpr Word kMouseLeft = 0xEF00;
constexpr Word kMouseRight = 0xEE00;
constexpr Word kMouseBoth = 0xED00;
constexpr Word kMouseMiddle = 0xEC00;

// F1 to F10 (3B00h-4400h) plain, with Shift (5400h-5D00h), Ctrl
// (5E00h-6700h) and Alt (6800h-7100h); n outside 1-10 gives 0.
constexpr Word F(int n) { return n >= 1 && n <= 10 ? Word((0x3A + n) << 8) : 0; }
constexpr Word ShiftF(int n) { return n >= 1 && n <= 10 ? Word((0x53 + n) << 8) : 0; }
constexpr Word CtrlF(int n) { return n >= 1 && n <= 10 ? Word((0x5D + n) << 8) : 0; }
constexpr Word AltF(int n) { return n >= 1 && n <= 10 ? Word((0x67 + n) << 8) : 0; }

// Ctrl with a letter (either case): ^A 1E01h ... ^Z 2C1Ah; 0 for others.
constexpr Word Ctrl(char letter) {
  const char up = (letter >= 'a' && letter <= 'z') ? char(letter - 32) : letter;
  if (up < 'A' || up > 'Z') return 0;
  return Word(kCharScan[up - 0x20] << 8 | (up - 0x40));
}
// Alt with the key of a printable character: Alt-X 2D00h, Alt-1 7800h.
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

namespace tdms {

// BIOS key word of a plain character typed on a US keyboard (scan code and
// character); characters above 7Fh get scan code 0.
constexpr Word CharKeyWord(Byte c) {
  if (c >= 0x20 && c < 0x7F) return Word(keys::kCharScan[c - 0x20] << 8 | c);
  return c;
}

// BIOS key word of Alt with the key that types character c, shifted or not
// (Alt-X 2D00h, Alt-1 and Alt-! 7800h ...); 0 for a code no key types.
Word AltKeyWord(Byte c);

}  // namespace tdms
