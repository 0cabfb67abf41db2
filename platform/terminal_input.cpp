#include "platform/terminal_input.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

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
  kBackTab, kKeypadEnter, kNamedKeyCount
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
    {keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter},
};

// Modifier bits of xterm's parameter m (sent as 1 + bits).
constexpr Byte kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

Word NamedWord(NamedKey k, int mods) {
  const NamedKeyWords& w = kNamedKeys[k];
  if (mods & kModCtrl) return w.ctrl;
  if (mods & (kModAlt | kModMeta)) return w.alt;
  if (mods & kModShift) return w.shift;
  return w.plain;
}

// ---- the key forms: data only ----

// The grammar a row of kKeyForms is matched by.
enum class Form : Byte {
  Raw,    // these bytes exactly, outside the CSI grammar (matched first)
  Final,  // ESC [ params F: the final names the key, parameter 2 adds modifiers
  Bare,   // ESC [ F with no parameters at all
  Tilde,  // ESC [ n ; m ~: n names the key, m adds modifiers; rxvt's ESC [ n ^
          // is the same key with Ctrl
  Ss3,    // ESC O params F: the final names the key, the last parameter adds
          // modifiers
};

struct KeyForm {
  Form form;
  const char* bytes;  // Raw: the whole sequence
  Byte length;        // Raw: of bytes
  Byte final;         // Final, Bare, Ss3
  Byte code;          // Tilde: the first parameter
  NamedKey key;
  Byte mods;          // modifiers the form itself stands for
  bool ownModsOnly;   // modifiers in the parameters are ignored
};

constexpr KeyForm Raw(const char* bytes, NamedKey key, Byte mods = 0) {
  Byte n = 0;
  while (bytes[n] != 0) ++n;
  return {Form::Raw, bytes, n, 0, 0, key, mods, true};
}
constexpr KeyForm Csi(Byte final, NamedKey key) {
  return {Form::Final, nullptr, 0, final, 0, key, 0, false};
}
constexpr KeyForm Bare(Byte final, NamedKey key, Byte mods) {
  return {Form::Bare, nullptr, 0, final, 0, key, mods, true};
}
constexpr KeyForm Tilde(Byte code, NamedKey key, Byte mods = 0) {
  return {Form::Tilde, nullptr, 0, 0, code, key, mods, false};
}
constexpr KeyForm Ss3(Byte final, NamedKey key, Byte mods = 0, bool ownModsOnly = false) {
  return {Form::Ss3, nullptr, 0, final, 0, key, mods, ownModsOnly};
}

// Every escape sequence that is a key, one row per form. A new terminal's
// key is a new row here.
constexpr KeyForm kKeyForms[] = {
    // The Linux console's F1-F5.
    Raw("\x1b[[A", kF1), Raw("\x1b[[B", kF2), Raw("\x1b[[C", kF3), Raw("\x1b[[D", kF4),
    Raw("\x1b[[E", kF5),
    // rxvt's Shift forms end in '$' (to the grammar an intermediate byte that
    // a final would have to follow).
    Raw("\x1b[2$", kIns, kModShift), Raw("\x1b[3$", kDel, kModShift),
    Raw("\x1b[5$", kPgUp, kModShift), Raw("\x1b[6$", kPgDn, kModShift),
    Raw("\x1b[7$", kHome, kModShift), Raw("\x1b[8$", kEnd, kModShift),
    Raw("\x1b[23$", kF11, kModShift), Raw("\x1b[24$", kF12, kModShift),
    // CSI 1;m X: cursor keys, Home/End, F1-F4 and Shift-Tab.
    Csi('A', kUp), Csi('B', kDown), Csi('C', kRight), Csi('D', kLeft), Csi('H', kHome),
    Csi('F', kEnd), Csi('P', kF1), Csi('Q', kF2), Csi('R', kF3), Csi('S', kF4),
    Csi('Z', kBackTab),
    // rxvt's Shift-arrows.
    Bare('a', kUp, kModShift), Bare('b', kDown, kModShift), Bare('c', kRight, kModShift),
    Bare('d', kLeft, kModShift),
    // VT220 editing and function keys; rxvt, PuTTY and the Linux console use
    // 1/4 or 7/8 for Home/End, and 11-15 for F1-F5 in some modes.
    Tilde(1, kHome), Tilde(2, kIns), Tilde(3, kDel), Tilde(4, kEnd), Tilde(5, kPgUp),
    Tilde(6, kPgDn), Tilde(7, kHome), Tilde(8, kEnd), Tilde(11, kF1), Tilde(12, kF2),
    Tilde(13, kF3), Tilde(14, kF4), Tilde(15, kF5), Tilde(17, kF6), Tilde(18, kF7),
    Tilde(19, kF8), Tilde(20, kF9), Tilde(21, kF10), Tilde(23, kF11), Tilde(24, kF12),
    // rxvt and the Linux console send Shift-F3 to Shift-F10 as F13-F20.
    Tilde(25, kF3, kModShift), Tilde(26, kF4, kModShift), Tilde(28, kF5, kModShift),
    Tilde(29, kF6, kModShift), Tilde(31, kF7, kModShift), Tilde(32, kF8, kModShift),
    Tilde(33, kF9, kModShift), Tilde(34, kF10, kModShift),
    // SS3: application cursor and function keys, keypad Enter, rxvt's
    // Ctrl-arrows.
    Ss3('A', kUp), Ss3('B', kDown), Ss3('C', kRight), Ss3('D', kLeft), Ss3('H', kHome),
    Ss3('F', kEnd), Ss3('P', kF1), Ss3('Q', kF2), Ss3('R', kF3), Ss3('S', kF4),
    Ss3('M', kKeypadEnter, 0, true),
    Ss3('a', kUp, kModCtrl, true), Ss3('b', kDown, kModCtrl, true),
    Ss3('c', kRight, kModCtrl, true), Ss3('d', kLeft, kModCtrl, true),
};

