#include "platform/terminal_output.h"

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
CellLook LookOf(Byte attr, bool mono) {
  CellLook k{attr & 0x0F, (attr >> 4) & 7, (attr >> 7) & 1, 0};
  if (!mono) return k;
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  if (bg == 7 && fg == 0) return {0, 7, k.blink, 0};
  if (fg == 0 && bg == 0) return {0, 0, k.blink, 0};
  return {(attr & 8) ? 15 : 7, 0, k.blink, fg == 1 ? 1 : 0};
}

void AppendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  if (n == 0) buf[len++] = '0';
  while (n > 0) {
    buf[len++] = char('0' + n % 10);
    n /= 10;
  }
  while (len > 0) out.push_back(buf[--len]);
}

void AppendColour(std::string& out, const TerminalCaps& caps, int colour, bool background) {
  if (caps.trueColor) {
    out += background ? "48;2;" : "38;2;";
    AppendNumber(out, kVgaRgb[colour][0]);
    out.push_back(';');
    AppendNumber(out, kVgaRgb[colour][1]);
    out.push_back(';');
    AppendNumber(out, kVgaRgb[colour][2]);
    return;
  }
  int code = kAnsiOfPc[colour & 7] + (background ? 40 : 30) + ((colour & 8) ? 60 : 0);
  AppendNumber(out, code);
}

void SetLook(TerminalWriter& w, const CellLook& k, std::string& out) {
  if (k.fg == w.fg && k.bg == w.bg && k.blink == w.blink && k.underline == w.underline) return;
  out += "\x1b[";
  bool first = true;
  auto sep = [&] {
    if (!first) out.push_back(';');
    first = false;
  };
  if (k.fg != w.fg) {
    sep();
    AppendColour(out, w.caps, k.fg, false);
  }
  if (k.bg != w.bg) {
    sep();
    AppendColour(out, w.caps, k.bg, true);
  }
  if (k.blink != w.blink) {
    sep();
    out += k.blink ? "5" : "25";
  }
  if (k.underline != w.underline) {
    sep();
    out += k.underline ? "4" : "24";
  }
  out.push_back('m');
  w.fg = k.fg;
  w.bg = k.bg;
  w.blink = k.blink;
  w.underline = k.underline;
}

void MoveTo(TerminalWriter& w, int row, int col, std::string& out) {
  if (w.atRow == row && w.atCol == col) return;
  out += "\x1b[";
  if (w.atRow == row) {
    AppendNumber(out, col + 1);
    out.push_back('G');
  } else {
    AppendNumber(out, row + 1);
    if (col > 0) {
      out.push_back(';');
      AppendNumber(out, col + 1);
    }
    out.push_back('H');
  }
  w.atRow = row;
  w.atCol = col;
}

void ResetLook(TerminalWriter& w, std::string& out) {
  out += "\x1b[0m";
  w.fg = w.bg = -1;  // the terminal's own colours: not a PC colour
  w.blink = w.underline = 0;
}

void ShowTooSmall(TerminalWriter& w, const TerminalFrame& f, std::string& out) {
  ResetLook(w, out);
  out += "\x1b[H\x1b[2J\x1b[?25l";
  w.cursorShown = 0;
  std::string msg = "Terminal too small: needs ";
  AppendNumber(msg, f.columns);
  msg.push_back('x');
  AppendNumber(msg, f.rows);
  msg += ", has ";
  AppendNumber(msg, w.termColumns);
  msg.push_back('x');
  AppendNumber(msg, w.termRows);
  msg += ". Please enlarge the window.";
  if (int(msg.size()) > w.termColumns) msg.resize(w.termColumns > 0 ? w.termColumns : 0);
  out += msg;
  w.atRow = w.atCol = -1;
}

}  // namespace

CursorStyle ClassifyCursor(Byte first, Byte last, int cellLines) {
  if ((first & 0x20) || first > last) return CursorStyle::Hidden;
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
  w.fg = w.bg = w.blink = w.underline = -1;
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

void RenderFrame(TerminalWriter& w, const TerminalFrame& f, std::string& out) {
  if (f.columns > w.termColumns || f.rows > w.termRows) {
    if (!w.tooSmall) {
      ShowTooSmall(w, f, out);
      w.tooSmall = true;
      w.frontValid = false;
    }
    return;
  }
  if (w.tooSmall) {
    w.tooSmall = false;
    w.frontValid = false;
  }
  const std::size_t n = std::size_t(f.columns) * f.rows;
  const bool full = !w.frontValid || w.frontColumns != f.columns || w.frontRows != f.rows;
  if (full) {
    ResetLook(w, out);
    out += "\x1b[H\x1b[2J";
    w.atRow = w.atCol = 0;
    w.front.assign(n, 0);
    w.frontColumns = f.columns;
    w.frontRows = f.rows;
    w.frontValid = true;
  }
  for (int r = 0; r < f.rows; ++r) {
    const std::size_t rowStart = std::size_t(r) * f.columns;
    for (int c = 0; c < f.columns; ++c) {
      const Word v = f.cells[rowStart + c];
      if (!full && w.front[rowStart + c] == v) continue;
      w.front[rowStart + c] = v;
      MoveTo(w, r, c, out);
      SetLook(w, LookOf(Byte(v >> 8), f.mono), out);
      const Byte ch = Byte(v & 0xFF);
      if (w.caps.utf8)
        AppendCp437Utf8(ch, out);
      else
        out.push_back(Cp437ToAscii(ch));
      // In the last column the terminal cursor stays put (autowrap is off,
      // and some terminals keep a pending wrap): its place is unknown.
      if (c + 1 >= w.termColumns) {
        w.atRow = w.atCol = -1;
      } else {
        w.atCol = c + 1;
      }
    }
  }
  CursorStyle style = f.cursorVisible ? f.cursorStyle : CursorStyle::Hidden;
  if (f.cursorRow < 0 || f.cursorRow >= f.rows || f.cursorCol < 0 || f.cursorCol >= f.columns)
    style = CursorStyle::Hidden;
  if (style == CursorStyle::Hidden) {
    if (w.cursorShown != 0) {
      out += "\x1b[?25l";
      w.cursorShown = 0;
    }
    return;
  }
  MoveTo(w, f.cursorRow, f.cursorCol, out);
  if (w.styleSent != int(style)) {
    if (w.caps.linuxConsole) {
      out += style == CursorStyle::Thin ? "\x1b[?2c" : style == CursorStyle::Thick ? "\x1b[?4c" : "\x1b[?6c";
    } else {
      out += style == CursorStyle::Thin ? "\x1b[3 q" : style == CursorStyle::Thick ? "\x1b[1 q" : "\x1b[2 q";
    }
    w.styleSent = int(style);
  }
  if (w.cursorShown != 1) {
    out += "\x1b[?25h";
    w.cursorShown = 1;
  }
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
