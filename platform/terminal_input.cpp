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
    {keys::kUp, keys::kUp, keys::kCtrlUp, keys::kAltUp},
    {keys::kDown, keys::kDown, keys::kCtrlDown, keys::kAltDown},
    {keys::kRight, keys::kRight, keys::kCtrlRight, keys::kAltRight},
    {keys::kLeft, keys::kLeft, keys::kCtrlLeft, keys::kAltLeft},
    {keys::kHome, keys::kHome, keys::kCtrlHome, keys::kAltHome},
    {keys::kEnd, keys::kEnd, keys::kCtrlEnd, keys::kAltEnd},
    {keys::kIns, keys::kIns, keys::kCtrlIns, keys::kAltIns},
    {keys::kDel, keys::kDel, keys::kCtrlDel, keys::kAltDel},
    {keys::kPgUp, keys::kPgUp, keys::kCtrlPgUp, keys::kAltPgUp},
    {keys::kPgDn, keys::kPgDn, keys::kCtrlPgDn, keys::kAltPgDn},
    {keys::F(1), keys::ShiftF(1), keys::CtrlF(1), keys::AltF(1)},
    {keys::F(2), keys::ShiftF(2), keys::CtrlF(2), keys::AltF(2)},
    {keys::F(3), keys::ShiftF(3), keys::CtrlF(3), keys::AltF(3)},
    {keys::F(4), keys::ShiftF(4), keys::CtrlF(4), keys::AltF(4)},
    {keys::F(5), keys::ShiftF(5), keys::CtrlF(5), keys::AltF(5)},
    {keys::F(6), keys::ShiftF(6), keys::CtrlF(6), keys::AltF(6)},
    {keys::F(7), keys::ShiftF(7), keys::CtrlF(7), keys::AltF(7)},
    {keys::F(8), keys::ShiftF(8), keys::CtrlF(8), keys::AltF(8)},
    {keys::F(9), keys::ShiftF(9), keys::CtrlF(9), keys::AltF(9)},
    {keys::F(10), keys::ShiftF(10), keys::CtrlF(10), keys::AltF(10)},
    {keys::kF11, keys::kShiftF11, keys::kCtrlF11, keys::kAltF11},
    {keys::kF12, keys::kShiftF12, keys::kCtrlF12, keys::kAltF12},
    {keys::kShiftTab, keys::kShiftTab, keys::kShiftTab, keys::kShiftTab},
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

// Sequences of a fixed shape outside the CSI grammar, matched whole: the
// Linux console's F1-F5, and rxvt's Shift forms, which end in '$' (to the
// grammar an intermediate byte that a final would have to follow).
struct FixedSequence {
  const char* bytes;
  Word key;
};
constexpr FixedSequence kFixedSequences[] = {
    {"\x1b[[A", keys::F(1)},      {"\x1b[[B", keys::F(2)},      {"\x1b[[C", keys::F(3)},
    {"\x1b[[D", keys::F(4)},      {"\x1b[[E", keys::F(5)},      {"\x1b[2$", keys::kIns},
    {"\x1b[3$", keys::kDel},      {"\x1b[5$", keys::kPgUp},     {"\x1b[6$", keys::kPgDn},
    {"\x1b[7$", keys::kHome},     {"\x1b[8$", keys::kEnd},      {"\x1b[23$", keys::kShiftF11},
    {"\x1b[24$", keys::kShiftF12},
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
  if (b == 0x08 || b == 0x7F) return b == d.eraseChar ? keys::kBackspace : keys::kCtrlBackspace;
  switch (b) {
    case 0x00: return keys::kCtrl2;  // Ctrl-@ (Ctrl-2 on the PC)
    case 0x09: return keys::kTab;
    case 0x0D: return keys::kEnter;
    case 0x1B: return keys::kEsc;
    case 0x1C: return keys::kCtrlBackslash;
    case 0x1D: return keys::kCtrlRightBracket;
    case 0x1E: return keys::kCtrlCaret;
    case 0x1F: return keys::kCtrlUnderscore;
    default: break;
  }
  if (b < 0x20) return keys::Ctrl(char('A' + b - 1));  // ^J too: LF is not Enter here
  return CharKeyWord(b);
}

// Key word of a code point with xterm modifier bits (CSI-u and
// modifyOtherKeys forms); 0 when no PC key corresponds.
Word CodepointKeyWord(const InputDecoder& d, long code, int mods) {
  const bool ctrl = mods & kModCtrl, alt = mods & (kModAlt | kModMeta);
  switch (code) {
    case 9:
      if (mods & kModShift) return keys::kShiftTab;
      return ctrl ? keys::kCtrlTab : alt ? keys::kAltTab : keys::kTab;
    case 13: return ctrl ? keys::kCtrlEnter : alt ? keys::kAltEnter : keys::kEnter;
    case 27: return alt ? keys::kAltEsc : keys::kEsc;
    case 8:
    case 127: return ctrl ? keys::kCtrlBackspace : alt ? keys::kAltBackspace : keys::kBackspace;
    default: break;
  }
  if (code >= 0x20 && code < 0x7F) {
    Byte c = Byte(code);
    if (ctrl) {
      if (c == ' ' || c == '@' || c == '2') return keys::kCtrl2;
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
    if (cb & (64 | 128)) return;  // wheel and side buttons: the PC driver has none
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
    EmitKey(out, keys::kEsc);
    return 1;
  }
  const Byte b1 = buf[1];
  if (b1 == '[' || b1 == 'O') {
    if (len == 2) {
      if (!atTimeout) return 0;
      EmitKey(out, AltKeyWord(b1));  // Alt-[ or Alt-O typed slowly
      return 2;
    }
    bool partOfFixed = false;
    for (const FixedSequence& f : kFixedSequences) {
      const std::size_t n = std::strlen(f.bytes);
      if (std::memcmp(buf, f.bytes, len < n ? len : n) != 0) continue;
      if (len >= n) {
        EmitKey(out, f.key);
        return n;
      }
      partOfFixed = true;
    }
    if (partOfFixed && !atTimeout) return 0;
    if (b1 == '[' && buf[2] == 'M') {  // X10 mouse: ESC [ M b x y
      if (len < 6) return atTimeout ? len : 0;
      int cb = buf[3] - 32;
      MouseReport m;
      m.col = buf[4] > 32 ? buf[4] - 32 : 1;
      m.row = buf[5] > 32 ? buf[5] - 32 : 1;
      if (cb < 0 || (cb & (64 | 128))) return 6;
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
    if (r == -2) {
      // Nothing that starts a sequence came after the introducer: it was
      // Alt-[ or Alt-O, and the byte after it is a key of its own.
      EmitKey(out, AltKeyWord(b1));
      return 2;
    }
    if (r < 0) return std::size_t(-r);
    if (b1 == 'O') {
      // SS3: application cursor and function keys, keypad Enter.
      if (c.final == 'M') {
        EmitKey(out, keys::kEnter);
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
    EmitKey(out, keys::kEsc);
    return 1;
  }
  // Esc as the Alt prefix (xterm's metaSendsEscape, tmux, VTE, the console).
  Word w = 0;
  switch (b1) {
    case 0x08:
    case 0x7F: w = keys::kAltBackspace; break;
    case 0x09: w = keys::kAltTab; break;
    case 0x0D: w = keys::kAltEnter; break;
    default:
      if (b1 >= 0x20 && b1 < 0x7F) w = AltKeyWord(b1);
      break;
  }
  if (w) {
    EmitKey(out, w);
    return 2;
  }
  EmitKey(out, keys::kEsc);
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

}  // namespace tdms
