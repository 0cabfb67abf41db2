#include "platform/terminal_output.h"

#include <cstring>

#include "platform/cp437.h"

namespace tdms {

namespace {

// The PC's 16 text colours as a VGA shows them.
constexpr Byte kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// PC colour bits are R G B from high to low; ANSI's are B G R.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct CellLook {
  int fg, bg, blink, underline;
};

// How an attribute looks. On a monochrome adapter only a few looks exist:
// normal, bright, underline, reverse and invisible.
constexpr CellLook LookOf(Byte attr, bool mono) {
  CellLook k{attr & 0x0F, (attr >> 4) & 7, (attr >> 7) & 1, 0};
  if (!mono) return k;
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  if (bg == 7 && fg == 0) return {0, 7, k.blink, 0};
  if (fg == 0 && bg == 0) return {0, 0, k.blink, 0};
  return {(attr & 8) ? 15 : 7, 0, k.blink, fg == 1 ? 1 : 0};
}

// What a cell looks like on the terminal, packed: glyph code in bits 0-7,
// foreground 8-11, background 12-15, blink 16, underline 17. A blank (code 0
// shows as a space too) without underline shows only its background, so its
// foreground and blink are left out: cells that look alike compare equal.
constexpr std::uint32_t kLookFg = 0xF00, kLookBlink = 1u << 16;

constexpr std::uint32_t kLookUnderline = 1u << 17;

// The look bits (all but the glyph) of every attribute, colour and mono: the
// diff asks for one per changed cell, so it is a table look-up.
struct LookBits {
  std::uint32_t bits[2][256];
};

constexpr LookBits MakeLookBits() {
  LookBits t{};
  for (int m = 0; m < 2; ++m)
    for (int a = 0; a < 256; ++a) {
      const CellLook k = LookOf(Byte(a), m != 0);
      t.bits[m][a] = std::uint32_t(k.fg) << 8 | std::uint32_t(k.bg) << 12 |
                     std::uint32_t(k.blink) << 16 | std::uint32_t(k.underline) << 17;
    }
  return t;
}

constexpr LookBits kLookBits = MakeLookBits();

std::uint32_t ShownOf(Word v, bool mono) {
  Byte ch = Byte(v);
  if (ch == 0) ch = 0x20;
  std::uint32_t s = std::uint32_t(ch) | kLookBits.bits[mono ? 1 : 0][v >> 8];
  if (ch == 0x20 && !(s & kLookUnderline)) s &= ~(kLookFg | kLookBlink);
  return s;
}

bool IsBlank(std::uint32_t s) { return (s & 0xFF) == 0x20 && !(s >> 17 & 1); }

std::uint64_t Load64(const Word* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int DigitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of a frame gather in a stack buffer written through a plain pointer
// and go to the string in large pieces: a frame is mostly single bytes, and
// growing a string one byte at a time costs more than the diff itself.
class Out {
 public:
  // Room for one cell's worst case: a move, a full SGR in 24-bit colour and
  // a glyph, or a short gap written again.
  static constexpr int kCellRoom = 128;

  explicit Out(std::string& s) : s_(s), p_(buf_) {}
  ~Out() { Flush(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  void Room(int n) {
    if (buf_ + sizeof buf_ - p_ < n) Flush();
  }
  void Flush() {
    s_.append(buf_, std::size_t(p_ - buf_));
    p_ = buf_;
  }
  void push_back(char c) { *p_++ = c; }
  template <std::size_t N>
  Out& operator+=(const char (&lit)[N]) {
    std::memcpy(p_, lit, N - 1);
    p_ += N - 1;
    return *this;
  }
  Out& operator+=(const char* text) {
    Append(text, std::strlen(text));
    return *this;
  }
  void Append(const char* bytes, std::size_t n) {
    std::memcpy(p_, bytes, n);
    p_ += n;
  }

 private:
  std::string& s_;
  char* p_;
  char buf_[4096];
};

template <typename Sink>
void AppendNumber(Sink& out, int n) {
  char buf[12];
  int len = 0;
  if (n == 0) buf[len++] = '0';
  while (n > 0) {
    buf[len++] = char('0' + n % 10);
    n /= 10;
  }
  while (len > 0) out.push_back(buf[--len]);
}


int ColourLength(const TerminalCaps& caps, int colour, bool background) {
  if (caps.trueColor)
    return 5 + DigitCount(kVgaRgb[colour][0]) + 1 + DigitCount(kVgaRgb[colour][1]) + 1 +
           DigitCount(kVgaRgb[colour][2]);
  return (colour & 8) && background ? 3 : 2;
}

void AppendColour(Out& out, const TerminalCaps& caps, int colour, bool background) {
  if (caps.trueColor) {
    out += background ? "48;2;" : "38;2;";
    AppendNumber(out, kVgaRgb[colour][0]);
    out.push_back(';');
    AppendNumber(out, kVgaRgb[colour][1]);
    out.push_back(';');
    AppendNumber(out, kVgaRgb[colour][2]);
    return;
  }
  AppendNumber(out, AnsiColourCode(colour, background));
}

// SGR parameters gathered for one change, separators included.
struct Params {
  char text[48];
  int len = 0;
  void Add(const char* p) {
    if (len > 0) text[len++] = ';';
    while (*p) text[len++] = *p++;
  }
  void AddCode(int n) {
    char num[4] = {char('0' + n / 10), char('0' + n % 10), 0, 0};
    Add(n >= 10 ? num : num + 1);
  }
};

// SetLook for a terminal of 8 colours or none, by the shorter of naming what
// differs and a reset followed by what the cell needs. With 8 colours a
// bright foreground is its dark one in bold (as the Linux console shows
// bold). Without colours the looks are the monochrome adapter's (the frame
// is read so): bright is bold, black on grey is reverse, black on black is
// concealed. The state in force is kept as PC colours, bold as w.bold.
void SetLookFew(TerminalWriter& w, std::uint32_t s, Out& out) {
  const int fg = int(s >> 8 & 0xF), bg = int(s >> 12 & 0xF), blink = int(s >> 16 & 1),
            underline = int(s >> 17 & 1);
  const bool blank = IsBlank(s), colour = w.caps.colours >= 8;
  const int bold = fg >> 3;
  Params delta, reset;
  reset.Add("0");
  if (colour) {
    if (!blank && (w.fg < 0 || (w.fg & 7) != (fg & 7))) delta.AddCode(30 + kAnsiOfPc[fg & 7]);
    if (!blank && bold != w.bold) delta.Add(bold ? "1" : "22");
    if (bg != w.bg) delta.AddCode(40 + kAnsiOfPc[bg & 7]);
    if (!blank) {
      reset.AddCode(30 + kAnsiOfPc[fg & 7]);
      if (bold) reset.Add("1");
    }
    reset.AddCode(40 + kAnsiOfPc[bg & 7]);
  } else {
    // Reverse and conceal go by the pair: always the reset.
    if (!blank && bold) reset.Add("1");
    if (bg != 0) reset.Add("7");
    if (!blank && fg == 0 && bg == 0) reset.Add("8");
  }
  if (!blank && blink != w.blink) delta.Add(blink ? "5" : "25");
  if (underline != w.underline) delta.Add(underline ? "4" : "24");
  if (!blank && blink) reset.Add("5");
  if (underline) reset.Add("4");
  if (colour && delta.len == 0) return;
  const bool useReset = !colour || reset.len < delta.len;
  const Params& p = useReset ? reset : delta;
  out += "\x1b[";
  out.Append(p.text, std::size_t(p.len));
  out.push_back('m');
  if (useReset) {
    w.fg = colour ? -1 : 7;  // the terminal's own colours; plain, for a blank
    w.bold = 0;
    w.blink = 0;
  }
  if (!blank) {
    w.fg = fg;
    w.bold = bold;
    w.blink = blink;
  }
  w.bg = bg;
  w.underline = underline;
}

// Brings the SGR state to what the cell needs (a blank needs only its
// background and underline), by the shorter of naming what differs and a
// reset followed by what the cell needs.
void SetLook(TerminalWriter& w, std::uint32_t s, Out& out) {
  // Most cells take the look of the one before: nothing to send.
  if (int(s >> 12 & 0xF) == w.bg && int(s >> 17 & 1) == w.underline &&
      (IsBlank(s) || (int(s >> 8 & 0xF) == w.fg && int(s >> 16 & 1) == w.blink)))
    return;
  if (!w.caps.trueColor && w.caps.colours < 16) {
    SetLookFew(w, s, out);
    return;
  }
  const int fg = int(s >> 8 & 0xF), bg = int(s >> 12 & 0xF), blink = int(s >> 16 & 1),
            underline = int(s >> 17 & 1);
  const bool blank = IsBlank(s);
  const bool needFg = !blank && fg != w.fg, needBlink = !blank && blink != w.blink;
  const bool needBg = bg != w.bg, needUnderline = underline != w.underline;
  if (!needFg && !needBg && !needBlink && !needUnderline) return;
  // Lengths of the parameter lists, separators included.
  int delta = -1;
  if (needFg) delta += 1 + ColourLength(w.caps, fg, false);
  if (needBg) delta += 1 + ColourLength(w.caps, bg, true);
  if (needBlink) delta += 1 + (blink ? 1 : 2);
  if (needUnderline) delta += 1 + (underline ? 1 : 2);
  int reset = 1 + 1 + ColourLength(w.caps, bg, true);
  if (!blank) reset += 1 + ColourLength(w.caps, fg, false) + (blink ? 2 : 0);
  if (underline) reset += 2;
  out += "\x1b[";
  if (reset < delta) {
    out.push_back('0');
    w.fg = -1;  // the terminal's own colours
    w.blink = w.underline = 0;
    if (!blank) {
      out.push_back(';');
      AppendColour(out, w.caps, fg, false);
      w.fg = fg;
    }
    out.push_back(';');
    AppendColour(out, w.caps, bg, true);
    w.bg = bg;
    if (!blank && blink) {
      out += ";5";
      w.blink = 1;
    }
    if (underline) {
      out += ";4";
      w.underline = 1;
    }
    out.push_back('m');
    return;
  }
  bool first = true;
  auto sep = [&] {
    if (!first) out.push_back(';');
    first = false;
  };
  if (needFg) {
    sep();
    AppendColour(out, w.caps, fg, false);
    w.fg = fg;
  }
  if (needBg) {
    sep();
    AppendColour(out, w.caps, bg, true);
    w.bg = bg;
  }
  if (needBlink) {
    sep();
    out += blink ? "5" : "25";
    w.blink = blink;
  }
  if (needUnderline) {
    sep();
    out += underline ? "4" : "24";
    w.underline = underline;
  }
  out.push_back('m');
}

int GlyphLength(const TerminalCaps& caps, Byte ch) {
  return caps.utf8 ? kCp437Utf8.length[ch] : 1;
}

void AppendGlyph(const TerminalCaps& caps, Byte ch, Out& out) {
  if (ch == 0x20)
    out.push_back(' ');
  else if (caps.utf8)
    out.Append(kCp437Utf8.bytes[ch], kCp437Utf8.length[ch]);
  else
    out.push_back(Cp437ToAscii(ch));
}

// A relative move of n cells: "ESC [ n X", the count left out when it is 1.
int StepLength(int n) { return n == 1 ? 3 : 3 + DigitCount(n); }

void AppendStep(Out& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out.push_back(final);
}

// Cost and bytes of getting along row `row` from column `from` to `to`
// (both known): nothing, CR, a step left or right, CHA, or writing the
// unchanged cells between again when they look right in the SGR in force.
int AlongLength(const TerminalWriter& w, int row, int from, int to, bool& resend) {
  resend = false;
  if (from == to) return 0;
  int best = 3 + (to > 0 ? DigitCount(to + 1) : 0);  // CHA
  if (to == 0) best = 1;                                // CR
  const int step = StepLength(to > from ? to - from : from - to);
  if (step < best) best = step;
  if (to > from && w.frontValid) {
    const std::uint32_t* shown = &w.front[std::size_t(row) * w.frontColumns];
    int len = 0;
    for (int c = from; c < to && len < best; ++c) {
      const std::uint32_t s = shown[c];
      const bool fits = IsBlank(s) ? int(s >> 12 & 0xF) == w.bg && w.underline == 0
                                   : int(s >> 8 & 0xF) == w.fg && int(s >> 12 & 0xF) == w.bg &&
                                         int(s >> 16 & 1) == w.blink &&
                                         int(s >> 17 & 1) == w.underline;
      if (!fits) {
        len = best;
        break;
      }
      len += GlyphLength(w.caps, Byte(s));
    }
    if (len < best) {
      best = len;
      resend = true;
    }
  }
  return best;
}

void AppendAlong(TerminalWriter& w, int row, int from, int to, bool resend, Out& out) {
  if (from == to) return;
  if (resend) {
    const std::uint32_t* shown = &w.front[std::size_t(row) * w.frontColumns];
    for (int c = from; c < to; ++c) AppendGlyph(w.caps, Byte(shown[c]), out);
    return;
  }
  int cha = 3 + (to > 0 ? DigitCount(to + 1) : 0);
  if (to == 0) {
    out.push_back('\r');
    return;
  }
  const int n = to > from ? to - from : from - to;
  if (StepLength(n) < cha) {
    AppendStep(out, n, to > from ? 'C' : 'D');
    return;
  }
  out += "\x1b[";
  AppendNumber(out, to + 1);
  out.push_back('G');
}

// Moves the terminal cursor to row, col by the cheapest of CUP, moves along
// the row, and a step up or down followed by a move along the new row.
void MoveTo(TerminalWriter& w, int row, int col, Out& out) {
  if (w.atRow == row && w.atCol == col) return;
  const int cup = row == 0 && col == 0 ? 3
                  : col == 0           ? 3 + DigitCount(row + 1)
                                       : 4 + DigitCount(row + 1) + DigitCount(col + 1);
  if (w.atRow >= 0 && w.atCol >= 0) {
    bool resend = false;
    if (w.atRow == row) {
      const int along = AlongLength(w, row, w.atCol, col, resend);
      if (along <= cup) {
        AppendAlong(w, row, w.atCol, col, resend, out);
        w.atCol = col;
        return;
      }
    } else {
      const int dy = row > w.atRow ? row - w.atRow : w.atRow - row;
      const int along = AlongLength(w, row, w.atCol, col, resend);
      if (StepLength(dy) + along < cup) {
        AppendStep(out, dy, row > w.atRow ? 'B' : 'A');
        AppendAlong(w, row, w.atCol, col, resend, out);
        w.atRow = row;
        w.atCol = col;
        return;
      }
    }
  }
  out += "\x1b[";
  if (row > 0 || col > 0) AppendNumber(out, row + 1);
  if (col > 0) {
    out.push_back(';');
    AppendNumber(out, col + 1);
  }
  out.push_back('H');
  w.atRow = row;
  w.atCol = col;
}

template <typename Sink>
void ResetLook(TerminalWriter& w, Sink& out) {
  out += "\x1b[0m";
  w.fg = w.bg = -1;  // the terminal's own colours: not a PC colour
  w.blink = w.underline = w.bold = 0;
}

// The look of a blank of background bg: a space, no underline.
std::uint32_t BlankLook(int bg) { return 0x20u | std::uint32_t(bg) << 12; }

// Clears the terminal for a full redraw, filled with the background most of
// the frame's blanks show: the erase paints with the background in force
// (back-colour erase), so those cells need no bytes of their own. A
// terminal without it gets a plain clear. Outside
// the frame the terminal keeps its own colours, so a larger terminal gets
// the default erase and each frame row is filled by ECH instead.
void ClearToFill(TerminalWriter& w, const TerminalFrame& f, Out& out) {
  const std::size_t n = std::size_t(f.columns) * f.rows;
  if (!w.caps.bce) {
    // The erase paints the terminal's own background, which no PC colour
    // is: every cell is written.
    ResetLook(w, out);
    out += "\x1b[H\x1b[2J";
    w.atRow = w.atCol = 0;
    w.front.assign(n, ~std::uint32_t(0));
    return;
  }
  int count[16] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t s = ShownOf(f.cells[i], f.mono);
    if (IsBlank(s)) ++count[s >> 12 & 0xF];
  }
  int fill = 0;
  for (int b = 1; b < 16; ++b)
    if (count[b] > count[fill]) fill = b;
  const bool fits = f.columns == w.termColumns && f.rows == w.termRows;
  if (fits) {
    // Reset, then only the fill background: "ESC [ 0 ; bg m".
    out += "\x1b[0;";
    AppendColour(out, w.caps, fill, true);
    out += "m\x1b[H\x1b[2J";
    w.fg = -1;
    w.bg = fill;
    w.blink = w.underline = w.bold = 0;
    w.atRow = w.atCol = 0;
  } else {
    ResetLook(w, out);
    out += "\x1b[H\x1b[2J";
    w.atRow = w.atCol = 0;
    if (count[fill] == 0) {
      w.front.assign(n, ~std::uint32_t(0));  // no blanks: every cell is sent
      return;
    }
    SetLook(w, BlankLook(fill), out);
    for (int r = 0; r < f.rows; ++r) {
      out.Room(Out::kCellRoom);
      if (r > 0) out += "\x1b[B";
      AppendStep(out, f.columns, 'X');
    }
    w.atRow = f.rows - 1;
  }
  w.front.assign(n, BlankLook(fill));
}

// Where a blank differs from the terminal, a run of like blanks may be
// cheaper to erase (ECH, or EL for the rest of the row) than to write.
// Erases the run starting at row r, column c when it is, moving there first,
// and returns the column after the run either way; `erased` tells which.
int EraseRun(TerminalWriter& w, const TerminalFrame& f, int r, int c, std::uint32_t s, Out& out,
             bool& erased) {
  const std::size_t rowStart = std::size_t(r) * f.columns;
  const Word* cells = f.cells + rowStart;
  std::uint32_t* shown = w.front.data() + rowStart;
  int end = c, differ = 0;
  // Equal words need no look of their own.
  while (end < f.columns && (cells[end] == cells[c] || ShownOf(cells[end], f.mono) == s)) {
    if (shown[end] != s) ++differ;
    ++end;
  }
  // EL would erase past the frame's edge on a wider terminal.
  const bool tail = end == f.columns && f.columns == w.termColumns;
  const int n = end - c;
  // ECH leaves the cursor where it was: reckon on a step to the run's end.
  const int cost = tail ? 3 : StepLength(n) + 4;
  erased = differ > cost;
  if (!erased) return end;
  if (w.atRow != r || w.atCol != c) MoveTo(w, r, c, out);
  SetLook(w, s, out);
  if (tail) {
    out += "\x1b[K";
  } else {
    AppendStep(out, n, 'X');
  }
  Word* last = w.lastCells.data() + rowStart;
  for (int k = c; k < end; ++k) {
    shown[k] = s;
    last[k] = cells[k];
  }
  return end;
}

void ShowTooSmall(TerminalWriter& w, const TerminalFrame& f, std::string& out) {
  ResetLook(w, out);
  out += "\x1b[H\x1b[2J\x1b[?25l";
  w.cursorShown = 0;
  const std::vector<std::string> lines =
      TooSmallLines(f.columns, f.rows, w.termColumns, w.termRows, w.tooSmallNote);
  for (std::size_t i = 0; i < lines.size() && int(i) < w.termRows; ++i) {
    out += "\x1b[";
    AppendNumber(out, int(i) + 1);
    out += "H";
    out += lines[i];
  }
  w.atRow = w.atCol = -1;
}

// Appends text to lines, broken at blanks so that no line is wider than
// width; a word wider than the line is cut where the line ends.
void WrapInto(const std::string& text, int width, std::vector<std::string>& lines) {
  const std::size_t cap = std::size_t(width > 1 ? width : 1);
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    i = end;
    if (word.empty()) break;
    if (!line.empty() && line.size() + 1 + word.size() <= cap) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    while (word.size() > cap) {
      lines.push_back(word.substr(0, cap));
      word.erase(0, cap);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> TooSmallLines(int needColumns, int needRows, int columns, int rows,
                                       const std::string& note) {
  std::string size = std::to_string(needColumns) + "x" + std::to_string(needRows);
  std::string text = "Terminal too small: needs " + size + ", has " + std::to_string(columns) +
                     "x" + std::to_string(rows) + ". Please enlarge the window to " + size +
                     " or more, or press Ctrl-Q to leave.";
  std::vector<std::string> lines;
  WrapInto(text, columns, lines);
  if (!note.empty()) {
    lines.emplace_back();
    WrapInto(note, columns, lines);
  }
  return lines;
}

void SetTooSmallNote(TerminalWriter& w, const std::string& note) {
  if (note == w.tooSmallNote) return;
  w.tooSmallNote = note;
  w.tooSmall = false;  // shown again at the next frame
}

TerminalLook TerminalLookOf(Byte attr, bool mono) {
  const CellLook k = LookOf(attr, mono);
  return {k.fg, k.bg, k.blink != 0, k.underline != 0};
}

std::uint32_t PcColourRgb(int c) {
  const Byte* rgb = kVgaRgb[c & 15];
  return std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
}

int AnsiColourCode(int c, bool background) {
  return kAnsiOfPc[c & 7] + (background ? 40 : 30) + ((c & 8) ? 60 : 0);
}

CursorStyle ClassifyCursor(Byte firstReg, Byte lastReg, int cellLines) {
  // The scan lines are bits 0-4 of each register; the rest is the disable
  // bit, unused bits and the skew.
  const int first = firstReg & 0x1F, last = lastReg & 0x1F;
  if ((firstReg & 0x20) || first > last) return CursorStyle::Hidden;
  if (first == 0) return CursorStyle::Full;
  const int thinLimit = cellLines == 8 ? 3 : 2;
  return (last - first + 1) <= thinLimit ? CursorStyle::Thin : CursorStyle::Thick;
}

void InitTerminalWriter(TerminalWriter& w, const TerminalCaps& caps) {
  w = TerminalWriter{};
  w.caps = caps;
}

void InvalidateTerminal(TerminalWriter& w) {
  w.frontValid = false;
  w.atRow = w.atCol = -1;
  w.fg = w.bg = w.blink = w.underline = w.bold = -1;
  w.cursorShown = -1;
  w.styleSent = -1;
}

void SetTerminalSize(TerminalWriter& w, int columns, int rows) {
  if (columns == w.termColumns && rows == w.termRows) return;
  w.termColumns = columns;
  w.termRows = rows;
  w.tooSmall = false;
  InvalidateTerminal(w);
}

namespace {

// Shows the size message in place of a frame too large for the terminal:
// true while it is up (the frame is not drawn).
bool TooSmallInstead(TerminalWriter& w, const TerminalFrame& f, std::string& out) {
  if (f.columns > w.termColumns || f.rows > w.termRows) {
    if (!w.tooSmall) {
      ShowTooSmall(w, f, out);
      w.tooSmall = true;
      w.frontValid = false;
    }
    return true;
  }
  if (w.tooSmall) {
    w.tooSmall = false;
    w.frontValid = false;
  }
  return false;
}

// Sends the cells of row r that look different from the front buffer, and
// records the row's words in lastCells. With sameWords, lastCells hold the
// words whose looks the front buffer has, so equal words are skipped.
void RenderRow(TerminalWriter& w, const TerminalFrame& f, int r, bool sameWords, Out& o) {
  const std::size_t rowStart = std::size_t(r) * f.columns;
  const Word* cells = f.cells + rowStart;
  Word* last = w.lastCells.data() + rowStart;
  if (sameWords && std::memcmp(cells, last, std::size_t(f.columns) * sizeof(Word)) == 0) return;
  std::uint32_t* shown = w.front.data() + rowStart;
  // Blanks before this column are written, not erased; without background
  // colour erase every blank is.
  int writeUntil = w.caps.bce ? 0 : f.columns;
  // The look of the word last looked at, starting from the row's first.
  Word lookWord = cells[0];
  std::uint32_t look = ShownOf(lookWord, f.mono);
  for (int c = 0; c < f.columns; ++c) {
    if (sameWords) {
      // Equal words four at a time, then one at a time.
      while (c + 4 <= f.columns && Load64(cells + c) == Load64(last + c)) c += 4;
      while (c < f.columns && cells[c] == last[c]) ++c;
      if (c >= f.columns) break;
    }
    // A run of like words (a row of blanks, a frame line) has one look.
    if (cells[c] != lookWord) {
      lookWord = cells[c];
      look = ShownOf(lookWord, f.mono);
    }
    last[c] = cells[c];
    const std::uint32_t s = look;
    if (shown[c] == s) continue;
    o.Room(Out::kCellRoom);
    if (c >= writeUntil && IsBlank(s)) {
      bool erased = false;
      const int end = EraseRun(w, f, r, c, s, o, erased);
      if (erased) {
        c = end - 1;
        continue;
      }
      writeUntil = end;  // the rest of the run has no more to erase
    }
    if (w.atRow != r || w.atCol != c) MoveTo(w, r, c, o);
    shown[c] = s;
    SetLook(w, s, o);
    AppendGlyph(w.caps, Byte(s), o);
    // In the last column the terminal cursor stays put (autowrap is off,
    // and some terminals keep a pending wrap): its place is unknown.
    if (c + 1 >= w.termColumns) {
      w.atRow = w.atCol = -1;
    } else {
      w.atCol = c + 1;
    }
  }
}

// The text cursor: hidden, or moved to its cell with its shape.
void PlaceCursor(TerminalWriter& w, const TerminalFrame& f, Out& o) {
  CursorStyle style = f.cursorVisible ? f.cursorStyle : CursorStyle::Hidden;
  if (f.cursorRow < 0 || f.cursorRow >= f.rows || f.cursorCol < 0 || f.cursorCol >= f.columns)
    style = CursorStyle::Hidden;
  if (style == CursorStyle::Hidden) {
    if (w.cursorShown != 0) {
      o += "\x1b[?25l";
      w.cursorShown = 0;
    }
    return;
  }
  MoveTo(w, f.cursorRow, f.cursorCol, o);
  if (w.styleSent != int(style)) {
    if (w.caps.linuxConsole) {
      o += style == CursorStyle::Thin ? "\x1b[?2c" : style == CursorStyle::Thick ? "\x1b[?4c" : "\x1b[?6c";
    } else {
      o += style == CursorStyle::Thin ? "\x1b[3 q" : style == CursorStyle::Thick ? "\x1b[1 q" : "\x1b[2 q";
    }
    w.styleSent = int(style);
  }
  if (w.cursorShown != 1) {
    o += "\x1b[?25h";
    w.cursorShown = 1;
  }
}

}  // namespace

void RenderFrame(TerminalWriter& w, const TerminalFrame& frame, std::string& out) {
  const std::uint64_t lastSerial = w.lastSerial;
  w.lastSerial = 0;  // lastCells are the frame's only once every row is looked at
  if (TooSmallInstead(w, frame, out)) return;
  // A terminal without colours shows the monochrome adapter's looks.
  TerminalFrame f = frame;
  f.mono = frame.mono || w.caps.colours == 0;
  Out o(out);
  const std::size_t n = std::size_t(f.columns) * f.rows;
  const bool full = !w.frontValid || w.frontColumns != f.columns || w.frontRows != f.rows;
  if (full) {
    ClearToFill(w, f, o);
    w.frontColumns = f.columns;
    w.frontRows = f.rows;
    w.frontValid = true;
  }
  // Rows whose cell words are as last time are skipped with one compare, and
  // so are unchanged words in a changed row: the front buffer holds the look
  // of every last word.
  const bool sameWords = !full && w.lastCells.size() == n && w.lastMono == f.mono;
  if (w.lastCells.size() != n) w.lastCells.assign(n, 0);
  w.lastMono = f.mono;
  // Rows the composer says are as in the frame last shown need no look.
  const std::uint8_t* changed =
      sameWords && f.rowChanged && f.since != 0 && f.since == lastSerial ? f.rowChanged : nullptr;
  for (int r = 0; r < f.rows; ++r) {
    if (changed && !changed[r]) continue;
    RenderRow(w, f, r, sameWords, o);
  }
  w.lastSerial = f.serial;
  o.Room(Out::kCellRoom);
  PlaceCursor(w, f, o);
}

std::string TerminalEnterSequence(const TerminalCaps&) {
  // Alternate screen; no autowrap, so the bottom-right cell never scrolls;
  // Alt sends Esc (saved first, to be put back); mouse buttons, drags and
  // plain motion, reported in SGR form.
  return "\x1b[?1049h\x1b[?7l\x1b[?1036s\x1b[?1036h"
         "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
}

std::string TerminalLeaveSequence(const TerminalCaps& caps) {
  std::string s =
      "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1036r\x1b[?7h\x1b[0m";
  s += caps.linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
  s += "\x1b[?25h\x1b[?1049l";
  return s;
}

}  // namespace tdms