// The rows of each form by the byte that selects them (the final, or for
// Tilde rows the code), so that no key searches the table; the first row
// for a byte wins. Built from kKeyForms at compile time.
constexpr Byte kNoRow = 0xFF;
static_assert(std::size(kKeyForms) < kNoRow);

constexpr std::size_t CountForms(Form form) {
  std::size_t n = 0;
  for (const KeyForm& k : kKeyForms) n += k.form == form;
  return n;
}

struct FormIndex {
  Byte csi[128];    // Final rows by final byte
  Byte bare[128];   // Bare rows by final byte
  Byte ss3[128];    // Ss3 rows by final byte
  Byte tilde[256];  // Tilde rows by code
  Byte raw[CountForms(Form::Raw)];
};

consteval FormIndex MakeFormIndex() {
  FormIndex x{};
  for (Byte* index : {x.csi, x.bare, x.ss3})
    for (int i = 0; i < 128; ++i) index[i] = kNoRow;
  for (Byte& i : x.tilde) i = kNoRow;
  std::size_t raws = 0;
  for (std::size_t i = 0; i < std::size(kKeyForms); ++i) {
    const KeyForm& k = kKeyForms[i];
    Byte* slot = nullptr;
    switch (k.form) {
      case Form::Raw: x.raw[raws++] = Byte(i); break;
      case Form::Final: slot = &x.csi[k.final]; break;
      case Form::Bare: slot = &x.bare[k.final]; break;
      case Form::Ss3: slot = &x.ss3[k.final]; break;
      case Form::Tilde: slot = &x.tilde[k.code]; break;
    }
    if (slot != nullptr && *slot == kNoRow) *slot = Byte(i);
  }
  return x;
}

constexpr FormIndex kFormIndex = MakeFormIndex();

// The row an index holds for a byte, or nil.
template <std::size_t N>
const KeyForm* RowFor(const Byte (&index)[N], long at) {
  const Byte i = at >= 0 && std::size_t(at) < N ? index[at] : kNoRow;
  return i == kNoRow ? nullptr : &kKeyForms[i];
}

// The driver's button bit for the low two bits of a terminal's button code
// (left, middle, right, none).
constexpr Byte kMouseButtonBit[4] = {1, 4, 2, 0};
// Wheel and side buttons: the PC driver has none.
constexpr int kMouseExtraButtons = 64 | 128;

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

void EmitForm(std::vector<InputEvent>& out, const KeyForm& f, int paramMods) {
  EmitKey(out, NamedWord(f.key, f.ownModsOnly ? f.mods : f.mods | paramMods));
}

