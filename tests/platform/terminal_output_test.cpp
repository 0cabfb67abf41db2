#include "platform/terminal_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace tdms {
namespace {

// A small terminal that understands what the writer may send (CUP, CHA,
// CUU/CUD/CUF/CUB, CR, SGR, ED 2, EL, ECH, cursor visibility and shape, UTF-8
// text) and fails the test on anything else. Erases paint the background in
// force, as xterm's do. It checks output by its effect, not its exact bytes.
struct VirtualTerminal {
  struct Cell {
    char32_t glyph = U' ';
    int fg = -1, bg = -1;  // ANSI colour number, -1 default
    bool blink = false, underline = false;
  };
  int cols, rows;
  std::vector<Cell> cells;
  int row = 0, col = 0;
  int fg = -1, bg = -1;
  bool blink = false, underline = false;
  bool cursorShown = true;
  int shape = 0;

  VirtualTerminal(int c, int r) : cols(c), rows(r), cells(std::size_t(c) * r) {}

  Cell& At(int r, int c) { return cells[std::size_t(r) * cols + c]; }

  void Sgr(const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
      if (v == 0) {
        fg = bg = -1;
        blink = underline = false;
      } else if (v == 5) {
        blink = true;
      } else if (v == 25) {
        blink = false;
      } else if (v == 4) {
        underline = true;
      } else if (v == 24) {
        underline = false;
      } else if (v >= 30 && v <= 37) {
        fg = v - 30;
      } else if (v >= 90 && v <= 97) {
        fg = v - 90 + 8;
      } else if (v >= 40 && v <= 47) {
        bg = v - 40;
      } else if (v >= 100 && v <= 107) {
        bg = v - 100 + 8;
      } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        int rgb = p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4];
        (v == 38 ? fg : bg) = 1000 + rgb;  // true colour marked apart
        i += 4;
      } else {
        ADD_FAILURE() << "unexpected SGR " << v;
      }
    }
  }

  void Feed(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
      unsigned char b = s[i];
      if (b == 0x1B) {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[');
        i += 2;
        bool priv = false;
        if (s[i] == '?') {
          priv = true;
          ++i;
        }
        std::vector<int> p;
        int cur = -1;
        std::string inter;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';' || s[i] == ' ')) {
          if (s[i] == ';') {
            p.push_back(cur < 0 ? 0 : cur);
            cur = -1;
          } else if (s[i] == ' ') {
            inter += ' ';
          } else {
            cur = (cur < 0 ? 0 : cur) * 10 + (s[i] - '0');
          }
          ++i;
        }
        p.push_back(cur < 0 ? 0 : cur);
        ASSERT_LT(i, s.size());
        char fin = s[i++];
        if (priv) {
          if (p[0] == 25 && (fin == 'h' || fin == 'l')) {
            cursorShown = fin == 'h';
          } else if (fin != 'c') {
            ADD_FAILURE() << "unexpected private mode " << p[0] << fin;
          }
          continue;
        }
        if (inter == " " && fin == 'q') {
          shape = p[0];
        } else if (fin == 'H') {
          row = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
          col = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
        } else if (fin == 'G') {
          col = (p[0] > 0 ? p[0] : 1) - 1;
        } else if (fin == 'A' || fin == 'B' || fin == 'C' || fin == 'D') {
          const int n = p[0] > 0 ? p[0] : 1;
          // Like a terminal, stop at the edges; the writer must never need it.
          if (fin == 'A') row -= n;
          if (fin == 'B') row += n;
          if (fin == 'C') col += n;
          if (fin == 'D') col -= n;
          EXPECT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << "moved off the screen";
          row = std::clamp(row, 0, rows - 1);
          col = std::clamp(col, 0, cols - 1);
        } else if (fin == 'J' && p[0] == 2) {
          for (Cell& c : cells) c = Cell{U' ', fg, bg, false, false};
        } else if (fin == 'K' && p[0] == 0) {
          // Erases keep the cursor and paint only the background in force.
          for (int k = col; k < cols; ++k) At(row, k) = Cell{U' ', -1, bg, false, false};
        } else if (fin == 'X') {
          const int n = p[0] > 0 ? p[0] : 1;
          EXPECT_LE(col + n, cols) << "erase past the right edge";
          for (int k = col; k < std::min(cols, col + n); ++k)
            At(row, k) = Cell{U' ', -1, bg, false, false};
        } else if (fin == 'm') {
          Sgr(p);
        } else {
          ADD_FAILURE() << "unexpected sequence final " << fin;
        }
        continue;
      }
      if (b == '\r') {
        col = 0;
        ++i;
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte in output";
      char32_t u;
      int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      u = n == 1 ? b : (b & (0x7F >> n));
      for (int k = 1; k < n; ++k) u = (u << 6) | (s[i + k] & 0x3F);
      i += n;
      ASSERT_LT(row, rows);
      ASSERT_LT(col, cols) << "write past the right edge";
      At(row, col) = Cell{u, fg, bg, blink, underline};
      if (col < cols - 1) ++col;  // no autowrap
    }
  }
};

constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Whether the terminal shows frame f exactly (16-colour mode). A blank shows
// only its background, so its foreground and blink may be anything.
void ExpectShows(VirtualTerminal& t, const std::vector<Word>& cells, int cols, int rows) {
  int bad = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      Word v = cells[std::size_t(r) * cols + c];
      const VirtualTerminal::Cell& got = t.At(r, c);
      Byte a = Byte(v >> 8);
      int fg = kAnsiOfPc[a & 7] + ((a & 8) ? 8 : 0);
      int bg = kAnsiOfPc[(a >> 4) & 7];
      const bool blank = got.glyph == U' ' && !got.underline;
      if (got.glyph != Cp437ToUnicode(Byte(v)) || (!blank && got.fg != fg) || got.bg != bg ||
          (!blank && got.blink != bool(a & 0x80))) {
        if (++bad < 5) ADD_FAILURE() << "cell " << r << "," << c << " differs";
      }
    }
  EXPECT_EQ(bad, 0);
}

std::vector<Word> RandomFrame(std::mt19937& rng, int cols, int rows) {
  std::vector<Word> f(std::size_t(cols) * rows);
  for (Word& w : f) w = Word(rng());
  return f;
}

TerminalFrame FrameOf(const std::vector<Word>& cells, int cols, int rows) {
  TerminalFrame f;
  f.columns = cols;
  f.rows = rows;
  f.cells = cells.data();
  return f;
}

// A writer and the 80x25 terminal it talks to: Show renders the cells,
// feeds the bytes to the terminal and returns them.
struct WriterOnTerminal {
  TerminalWriter w;
  VirtualTerminal t{80, 25};
  WriterOnTerminal() { InitTerminalWriter(w, TerminalCaps{}); }
  std::string Show(const std::vector<Word>& cells) {
    std::string out;
    RenderFrame(w, FrameOf(cells, 80, 25), out);
    t.Feed(out);
    return out;
  }
};

TEST(TerminalOutput, FirstFrameShowsEveryCell) {
  std::mt19937 rng(1);
  for (int rows : {25, 43, 50}) {
    SCOPED_TRACE(rows);
    std::vector<Word> cells = RandomFrame(rng, 80, rows);
    TerminalWriter w;
    InitTerminalWriter(w, TerminalCaps{});
    SetTerminalSize(w, 100, 60);
    std::string out;
    RenderFrame(w, FrameOf(cells, 80, rows), out);
    VirtualTerminal t(100, 60);
    t.Feed(out);
    ExpectShows(t, cells, 80, rows);
  }
}

TEST(TerminalOutput, OnlyChangedCellsAreSentAndTheResultStaysExact) {
  std::mt19937 rng(7);
  std::vector<Word> cells = RandomFrame(rng, 80, 25);
  WriterOnTerminal screen;
  screen.Show(cells);
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const int changes = int(rng() % 12);
    for (int k = 0; k < changes; ++k) {
      std::size_t at = rng() % cells.size();
      // Runs of neighbours, last columns and the bottom-right corner too.
      int run = 1 + int(rng() % 5);
      if (k == 0 && step % 10 == 0) at = cells.size() - 1;
      for (int j = 0; j < run && at + j < cells.size(); ++j) cells[at + j] = Word(rng());
    }
    const std::string out = screen.Show(cells);
    if (changes == 0) {
      EXPECT_EQ(out, "");
    }
    ExpectShows(screen.t, cells, 80, 25);
    if (HasFailure()) return;
  }
}

