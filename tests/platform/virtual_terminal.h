// A small model of a terminal (the escape sequences the writer sends) and
// the checks that it shows exactly a frame of PC cells, for the writer's
// tests and for tests that follow a whole program through the writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_output.h"
#include "util/types.h"

namespace tdms {

struct VirtualTerminal {
  struct Cell {
    char32_t glyph = U' ';
    int fg = -1, bg = -1;  // ANSI colour number, -1 default
    bool blink = false, underline = false, bold = false;
  };
  int cols, rows;
  std::vector<Cell> cells;
  int row = 0, col = 0;
  int fg = -1, bg = -1;
  bool blink = false, underline = false, bold = false;
  // Without background colour erase (GNU screen, say) an erase paints the
  // terminal's own background, whatever the SGR in force.
  bool bce = true;
  bool cursorShown = true;
  int shape = 0;

  VirtualTerminal(int c, int r) : cols(c), rows(r), cells(std::size_t(c) * r) {}

  Cell& At(int r, int c) { return cells[std::size_t(r) * cols + c]; }

  void Sgr(const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
      if (v == 0) {
        fg = bg = -1;
        blink = underline = bold = false;
      } else if (v == 1) {
        bold = true;
      } else if (v == 22) {
        bold = false;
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
          for (Cell& c : cells) c = Cell{U' ', fg, bce ? bg : -1, false, false};
        } else if (fin == 'K' && p[0] == 0) {
          // Erases keep the cursor and paint only the background in force.
          for (int k = col; k < cols; ++k) At(row, k) = Cell{U' ', -1, bce ? bg : -1, false, false};
        } else if (fin == 'X') {
          const int n = p[0] > 0 ? p[0] : 1;
          EXPECT_LE(col + n, cols) << "erase past the right edge";
          for (int k = col; k < std::min(cols, col + n); ++k)
            At(row, k) = Cell{U' ', -1, bce ? bg : -1, false, false};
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
      At(row, col) = Cell{u, fg, bg, blink, underline, bold};
      if (col < cols - 1) ++col;  // no autowrap
    }
  }
};

constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Whether the terminal shows frame f exactly (16 colours, or 8 with bold as
// the bright foregrounds). A blank shows only its background, so its
// foreground and blink may be anything.
inline void ExpectShows(VirtualTerminal& t, const std::vector<Word>& cells, int cols, int rows) {
  int bad = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      Word v = cells[std::size_t(r) * cols + c];
      const VirtualTerminal::Cell& got = t.At(r, c);
      Byte a = Byte(v >> 8);
      int fg = kAnsiOfPc[a & 7] + ((a & 8) ? 8 : 0);
      int bg = kAnsiOfPc[(a >> 4) & 7];
      const bool blank = got.glyph == U' ' && !got.underline;
      const int shownFg = got.bold && got.fg >= 0 && got.fg < 8 ? got.fg + 8 : got.fg;
      if (got.glyph != Cp437ToUnicode(Byte(v)) || (!blank && shownFg != fg) || got.bg != bg ||
          (!blank && got.blink != bool(a & 0x80))) {
        if (++bad < 5) ADD_FAILURE() << "cell " << r << "," << c << " differs";
      }
    }
  EXPECT_EQ(bad, 0);
}

inline std::vector<Word> RandomFrame(std::mt19937& rng, int cols, int rows) {
  std::vector<Word> f(std::size_t(cols) * rows);
  for (Word& w : f) w = Word(rng());
  return f;
}

inline TerminalFrame FrameOf(const std::vector<Word>& cells, int cols, int rows) {
  TerminalFrame f;
  f.columns = cols;
  f.rows = rows;
  f.cells = cells.data();
  return f;
}

// A writer and the 80x25 terminal it talks to: Show renders the cells,
// feeds the bytes to the terminal and returns them.
}  // namespace tdms
