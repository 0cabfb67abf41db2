#include "platform/terminal_input.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace tdms {

namespace {

constexpr Byte kEsc = 0x1B;

// Keys that arrive as escape sequences, and their BIOS words plain and with
// Shift, Ctrl and Alt (the enhanced keyboard's codes where the original one
// has none).
enum NamedKey : Byte {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab, kNamedKeyCount
};

struct NamedKeyWords {
  Word plain, shift, ctrl, alt;
};

constexpr NamedKeyWords kNamedKeys[kNamedKeyCount] = {
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x0F00, 0x0F00, 0x0F00, 0x0F00},  // Shift-Tab
};

// CSI n ~ : VT220 editing keys and function keys (rxvt, PuTTY and the Linux
// console use 1/4 or 7/8 for Home/End, and 11-15 for F1-F5 in some modes).
struct TildeKey {
  Byte code;
  NamedKey key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome},  {2, kIns},   {3, kDel},   {4, kEnd},   {5, kPgUp},
    {6, kPgDn},  {7, kHome},  {8, kEnd},   {11, kF1},   {12, kF2},
    {13, kF3},   {14, kF4},   {15, kF5},   {17, kF6},   {18, kF7},
    {19, kF8},   {20, kF9},   {21, kF10},  {23, kF11},  {24, kF12},
};

// rxvt and the Linux console send Shift-F3 to Shift-F10 as F13-F20.
constexpr TildeKey kShiftedTildeKeys[] = {
    {25, kF3}, {26, kF4}, {28, kF5}, {29, kF6},
    {31, kF7}, {32, kF8}, {33, kF9}, {34, kF10},
};

// Final bytes of CSI 1;m X and SS3 X forms.
struct FinalKey {
  char final;
  NamedKey key;
};
constexpr FinalKey kFinalKeys[] = {
    {'A', kUp},  {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},
    {'F', kEnd}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
    {'Z', kBackTab},
};