TEST(TerminalOutput, ByteCostOfSmallAndWholeScreenChanges) {
  std::vector<Word> cells(80 * 25, 0x1720);
  TerminalWriter w;
  InitTerminalWriter(w, TerminalCaps{});
  std::string out;
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  const std::size_t fullBytes = out.size();

  struct Case {
    int row, col;
    Word value;
    std::size_t maxBytes;
    const char* what;
  };
  const Case cases[] = {
      {10, 40, 0x1741, 20, "a character, same colours"},
      {10, 41, 0x4E41, 30, "a character in new colours"},
      {24, 79, 0x70C9, 40, "the bottom-right corner, a box glyph"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cells[std::size_t(c.row) * 80 + c.col] = c.value;
    out.clear();
    RenderFrame(w, FrameOf(cells, 80, 25), out);
    EXPECT_GT(out.size(), 0u);
    EXPECT_LE(out.size(), c.maxBytes) << out.size();
  }
  // A whole-screen change of one attribute costs about a byte per cell,
  // not a move per cell.
  for (Word& v : cells) v = 0x1E00 | 'x';
  out.clear();
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  EXPECT_LT(out.size(), 80u * 25u + 25u * 10u);
  EXPECT_LE(fullBytes, 80u * 25u + 25u * 10u + 40u);
}

TEST(TerminalOutput, EachChangeTakesTheCheapestMoveAndColourChange) {
  // One writer through a sequence of single-cell changes on a blue screen;
  // each step's bytes are exact. Afterwards the terminal must show it all.
  std::vector<Word> cells(80 * 25, 0x1720);
  TerminalWriter w;
  InitTerminalWriter(w, TerminalCaps{});
  VirtualTerminal t(80, 25);
  std::string out;
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  t.Feed(out);
  struct Step {
    int row, col;
    Word value;
    const char* bytes;
    const char* what;
  };
  const Step steps[] = {
      {10, 40, 0x1741, "\x1b[11;41H\x1b[37mA", "position unknown: CUP; the first foreground"},
      {10, 43, 0x1742, "  B", "a short gap of blanks in the colours in force: written again"},
      {10, 50, 0x1743, "\x1b[6CC", "a longer gap: a step right"},
      {11, 51, 0x1744, "\x1b[BD", "the cell below: a step down"},
      {11, 0, 0x1745, "\rE", "the row's start: CR"},
      {11, 10, 0x1F20, "", "a blank in another foreground looks the same: nothing"},
      {11, 1, 0x4E20, "\x1b[41m ", "a blank needs only its background"},
      {11, 2, 0xCE41, "\x1b[93;5mA", "what differs: foreground and blink"},
      {11, 3, 0x1741, "\x1b[0;37;44mA", "a reset is shorter than three changes"},
      {5, 0, 0x1741, "\x1b[6HA", "up and back: CUP is shorter"},
      {5, 70, 0x1741, "\x1b[71GA", "far along the row: CHA"},
      {24, 79, 0x175A, "\x1b[25;80HZ", "the bottom-right cell"},
      {24, 78, 0x1759, "\x1b[25;79HY", "after the last column the place is unknown"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    cells[std::size_t(s.row) * 80 + s.col] = s.value;
    out.clear();
    RenderFrame(w, FrameOf(cells, 80, 25), out);
    EXPECT_EQ(out, s.bytes);
    t.Feed(out);
  }
  ExpectShows(t, cells, 80, 25);
}

TEST(TerminalOutput, SmallPaletteChangesStayExact) {
  // Few glyphs and colours, so gaps are often written again, blanks skip
  // their foreground and looks repeat: the shown screen must stay exact.
  std::mt19937 rng(11);
  const Word palette[] = {0x1720, 0x1741, 0x1F42, 0x4E20, 0x70C4, 0x9720, 0x1700, 0xCE41};
  auto pick = [&] { return palette[rng() % 8]; };
  std::vector<Word> cells(80 * 25);
  for (Word& v : cells) v = pick();
  WriterOnTerminal screen;
  screen.Show(cells);
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const int changes = 1 + int(rng() % 20);
    for (int k = 0; k < changes; ++k) cells[rng() % cells.size()] = pick();
    screen.Show(cells);
    ExpectShows(screen.t, cells, 80, 25);
    if (HasFailure()) return;
  }
}

TEST(TerminalOutput, BlankRunsAreErasedAndTheResultStaysExact) {
  // Boxes of blanks and of text open and close over each other, as menus
  // do; runs of blanks are erased rather than written. On a terminal larger
  // than the frame, everything outside it keeps the terminal's own colours.
  for (int termCols : {80, 100}) {
    SCOPED_TRACE(termCols);
    const int termRows = termCols == 80 ? 25 : 30;
    std::mt19937 rng(23);
    std::vector<Word> cells(80 * 25, 0x1720);
    TerminalWriter w;
    InitTerminalWriter(w, TerminalCaps{});
    SetTerminalSize(w, termCols, termRows);
    VirtualTerminal t(termCols, termRows);
    for (int step = 0; step < 200; ++step) {
      SCOPED_TRACE(step);
      const int top = int(rng() % 25), left = int(rng() % 80);
      const int bottom = std::min(25, top + 1 + int(rng() % 12));
      const int right = std::min(80, left + 1 + int(rng() % 60));
      const bool blank = rng() % 2 == 0;
      const Word attr = Word((rng() & 0xFF) << 8);
      for (int r = top; r < bottom; ++r)
        for (int c = left; c < right; ++c)
          cells[std::size_t(r) * 80 + c] =
              blank ? Word(attr | (rng() % 4 == 0 ? 0x00 : 0x20) | (rng() % 3 == 0 ? 0x0F00 : 0))
                    : Word(attr | (0x41 + rng() % 26));
      if (step % 50 == 0) InvalidateTerminal(w);
      std::string out;
      RenderFrame(w, FrameOf(cells, 80, 25), out);
      t.Feed(out);
      ExpectShows(t, cells, 80, 25);
      for (int r = 0; r < termRows; ++r)
        for (int c = 0; c < termCols; ++c) {
          if (r >= 25 || c >= 80) {
            ASSERT_EQ(t.At(r, c).bg, -1) << r << "," << c;
          }
        }
      if (HasFailure()) return;
    }
  }
}

TEST(TerminalOutput, FirstFrameErasesUnderTheMostCommonBackground) {
  // A blue screen with a line of text, a run of grey blanks and a green
  // tail: the clear paints the blue, ECH the grey and EL the green.
  std::vector<Word> cells(80 * 25, 0x1720);
  for (int c = 10; c < 20; ++c) cells[5 * 80 + c] = Word(0x4E00 | ('A' + c - 10));
  for (int c = 10; c < 30; ++c) cells[6 * 80 + c] = 0x7020;
  for (int c = 70; c < 80; ++c) cells[7 * 80 + c] = 0x2000;
  WriterOnTerminal screen;
  EXPECT_EQ(screen.Show(cells),
            "\x1b[0;44m\x1b[H\x1b[2J"
            "\x1b[6;11H\x1b[93;41mABCDEFGHIJ"
            "\x1b[7;11H\x1b[47m\x1b[20X"
            "\x1b[8;71H\x1b[42m\x1b[K"
            "\x1b[?25l");
  ExpectShows(screen.t, cells, 80, 25);
  // Closing the grey run again: the rest of the row is blue, so one EL.
  for (int c = 10; c < 30; ++c) cells[6 * 80 + c] = 0x1720;
  EXPECT_EQ(screen.Show(cells), "\x1b[7;11H\x1b[44m\x1b[K");
  ExpectShows(screen.t, cells, 80, 25);
}

TEST(TerminalOutput, CursorPositionVisibilityAndShape) {
  std::vector<Word> cells(80 * 25, 0x0720);
  TerminalWriter w;
  InitTerminalWriter(w, TerminalCaps{});
  VirtualTerminal t(80, 25);
  struct Step {
    bool visible;
    int row, col;
    CursorStyle style;
    bool shown;
    int shape;  // DECSCUSR expected afterwards
  };
  const Step steps[] = {
      {true, 4, 9, CursorStyle::Thin, true, 3},
      {true, 4, 10, CursorStyle::Thick, true, 1},
      {false, 4, 10, CursorStyle::Thick, false, 1},
      {true, 0, 0, CursorStyle::Full, true, 2},
      {true, 30, 0, CursorStyle::Thin, false, 2},  // off the screen: hidden
  };
  for (const Step& s : steps) {
    TerminalFrame f = FrameOf(cells, 80, 25);
    f.cursorVisible = s.visible;
    f.cursorRow = s.row;
    f.cursorCol = s.col;
    f.cursorStyle = s.style;
    std::string out;
    RenderFrame(w, f, out);
    t.Feed(out);
    EXPECT_EQ(t.cursorShown, s.shown);
    EXPECT_EQ(t.shape, s.shape);
    if (s.shown) {
      EXPECT_EQ(t.row, s.row);
      EXPECT_EQ(t.col, s.col);
    }
  }
  // A cell written elsewhere: the cursor is put back where it belongs.
  cells[0] = 0x0741;
  TerminalFrame f = FrameOf(cells, 80, 25);
  f.cursorVisible = true;
  f.cursorRow = 3;
  f.cursorCol = 3;
  std::string out;
  RenderFrame(w, f, out);
  t.Feed(out);
  EXPECT_EQ(t.row, 3);
  EXPECT_EQ(t.col, 3);
}

TEST(TerminalOutput, CursorShapesPerLayout) {
  struct Case {
    Byte first, last;
    int cellLines;
    CursorStyle style;
  };
  const Case cases[] = {
      {6, 7, 16, CursorStyle::Thin},  {5, 7, 16, CursorStyle::Thick},
      {0, 7, 16, CursorStyle::Full},  {5, 7, 8, CursorStyle::Thin},
      {3, 7, 8, CursorStyle::Thick},  {0, 7, 8, CursorStyle::Full},
      {11, 12, 14, CursorStyle::Thin}, {9, 12, 14, CursorStyle::Thick},
      {0, 12, 14, CursorStyle::Full}, {0x20, 0, 16, CursorStyle::Hidden},
      {0x26, 7, 16, CursorStyle::Hidden}, {7, 6, 16, CursorStyle::Hidden},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyCursor(c.first, c.last, c.cellLines), c.style)
        << int(c.first) << "-" << int(c.last) << " of " << c.cellLines;
}

TEST(TerminalOutput, TooSmallTerminalGetsAMessageThenARedraw) {
  std::vector<Word> cells(80 * 25, 0x1F41);
  TerminalWriter w;
  InitTerminalWriter(w, TerminalCaps{});
  SetTerminalSize(w, 60, 20);
  std::string out;
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  EXPECT_NE(out.find("Terminal too small: needs 80x25, has 60x20"), std::string::npos);
  out.clear();
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  EXPECT_EQ(out, "");  // the message is not repeated
  SetTerminalSize(w, 80, 25);
  out.clear();
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  VirtualTerminal t(80, 25);
  t.Feed(out);
  ExpectShows(t, cells, 80, 25);
}

TEST(TerminalOutput, AsciiFallbackAndTrueColour) {
  std::vector<Word> cells = {0x07C9, 0x07CD, 0x07BA, 0x0782, 0x4E41};
  TerminalCaps caps;
  caps.utf8 = false;
  caps.trueColor = true;
  TerminalWriter w;
  InitTerminalWriter(w, caps);
  std::string out;
  RenderFrame(w, FrameOf(cells, 5, 1), out);
  VirtualTerminal t(80, 25);
  t.Feed(out);
  std::u32string row;
  for (int c = 0; c < 5; ++c) row.push_back(t.At(0, c).glyph);
  EXPECT_EQ(row, U"+-|eA");
  EXPECT_EQ(t.At(0, 4).fg, 1000 + 0xFFFF55);  // yellow
  EXPECT_EQ(t.At(0, 4).bg, 1000 + 0xAA0000);  // red
  for (unsigned char b : out) EXPECT_LT(b, 0x80);
}

TEST(TerminalOutput, MonochromeLooks) {
  struct Case {
    Byte attr;
    int fg, bg;
    bool underline;
    const char* what;
  };
  // ANSI numbers: 7 grey, 15 bright white, 0 black.
  const Case cases[] = {
      {0x07, 7, 0, false, "normal"},   {0x0F, 15, 0, false, "bright"},
      {0x01, 7, 0, true, "underline"}, {0x09, 15, 0, true, "bright underline"},
      {0x70, 0, 7, false, "reverse"},  {0x00, 0, 0, false, "invisible"},
      {0x1E, 15, 0, false, "a colour attribute: bright"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Word> cells = {Word(c.attr << 8 | 'M')};
    TerminalWriter w;
    InitTerminalWriter(w, TerminalCaps{});
    TerminalFrame f = FrameOf(cells, 1, 1);
    f.mono = true;
    std::string out;
    RenderFrame(w, f, out);
    VirtualTerminal t(80, 25);
    t.Feed(out);
    EXPECT_EQ(t.At(0, 0).fg, c.fg);
    EXPECT_EQ(t.At(0, 0).bg, c.bg);
    EXPECT_EQ(t.At(0, 0).underline, c.underline);
  }
}

TEST(TerminalOutput, LeaveUndoesEnterInReverse) {
  TerminalCaps caps;
  std::string enter = TerminalEnterSequence(caps), leave = TerminalLeaveSequence(caps);
  for (const char* mode : {"1049", "7", "1000", "1002", "1003", "1006"}) {
    std::string on = std::string("\x1b[?") + mode + "h";
    std::string off = std::string("\x1b[?") + mode + (std::string(mode) == "7" ? "h" : "l");
    EXPECT_NE(enter.find(std::string("\x1b[?") + mode + (std::string(mode) == "7" ? "l" : "h")),
              std::string::npos)
        << mode;
    EXPECT_NE(leave.find(off), std::string::npos) << mode;
  }
  // Mouse reporting goes off before the screen is given back.
  EXPECT_LT(leave.find("\x1b[?1000l"), leave.find("\x1b[?1049l"));
  EXPECT_NE(leave.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(leave.find("\x1b[0 q"), std::string::npos);
}

// The size message at the widths a person may meet: no line wider than the
// terminal, no word broken, nothing lost, the size and the way out named.
TEST(TerminalOutput, TooSmallMessageWrapsToTheWidth) {
  const std::string note = "The menu is not written to a library.";
  for (int width : {20, 40, 79, 80}) {
    for (const std::string& n : {std::string(), note}) {
      const std::vector<std::string> lines = TooSmallLines(80, 25, width, 24, n);
      std::string joined;
      for (const std::string& line : lines) {
        EXPECT_LE(int(line.size()), width) << width << ": '" << line << "'";
        EXPECT_TRUE(line.empty() || (line.front() != ' ' && line.back() != ' ')) << line;
        if (!joined.empty() && !line.empty()) joined += ' ';
        joined += line;
      }
      std::string want = "Terminal too small: needs 80x25, has " + std::to_string(width) +
                         "x24. Please enlarge the window to 80x25 or more, or press Ctrl-Q to leave.";
      if (!n.empty()) want += " " + n;
      EXPECT_EQ(joined, want) << width;
      if (!n.empty()) {
        // The note is a paragraph of its own.
        auto blank = std::find(lines.begin(), lines.end(), std::string());
        ASSERT_NE(blank, lines.end());
        EXPECT_EQ(*(blank + 1), note.substr(0, (blank + 1)->size()));
      }
    }
  }
  EXPECT_EQ(TooSmallLines(80, 25, 20, 24, "").size(), 7u);
  EXPECT_EQ(TooSmallLines(80, 25, 80, 24, "").size(), 2u);
  // Narrower than a word: the word is cut, nothing is wider than the line.
  for (const std::string& line : TooSmallLines(80, 50, 4, 24, ""))
    EXPECT_LE(line.size(), 4u) << line;
}

TEST(TerminalOutput, TooSmallMessageIsPlacedLineByLineAndShowsItsNote) {
  std::vector<Word> cells(80 * 25, 0x1F41);
  TerminalWriter w;
  InitTerminalWriter(w, TerminalCaps{});
  SetTerminalSize(w, 20, 24);
  std::string out;
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  EXPECT_NE(out.find("\x1b[1HTerminal too small:\x1b[2Hneeds 80x25, has"), std::string::npos) << out;
  EXPECT_EQ(out.find("A\x1b"), std::string::npos);  // no cell of the screen
  out.clear();
  SetTooSmallNote(w, "Not written.");
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  EXPECT_NE(out.find("\x1b[9HNot written."), std::string::npos) << out;
}

}  // namespace
}  // namespace tdms
