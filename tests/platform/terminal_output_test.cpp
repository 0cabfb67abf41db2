#include "platform/terminal_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/cp437.h"

#include "virtual_terminal.h"

namespace tdms {
namespace {

// A small terminal that understands what the writer may send (CUP, CHA,
// CUU/CUD/CUF/CUB, CR, SGR, ED 2, EL, ECH, cursor visibility and shape, UTF-8
// text) and fails the test on anything else. Erases paint the background in
// force, as xterm's do. It checks output by its effect, not its exact bytes.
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

TEST(TerminalOutput, AChangedCellThatEqualsTheRowsFirstWordPlusOneKeepsItsLook) {
  // A box corner drawn on a frame line: the row starts with 0EC8h and the
  // changed cell becomes 0EC9h.
  std::vector<Word> cells(80 * 25, 0x0720);
  const Word row[] = {0x0EC8, 0x0ECD, 0x0ECD, 0x0ECD, 0x0ECD, 0x0ECD, 0x0ECD, 0x0EBC};
  for (int c = 0; c < 8; ++c) cells[3 * 80 + c] = row[c];
  WriterOnTerminal screen;
  screen.Show(cells);
  cells[3 * 80 + 3] = 0x0EC9;
  cells[3 * 80 + 6] = 0x0EBB;
  screen.Show(cells);
  ExpectShows(screen.t, cells, 80, 25);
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

// Boxes of blanks and text open and close over each other, on terminals
// with and without background colour erase and with 16 or 8 colours, in a
// terminal model whose erases do just what that terminal's do: without bce an
// erase would leave a hole of the terminal's own colour.
TEST(TerminalOutput, EveryKindOfTerminalShowsTheFrameExactly) {
  struct Kind {
    bool bce;
    int colours;
  };
  for (const Kind k : {Kind{true, 16}, Kind{false, 16}, Kind{true, 8}, Kind{false, 8}}) {
    for (int termCols : {80, 100}) {
      SCOPED_TRACE(testing::Message() << "bce " << k.bce << ", colours " << k.colours << ", "
                                      << termCols << " columns");
      const int termRows = termCols == 80 ? 25 : 30;
      std::mt19937 rng(29);
      std::vector<Word> cells(80 * 25, 0x1720);
      TerminalCaps caps;
      caps.bce = k.bce;
      caps.colours = k.colours;
      TerminalWriter w;
      InitTerminalWriter(w, caps);
      SetTerminalSize(w, termCols, termRows);
      VirtualTerminal t(termCols, termRows);
      t.bce = k.bce;
      for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE(step);
        const int top = int(rng() % 25), left = int(rng() % 80);
        const int bottom = std::min(25, top + 1 + int(rng() % 12));
        const int right = std::min(80, left + 1 + int(rng() % 60));
        const int kind = int(rng() % 3);  // blanks, text, random words
        const Word attr = Word((rng() & 0xFF) << 8);
        for (int r = top; r < bottom; ++r)
          for (int c = left; c < right; ++c)
            cells[std::size_t(r) * 80 + c] =
                kind == 0   ? Word(attr | (rng() % 4 == 0 ? 0x00 : 0x20))
                : kind == 1 ? Word(attr | (0x41 + rng() % 26))
                            : Word(rng());
        if (step % 40 == 0) InvalidateTerminal(w);
        std::string out;
        RenderFrame(w, FrameOf(cells, 80, 25), out);
        t.Feed(out);
        ExpectShows(t, cells, 80, 25);
        if (k.colours == 8) {
          // The model takes 90-97 and 100-107 too; an 8-colour terminal does not.
          static const std::regex bright("\x1b\\[([0-9;]*;)?(9[0-7]|10[0-7])[;m]");
          EXPECT_FALSE(std::regex_search(out, bright)) << "a colour past the 8";
        }
        if (HasFailure()) return;
      }
    }
  }
}

TEST(TerminalOutput, WithoutBceBlanksAreWrittenNotErased) {
  // The blue screen with a grey run and a green tail of the test above:
  // a plain clear, then every cell as a character; the closed grey run is
  // written again in blue.
  std::vector<Word> cells(80 * 25, 0x1720);
  for (int c = 10; c < 30; ++c) cells[6 * 80 + c] = 0x7020;
  for (int c = 70; c < 80; ++c) cells[7 * 80 + c] = 0x2000;
  TerminalCaps caps;
  caps.bce = false;
  TerminalWriter w;
  InitTerminalWriter(w, caps);
  std::string out;
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  std::string want = "\x1b[0m\x1b[H\x1b[2J\x1b[44m";
  for (int r = 0; r < 25; ++r) {
    if (r > 0) want += "\x1b[" + std::to_string(r + 1) + "H" + (r == 8 ? "\x1b[44m" : "");
    if (r == 6) {
      want += std::string(10, ' ') + "\x1b[47m" + std::string(20, ' ') + "\x1b[44m" +
              std::string(50, ' ');
    } else if (r == 7) {
      want += std::string(70, ' ') + "\x1b[42m" + std::string(10, ' ');
    } else {
      want += std::string(80, ' ');
    }
  }
  want += "\x1b[?25l";
  EXPECT_EQ(out, want);
  for (int c = 10; c < 30; ++c) cells[6 * 80 + c] = 0x1720;
  out.clear();
  RenderFrame(w, FrameOf(cells, 80, 25), out);
  EXPECT_EQ(out, "\x1b[7;11H" + std::string(20, ' '));
}

TEST(TerminalOutput, EightColoursAndNoneSendTheirOwnLooks) {
  struct Case {
    int colours;
    Byte attr;
    const char* sgr;  // what the one cell after the clear gets
    const char* what;
  };
  const Case cases[] = {
      {8, 0x1F, "\x1b[37;1m", "bright white on the blue of the clear: bold"},
      {8, 0x17, "\x1b[37m", "grey on blue"},
      {8, 0x48, "\x1b[30;1m", "dark grey is black in bold"},
      {8, 0xCE, "\x1b[33;1;5m", "yellow on red, blinking"},
      {0, 0x07, "\x1b[0m", "no colour: normal"},
      {0, 0x1F, "\x1b[0;1m", "no colour: bright is bold"},
      {0, 0x70, "\x1b[0;7m", "no colour: black on grey is reverse"},
      {0, 0x01, "\x1b[0;4m", "no colour: underline"},
      {0, 0x00, "\x1b[0;8m", "no colour: invisible is concealed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalCaps caps;
    caps.colours = c.colours;
    caps.bce = c.colours > 0;
    // The cell's own background fills the rest, so the clear takes it.
    std::vector<Word> cells(80 * 25, Word((c.attr & 0x70) << 8 | 0x20));
    cells[0] = Word(c.attr << 8 | 'M');
    TerminalWriter w;
    InitTerminalWriter(w, caps);
    std::string out;
    RenderFrame(w, FrameOf(cells, 80, 25), out);
    const std::string clear = c.colours == 8
                                  ? "\x1b[0;" + std::to_string(40 + kAnsiOfPc[c.attr >> 4 & 7]) +
                                        "m\x1b[H\x1b[2J"
                                  : "\x1b[0m\x1b[H\x1b[2J";
    ASSERT_EQ(out.substr(0, clear.size()), clear);
    EXPECT_EQ(out.substr(clear.size(), std::strlen(c.sgr) + 1), std::string(c.sgr) + "M");
  }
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
      // Only bits 0-4 of the registers are scan lines (the start register's
      // bits 6-7 are unused, the end register's 5-6 are the skew).
      {0x46, 7, 16, CursorStyle::Thin},   {6, 0x27, 16, CursorStyle::Thin},
      {0x40, 0x47, 16, CursorStyle::Full}, {0x47, 6, 16, CursorStyle::Hidden},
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

TEST(TerminalOutput, EveryAttributeInTrueColourHasTheVgaColours) {
  // The VGA's text palette; bit 7 of an attribute is blink, not a bright
  // background.
  constexpr int kRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  std::vector<Word> cells(256);
  for (int a = 0; a < 256; ++a) cells[std::size_t(a)] = Word(a << 8 | 'M');
  TerminalCaps caps;
  caps.trueColor = true;
  TerminalWriter w;
  InitTerminalWriter(w, caps);
  std::string out;
  RenderFrame(w, FrameOf(cells, 16, 16), out);
  VirtualTerminal t(80, 25);
  t.Feed(out);
  for (int a = 0; a < 256; ++a) {
    SCOPED_TRACE(a);
    const VirtualTerminal::Cell& got = t.At(a >> 4, a & 15);
    EXPECT_EQ(got.glyph, U'M');
    EXPECT_EQ(got.fg, 1000 + kRgb[a & 15]);
    EXPECT_EQ(got.bg, 1000 + kRgb[(a >> 4) & 7]);
    EXPECT_EQ(got.blink, (a & 0x80) != 0);
  }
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