// US keyboard scan codes of the printable ASCII characters 20h-7Eh.
constexpr Byte kCharScan[95] = {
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

// Modifier bits of xterm's parameter m (sent as 1 + bits).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

Word NamedWord(NamedKey k, int mods) {
  const NamedKeyWords& w = kNamedKeys[k];
  if (mods & kModCtrl) return w.ctrl;
  if (mods & (kModAlt | kModMeta)) return w.alt;
  if (mods & kModShift) return w.shift;
  return w.plain;
}

void EmitKey(std::vector<InputEvent>& out, Word w) {
  InputEvent e;
  e.kind = InputEvent::Key;
  e.key = w;
  out.push_back(e);
}

void EmitMouse(std::vector<InputEvent>& out, const MouseReport& m) {
  InputEvent e;
  e.kind = InputEvent::Mouse;
  e.mouse = m;
  out.push_back(e);
}

// Key word of a single byte below 80h typed on its own.
Word ByteKeyWord(const InputDecoder& d, Byte b) {
  if (b == 0x08 || b == 0x7F) return b == d.eraseChar ? 0x0E08 : 0x0E7F;
  switch (b) {
    case 0x00: return 0x0300;  // Ctrl-@ (Ctrl-2 on the PC)
    case 0x09: return 0x0F09;
    case 0x0A: return 0x240A;  // Ctrl-J
    case 0x0D: return 0x1C0D;
    case 0x1B: return 0x011B;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default: break;
  }
  if (b < 0x20) return Word(kCharScan['a' + b - 1 - 0x20] << 8 | b);
  return CharKeyWord(b);
}

// Key word of a code point with xterm modifier bits (CSI-u and
// modifyOtherKeys forms); 0 when no PC key corresponds.
Word CodepointKeyWord(const InputDecoder& d, long code, int mods) {
  const bool ctrl = mods & kModCtrl, alt = mods & (kModAlt | kModMeta);
  switch (code) {
    case 9:
      if (mods & kModShift) return 0x0F00;
      return ctrl ? 0x9400 : alt ? 0xA500 : 0x0F09;
    case 13: return ctrl ? 0x1C0A : alt ? 0x1C00 : 0x1C0D;
    case 27: return alt ? 0x0100 : 0x011B;
    case 8:
    case 127: return ctrl ? 0x0E7F : alt ? 0x0E00 : 0x0E08;
    default: break;
  }
  if (code >= 0x20 && code < 0x7F) {
    Byte c = Byte(code);
    if (ctrl) {
      if (c == ' ' || c == '@' || c == '2') return 0x0300;
      Byte up = (c >= 'a' && c <= 'z') ? Byte(c - 32) : c;
      if (up >= 0x40 && up <= 0x5F) return ByteKeyWord(d, Byte(up - 0x40));
      return CharKeyWord(c);
    }
    if (alt) return AltKeyWord(c);
    if ((mods & kModShift) && c >= 'a' && c <= 'z') c = Byte(c - 32);
    return CharKeyWord(c);
  }
  if (code >= 0x80 && code < 0x110000) {
    int cp = UnicodeToCp437(char32_t(code));
    if (cp >= 0x80) return CharKeyWord(Byte(cp));
  }
  return 0;
}

struct CsiParams {
  long p[8];
  int count = 0;
  Byte prefix = 0;  // private marker: < = > ?
  Byte final = 0;
  bool hasIntermediate = false;

  long At(int i, long dflt) const { return i < count && p[i] >= 0 ? p[i] : dflt; }
};

// Scans CSI parameter, intermediate and final bytes from buf[start].
// Pre: buf[0..start) is ESC [ (or ESC O).
// Returns the length of the sequence, 0 when more bytes are needed, or -n
// when the sequence breaks off after n bytes (a byte that cannot be part of
// it arrived; the n bytes are dropped and the rest is parsed afresh).
long ScanCsi(const Byte* buf, std::size_t len, std::size_t start, CsiParams& c) {
  std::size_t i = start;
  if (i < len && buf[i] >= 0x3C && buf[i] <= 0x3F) c.prefix = buf[i++];
  long cur = -1;
  bool inSub = false;
  for (; i < len; ++i) {
    Byte b = buf[i];
    if (b == '-' && c.prefix == '<') {
      // Some terminals report positions left of or above the screen as
      // negative numbers; they count as 0 and are clamped later.
      inSub = true;
      cur = 0;
    } else if (b >= '0' && b <= '9') {
      if (!inSub) {
        if (cur < 0) cur = 0;
        if (cur < 1000000) cur = cur * 10 + (b - '0');
      }
    } else if (b == ';') {
      if (c.count < 8) c.p[c.count++] = cur;
      cur = -1;
      inSub = false;
    } else if (b == ':') {
      inSub = true;  // sub-parameters (kitty) are not needed
    } else if (b >= 0x3C && b <= 0x3F) {
      // a private marker after parameters: still one sequence
    } else if (b >= 0x20 && b <= 0x2F) {
      c.hasIntermediate = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      if (c.count < 8) c.p[c.count++] = cur;
      c.final = b;
      return long(i + 1);
    } else {
      return -long(i);
    }
  }
  return 0;
}

void DecodeCsi(const InputDecoder& d, const CsiParams& c, std::vector<InputEvent>& out) {
  if (c.hasIntermediate) return;
  if (c.prefix == '<') {
    if (c.final != 'M' && c.final != 'm') return;
    long cb = c.At(0, 0);
    MouseReport m;
    m.col = int(c.At(1, 1) < 1 ? 1 : c.At(1, 1) > 255 ? 255 : c.At(1, 1));
    m.row = int(c.At(2, 1) < 1 ? 1 : c.At(2, 1) > 255 ? 255 : c.At(2, 1));
    if (cb & 64) return;  // wheel: the PC driver has none
    static constexpr Byte kBit[4] = {1, 4, 2, 0};
    m.button = kBit[cb & 3];
    if (cb & 32) {
      m.kind = MouseReport::Motion;
    } else {
      if (m.button == 0) return;
      m.kind = c.final == 'M' ? MouseReport::Press : MouseReport::Release;
    }
    EmitMouse(out, m);
    return;
  }
  if (c.prefix) return;  // replies to queries and other private forms
  const int mods = int(c.At(1, 1) - 1) & 15;
  switch (c.final) {
    case '^':  // rxvt: CSI n ^ is the key with Ctrl
    case '~': {
      long n = c.At(0, 0);
      const int keyMods = c.final == '^' ? kModCtrl : mods;
      if (n == 27) {  // modifyOtherKeys: CSI 27 ; m ; code ~
        Word w = CodepointKeyWord(d, c.At(2, 0), int(c.At(1, 1) - 1) & 15);
        if (w) EmitKey(out, w);
        return;
      }
      for (const TildeKey& t : kTildeKeys)
        if (t.code == n) {
          EmitKey(out, NamedWord(t.key, keyMods));
          return;
        }
      for (const TildeKey& t : kShiftedTildeKeys)
        if (t.code == n) {
          EmitKey(out, NamedWord(t.key, keyMods | kModShift));
          return;
        }
      return;  // bracketed paste marks and unknown codes
    }
    case 'u': {
      Word w = CodepointKeyWord(d, c.At(0, 0), mods);
      if (w) EmitKey(out, w);
      return;
    }
    case 'a':  // rxvt Shift-arrows: as the arrows
    case 'b':
    case 'c':
    case 'd':
      if (c.count == 1 && c.p[0] < 0) EmitKey(out, NamedWord(NamedKey(kUp + (c.final - 'a')), kModShift));
      return;
    case 'R':
      // CSI row;col R is a cursor report, CSI 1;m R is F3 with modifiers.
      if (c.count >= 2 && c.At(0, 1) != 1) return;
      break;
    default:
      break;
  }
  for (const FinalKey& f : kFinalKeys)
    if (f.final == c.final) {
      EmitKey(out, NamedWord(f.key, mods));
      return;
    }
}

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot
// start one.
int Utf8Length(Byte b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

void EmitCodepoint(std::vector<InputEvent>& out, char32_t u) {
  int cp = UnicodeToCp437(u);
  // Glyphs of the control codes are dropped: typed or pasted, they would
  // act as control keys.
  if (cp >= 0x80) EmitKey(out, CharKeyWord(Byte(cp)));
}

// Parses the front of the buffer. Returns the number of bytes taken (events
// appended to out), or 0 for NeedMore. With atTimeout, never returns 0.
std::size_t ParseFront(InputDecoder& d, bool atTimeout, std::vector<InputEvent>& out) {
  const Byte* buf = d.buf;
  const std::size_t len = d.len;
  const Byte b0 = buf[0];

  if (b0 != kEsc) {
    if (b0 < 0x80) {
      EmitKey(out, ByteKeyWord(d, b0));
      return 1;
    }
    if (!d.utf8) {
      EmitCodepoint(out, char32_t(b0));  // Latin-1
      return 1;
    }
    int n = Utf8Length(b0);
    if (n == 0) return 1;  // stray continuation or invalid byte
    for (std::size_t i = 1; i < len && i < std::size_t(n); ++i)
      if ((buf[i] & 0xC0) != 0x80) return i;  // broken: drop what came
    if (len < std::size_t(n)) return atTimeout ? len : 0;
    char32_t u = b0 & (0x7F >> n);
    for (int i = 1; i < n; ++i) u = (u << 6) | (buf[i] & 0x3F);
    const bool overlong = (n == 3 && u < 0x800) || (n == 4 && u < 0x10000);
    if (!overlong && !(u >= 0xD800 && u <= 0xDFFF) && u < 0x110000)
      EmitCodepoint(out, u);
    return std::size_t(n);
  }

  if (len == 1) {
    if (!atTimeout) return 0;
    EmitKey(out, 0x011B);
    return 1;
  }
  const Byte b1 = buf[1];
  if (b1 == '[' || b1 == 'O') {
    if (len == 2) {
      if (!atTimeout) return 0;
      EmitKey(out, AltKeyWord(b1));  // Alt-[ or Alt-O typed slowly
      return 2;
    }
    if (b1 == '[' && buf[2] == '[') {  // Linux console F1-F5: ESC [ [ A-E
      if (len == 3) return atTimeout ? 3 : 0;
      if (buf[3] >= 'A' && buf[3] <= 'E') EmitKey(out, NamedWord(NamedKey(kF1 + buf[3] - 'A'), 0));
      return 4;
    }
    if (b1 == '[' && buf[2] == 'M') {  // X10 mouse: ESC [ M b x y
      if (len < 6) return atTimeout ? len : 0;
      int cb = buf[3] - 32;
      MouseReport m;
      m.col = buf[4] > 32 ? buf[4] - 32 : 1;
      m.row = buf[5] > 32 ? buf[5] - 32 : 1;
      if (cb < 0 || (cb & 64)) return 6;
      static constexpr Byte kBit[4] = {1, 4, 2, 0};
      m.button = kBit[cb & 3];
      if (cb & 32)
        m.kind = MouseReport::Motion;
      else
        m.kind = (cb & 3) == 3 ? MouseReport::ReleaseAll : MouseReport::Press;
      EmitMouse(out, m);
      return 6;
    }
    CsiParams c;
    long r = ScanCsi(buf, len, 2, c);
    if (r == 0) return atTimeout ? len : 0;
    if (r < 0) return std::size_t(-r);
    if (b1 == 'O') {
      // SS3: application cursor and function keys, keypad Enter.
      if (c.final == 'M') {
        EmitKey(out, 0x1C0D);
      } else if (c.final >= 'a' && c.final <= 'd') {
        EmitKey(out, NamedWord(NamedKey(kUp + (c.final - 'a')), kModCtrl));  // rxvt Ctrl-arrows
      } else {
        for (const FinalKey& f : kFinalKeys)
          if (f.final == c.final && f.key != kBackTab)
            EmitKey(out, NamedWord(f.key, int(c.At(c.count - 1, 1) - 1) & 15));
      }
      return std::size_t(r);
    }
    DecodeCsi(d, c, out);
    return std::size_t(r);
  }
  if (b1 == kEsc) {
    EmitKey(out, 0x011B);
    return 1;
  }
  // Esc as the Alt prefix (xterm's metaSendsEscape, tmux, VTE, the console).
  Word w = 0;
  switch (b1) {
    case 0x08:
    case 0x7F: w = 0x0E00; break;
    case 0x09: w = 0xA500; break;
    case 0x0D: w = 0x1C00; break;
    default:
      if (b1 >= 0x20 && b1 < 0x7F) w = AltKeyWord(b1);
      break;
  }
  if (w) {
    EmitKey(out, w);
    return 2;
  }
  EmitKey(out, 0x011B);
  return 1;
}

void Drain(InputDecoder& d, bool atTimeout, std::vector<InputEvent>& out) {
  while (d.len > 0) {
    std::size_t n = ParseFront(d, atTimeout, out);
    if (n == 0) return;
    if (n > d.len) n = d.len;
    std::memmove(d.buf, d.buf + n, d.len - n);
    d.len -= n;
  }
}

}  // namespace

void InitInputDecoder(InputDecoder& d, bool utf8, Byte eraseChar) {
  d.len = 0;
  d.utf8 = utf8;
  d.eraseChar = (eraseChar == 0x08) ? 0x08 : 0x7F;
}

void DecodeByte(InputDecoder& d, Byte b, std::vector<InputEvent>& out) {
  if (d.len == sizeof d.buf) d.len = 0;  // an endless sequence: forget it
  d.buf[d.len++] = b;
  Drain(d, false, out);
}

void DecodeBytes(InputDecoder& d, const Byte* bytes, std::size_t n,
                 std::vector<InputEvent>& out) {
  for (std::size_t i = 0; i < n; ++i) DecodeByte(d, bytes[i], out);
}

bool DecodePending(const InputDecoder& d) { return d.len > 0; }

void DecodeTimeout(InputDecoder& d, std::vector<InputEvent>& out) { Drain(d, true, out); }

DriverEvent TrackMouse(MouseTracker& t, const MouseReport& m) {
  DriverEvent e;
  const Byte before = t.buttons;
  switch (m.kind) {
    case MouseReport::Press: t.buttons |= m.button; break;
    case MouseReport::Release: t.buttons &= Byte(~m.button); break;
    case MouseReport::ReleaseAll: t.buttons = 0; break;
    case MouseReport::Motion:
      // Motion without buttons also mends a release the terminal lost.
      if (m.button == 0) t.buttons = 0;
      break;
  }
  if (m.col != t.col || m.row != t.row) e.conditions |= 0x01;
  t.col = m.col;
  t.row = m.row;
  const Byte pressed = Byte(t.buttons & ~before), released = Byte(before & ~t.buttons);
  if (pressed & 1) e.conditions |= 0x02;
  if (released & 1) e.conditions |= 0x04;
  if (pressed & 2) e.conditions |= 0x08;
  if (released & 2) e.conditions |= 0x10;
  if (pressed & 4) e.conditions |= 0x20;
  if (released & 4) e.conditions |= 0x40;
  e.buttons = t.buttons;
  e.col = t.col;
  e.row = t.row;
  return e;
}

int EscapeDelayMs() {
  const char* s = std::getenv("TDMS_ESCDELAY");
  if (s && *s) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end && *end == 0 && v >= 0 && v <= 1000) return int(v);
  }
  return 25;
}

Word CharKeyWord(Byte c) {
  if (c >= 0x20 && c < 0x7F) return Word(kCharScan[c - 0x20] << 8 | c);
  return c;
}

Word AltKeyWord(Byte c) {
  if (c >= 'A' && c <= 'Z') c = Byte(c + 32);
  if (c >= 'a' && c <= 'z') return Word(kCharScan[c - 0x20] << 8);
  if (c >= '1' && c <= '9') return Word((0x78 + c - '1') << 8);
  switch (c) {
    case '0': return 0x8100;
    case '-': return 0x8200;
    case '=': return 0x8300;
    case '[': return 0x1A00;
    case ']': return 0x1B00;
    case ';': return 0x2700;
    case '\'': return 0x2800;
    case '`': return 0x2900;
    case '\\': return 0x2B00;
    case ',': return 0x3300;
    case '.': return 0x3400;
    case '/': return 0x3500;
    case ' ': return 0x3920;
    default: break;
  }
  return 0;
}

}  // namespace tdms