// Key word of a single byte below 80h typed on its own.
Word ByteKeyWord(Byte eraseChar, Byte b) {
  if (b == 0x08 || b == 0x7F) return b == eraseChar ? keys::kBackspace : keys::kCtrlBackspace;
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
Word CodepointKeyWord(Byte eraseChar, long code, int mods) {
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
      if (up >= 0x40 && up <= 0x5F) return ByteKeyWord(eraseChar, Byte(up - 0x40));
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

void EmitCodepoint(std::vector<InputEvent>& out, char32_t u) {
  int cp = UnicodeToCp437(u);
  // Glyphs of the control codes are dropped: typed or pasted, they would
  // act as control keys.
  if (cp >= 0x80) EmitKey(out, CharKeyWord(Byte(cp)));
}

// ---- the grammars ----

// What one grammar made of the front of the buffer: Accepted (`taken` bytes
// are its form, their events appended; a form may give none), Rejected (not
// this form: the next grammar is asked) or NeedMore (wait for more bytes;
// never given at the timeout).
enum class ParseResult : Byte { Accepted, Rejected, NeedMore };

// The buffered bytes, as every grammar sees them.
struct Front {
  const Byte* buf;
  std::size_t len;
  bool atTimeout;
  bool utf8;
  Byte eraseChar;
};

// A sequence cut short: at the timeout what came is taken (and dropped).
ParseResult Unfinished(const Front& f, std::size_t& taken) {
  if (!f.atTimeout) return ParseResult::NeedMore;
  taken = f.len;
  return ParseResult::Accepted;
}

bool StartsSequence(const Front& f) {
  return f.buf[0] == kEsc && f.len >= 2 && (f.buf[1] == '[' || f.buf[1] == 'O');
}

// A byte below 80h on its own.
ParseResult ParseAsciiByte(const Front& f, std::vector<InputEvent>& out, std::size_t& taken) {
  if (f.buf[0] == kEsc || f.buf[0] >= 0x80) return ParseResult::Rejected;
  EmitKey(out, ByteKeyWord(f.eraseChar, f.buf[0]));
  taken = 1;
  return ParseResult::Accepted;
}

// A byte of 80h and above from a terminal that does not speak UTF-8.
ParseResult ParseLatin1(const Front& f, std::vector<InputEvent>& out, std::size_t& taken) {
  if (f.utf8 || f.buf[0] < 0x80) return ParseResult::Rejected;
  EmitCodepoint(out, char32_t(f.buf[0]));
  taken = 1;
  return ParseResult::Accepted;
}

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot
// start one.
int Utf8Length(Byte b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// A UTF-8 character, to code page 437. Broken and invalid bytes are dropped.
ParseResult ParseUtf8(const Front& f, std::vector<InputEvent>& out, std::size_t& taken) {
  const Byte b0 = f.buf[0];
  if (!f.utf8 || b0 < 0x80) return ParseResult::Rejected;
  const int n = Utf8Length(b0);
  taken = 1;
  if (n == 0) return ParseResult::Accepted;  // stray continuation or invalid byte
  for (std::size_t i = 1; i < f.len && i < std::size_t(n); ++i)
    if ((f.buf[i] & 0xC0) != 0x80) {
      taken = i;  // broken: drop what came
      return ParseResult::Accepted;
    }
  if (f.len < std::size_t(n)) return Unfinished(f, taken);
  char32_t u = b0 & (0x7F >> n);
  for (int i = 1; i < n; ++i) u = (u << 6) | (f.buf[i] & 0x3F);
  const bool overlong = (n == 3 && u < 0x800) || (n == 4 && u < 0x10000);
  if (!overlong && !(u >= 0xD800 && u <= 0xDFFF) && u < 0x110000) EmitCodepoint(out, u);
  taken = std::size_t(n);
  return ParseResult::Accepted;
}

// Esc with nothing after it yet: the Esc key once the wait runs out.
ParseResult ParseLoneEsc(const Front& f, std::vector<InputEvent>& out, std::size_t& taken) {
  if (f.buf[0] != kEsc || f.len != 1) return ParseResult::Rejected;
  if (!f.atTimeout) return ParseResult::NeedMore;
  EmitKey(out, keys::kEsc);
  taken = 1;
  return ParseResult::Accepted;
}

// ESC [ or ESC O and nothing more: Alt-[ or Alt-O typed slowly.
ParseResult ParseIntroducer(const Front& f, std::vector<InputEvent>& out, std::size_t& taken) {
  if (!StartsSequence(f) || f.len != 2) return ParseResult::Rejected;
  if (!f.atTimeout) return ParseResult::NeedMore;
  EmitKey(out, AltKeyWord(f.buf[1]));
  taken = 2;
  return ParseResult::Accepted;
}

// The Raw rows of kKeyForms, matched whole. While the bytes so far begin
// one of them, more are awaited; at the timeout the other grammars decide.
ParseResult ParseRawKey(const Front& f, std::vector<InputEvent>& out, std::size_t& taken) {
  if (!StartsSequence(f)) return ParseResult::Rejected;
  bool prefix = false;
  for (Byte row : kFormIndex.raw) {
    const KeyForm& k = kKeyForms[row];
    const std::size_t n = k.length;
    if (std::memcmp(f.buf, k.bytes, f.len < n ? f.len : n) != 0) continue;
    if (f.len >= n) {
      EmitForm(out, k, 0);
      taken = n;
      return ParseResult::Accepted;
    }
    prefix = true;
  }
  return prefix && !f.atTimeout ? ParseResult::NeedMore : ParseResult::Rejected;
}

// X10 mouse report: ESC [ M b x y, each value plus 32.
ParseResult ParseX10Mouse(const Front& f, std::vector<InputEvent>& out, std::size_t& taken) {
  if (!StartsSequence(f) || f.len < 3 || f.buf[1] != '[' || f.buf[2] != 'M')
    return ParseResult::Rejected;
  if (f.len < 6) return Unfinished(f, taken);
  taken = 6;
  const int cb = f.buf[3] - 32;
  if (cb < 0 || (cb & kMouseExtraButtons)) return ParseResult::Accepted;
  MouseReport m;
  m.col = f.buf[4] > 32 ? f.buf[4] - 32 : 1;
  m.row = f.buf[5] > 32 ? f.buf[5] - 32 : 1;
  m.button = kMouseButtonBit[cb & 3];
  if (cb & 32)
    m.kind = MouseReport::Motion;
  else
    m.kind = (cb & 3) == 3 ? MouseReport::ReleaseAll : MouseReport::Press;
  EmitMouse(out, m);
  return ParseResult::Accepted;
}

// The parameters, intermediates and final of one control sequence.
struct CsiParams {
  long p[8];
  int count = 0;
  Byte prefix = 0;  // private marker: < = > ?
  Byte final = 0;
  bool hasIntermediate = false;

  long At(int i, long dflt) const { return i < count && p[i] >= 0 ? p[i] : dflt; }
  bool Bare() const { return count == 1 && p[0] < 0; }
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

// The forms of a complete CSI sequence. Each answers Accepted when the
// sequence is its form (a key, a report, or swallowed) and Rejected when not.

// SGR 1006 mouse report: CSI < b ; x ; y M (press) or m (release).
ParseResult SgrMouse(const CsiParams& c, std::vector<InputEvent>& out) {
  if (c.prefix != '<' || c.hasIntermediate) return ParseResult::Rejected;
  if (c.final != 'M' && c.final != 'm') return ParseResult::Accepted;
  const long cb = c.At(0, 0);
  if (cb & kMouseExtraButtons) return ParseResult::Accepted;
  MouseReport m;
  m.col = int(c.At(1, 1) < 1 ? 1 : c.At(1, 1) > 255 ? 255 : c.At(1, 1));
  m.row = int(c.At(2, 1) < 1 ? 1 : c.At(2, 1) > 255 ? 255 : c.At(2, 1));
  m.button = kMouseButtonBit[cb & 3];
  if (cb & 32) {
    m.kind = MouseReport::Motion;
  } else {
    if (m.button == 0) return ParseResult::Accepted;
    m.kind = c.final == 'M' ? MouseReport::Press : MouseReport::Release;
  }
  EmitMouse(out, m);
  return ParseResult::Accepted;
}

// Intermediates and private markers: replies to queries and other forms
// that are no keys. Swallowed.
ParseResult PrivateForm(const CsiParams& c) {
  return c.hasIntermediate || c.prefix ? ParseResult::Accepted : ParseResult::Rejected;
}

// modifyOtherKeys: CSI 27 ; m ; code ~.
ParseResult ModifyOtherKeys(const CsiParams& c, Byte eraseChar, std::vector<InputEvent>& out) {
  if ((c.final != '~' && c.final != '^') || c.At(0, 0) != 27) return ParseResult::Rejected;
  if (Word w = CodepointKeyWord(eraseChar, c.At(2, 0), int(c.At(1, 1) - 1) & 15)) EmitKey(out, w);
  return ParseResult::Accepted;
}

// CSI-u: CSI code ; m u.
ParseResult CsiU(const CsiParams& c, Byte eraseChar, std::vector<InputEvent>& out) {
  if (c.final != 'u') return ParseResult::Rejected;
  if (Word w = CodepointKeyWord(eraseChar, c.At(0, 0), int(c.At(1, 1) - 1) & 15)) EmitKey(out, w);
  return ParseResult::Accepted;
}

// CSI row ; col R is a cursor report (CSI 1 ; m R is F3 with modifiers).
ParseResult CursorReport(const CsiParams& c) {
  return c.final == 'R' && c.count >= 2 && c.At(0, 1) != 1 ? ParseResult::Accepted
                                                          : ParseResult::Rejected;
}

// The Final, Bare and Tilde rows of kKeyForms. A sequence of no row, such
// as a bracketed paste mark, is swallowed.
void CsiKey(const CsiParams& c, std::vector<InputEvent>& out) {
  const KeyForm* k = nullptr;
  if (c.final == '~' || c.final == '^') {
    k = RowFor(kFormIndex.tilde, c.At(0, 0));
  } else {
    k = RowFor(kFormIndex.csi, c.final);
    if (k == nullptr && c.Bare()) k = RowFor(kFormIndex.bare, c.final);
  }
  if (k != nullptr) EmitForm(out, *k, c.final == '^' ? kModCtrl : int(c.At(1, 1) - 1) & 15);
}

// The Ss3 rows of kKeyForms; others are swallowed.
void Ss3Key(const CsiParams& c, std::vector<InputEvent>& out) {
  if (const KeyForm* k = RowFor(kFormIndex.ss3, c.final)) EmitForm(out, *k, int(c.At(c.count - 1, 1) - 1) & 15);
}

// ESC [ ... final and ESC O ... final, after the raw rows and X10 mouse.
ParseResult ParseControlSequence(const Front& f, std::vector<InputEvent>& out,
                                 std::size_t& taken) {
  if (!StartsSequence(f)) return ParseResult::Rejected;
  CsiParams c;
  const long r = ScanCsi(f.buf, f.len, 2, c);
  if (r == 0) return Unfinished(f, taken);
  if (r == -2) {
    // Nothing that starts a sequence came after the introducer: it was
    // Alt-[ or Alt-O, and the byte after it is a key of its own.
    EmitKey(out, AltKeyWord(f.buf[1]));
    taken = 2;
    return ParseResult::Accepted;
  }
  taken = std::size_t(r < 0 ? -r : r);
  if (r < 0) return ParseResult::Accepted;
  if (f.buf[1] == 'O') {
    Ss3Key(c, out);
    return ParseResult::Accepted;
  }
  if (SgrMouse(c, out) == ParseResult::Accepted || PrivateForm(c) == ParseResult::Accepted ||
      ModifyOtherKeys(c, f.eraseChar, out) == ParseResult::Accepted ||
      CsiU(c, f.eraseChar, out) == ParseResult::Accepted ||
      CursorReport(c) == ParseResult::Accepted)
    return ParseResult::Accepted;
  CsiKey(c, out);
  return ParseResult::Accepted;
}

// Esc as the Alt prefix (xterm's metaSendsEscape, tmux, VTE, the console);
// Esc before anything that has no Alt form is the Esc key, and the byte
// after it is parsed afresh.
ParseResult ParseAltKey(const Front& f, std::vector<InputEvent>& out, std::size_t& taken) {
  if (f.buf[0] != kEsc || f.len < 2) return ParseResult::Rejected;
  const Byte b1 = f.buf[1];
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
  EmitKey(out, w != 0 ? w : keys::kEsc);
  taken = w != 0 ? 2 : 1;
  return ParseResult::Accepted;
}

using Grammar = ParseResult (*)(const Front&, std::vector<InputEvent>&, std::size_t&);

// Asks the grammars in order until one does not reject the bytes; answers
// the bytes taken, 0 for NeedMore.
template <Grammar... grammars>
std::size_t FirstOf(const Front& f, std::vector<InputEvent>& out) {
  std::size_t taken = 0;
  ParseResult r = ParseResult::Rejected;
  const bool decided = (((r = grammars(f, out, taken)) != ParseResult::Rejected) || ...);
  if (!decided) return 1;  // no grammar knows the byte: dropped
  return r == ParseResult::Accepted ? taken : 0;
}

// Parses the front of the buffer. Returns the number of bytes taken (events
// appended to out), or 0 for NeedMore. With atTimeout, never returns 0.
std::size_t ParseFront(const InputDecoder& d, bool atTimeout, std::vector<InputEvent>& out) {
  const Front f{d.buf, d.len, atTimeout, d.utf8, d.eraseChar};
  if (f.buf[0] != kEsc) return FirstOf<ParseAsciiByte, ParseLatin1, ParseUtf8>(f, out);
  // The last accepts whatever begins with Esc.
  return FirstOf<ParseLoneEsc, ParseIntroducer, ParseRawKey, ParseX10Mouse, ParseControlSequence,
                 ParseAltKey>(f, out);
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

int EscapeDelayFrom(const char* text) {
  if (text && *text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end && *end == 0 && v >= 0 && v <= 1000) return int(v);
  }
  return kDefaultEscapeDelayMs;
}

}  // namespace tdms
