// An expected screen for the maker's end-to-end tests: the user's boxes and
// items drawn cell by cell (glyph and attribute) on a blank screen, compared
// with the host's screen everywhere except inside the command menu's boxes,
// which are named as rectangles and checked by the command menu's own tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker_fixture.h"
#include "util/strings.h"

namespace tdms {

struct CellRect {
  int left, top, right, bottom;
  bool Has(int c, int r) const { return c >= left && c <= right && r >= top && r <= bottom; }
};

// The command menu with the Item pull-down open, shadows included.
inline const std::vector<CellRect> kBarAndItemPullDown = {{7, 6, 77, 9}, {43, 8, 61, 18}};

// Frame glyphs in frame order: upper left, lower left, upper right, lower
// right, horizontal, vertical.
struct FrameGlyphs {
  const char* g[6];
};
inline constexpr FrameGlyphs kDoubleGlyphs{{"╔", "╚", "╗", "╝", "═", "║"}};
inline constexpr FrameGlyphs kSingleGlyphs{{"┌", "└", "┐", "┘", "─", "│"}};

// Split a UTF-8 text into one string per glyph.
inline std::vector<std::string> Glyphs(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

class ScreenPicture {
 public:
  static constexpr Byte kBlankAttr = 0x07;
  ScreenPicture(int cols = 80, int rows = 25)
      : cols_(cols), rows_(rows), glyph_(std::size_t(cols * rows), " "),
        attr_(std::size_t(cols * rows), kBlankAttr) {}

  // Text from (col, row) in one attribute, cut at the right edge.
  ScreenPicture& Put(int col, int row, const std::string& text, Byte attr) {
    for (const std::string& g : Glyphs(text)) {
      if (col >= 1 && col <= cols_ && row >= 1 && row <= rows_) {
        glyph_[Index(col, row)] = g;
        attr_[Index(col, row)] = attr;
      }
      ++col;
    }
    return *this;
  }
  // A box: the frame in frameAttr around an interior of blanks in bodyAttr.
  ScreenPicture& Box(int l, int t, int r, int b, const FrameGlyphs& f, Byte frameAttr,
                     Byte bodyAttr) {
    for (int row = t; row <= b; ++row)
      for (int col = l; col <= r; ++col) {
        bool top = row == t, bottom = row == b, left = col == l, right = col == r;
        const char* g = " ";
        Byte a = frameAttr;
        if (top && left) g = f.g[0];
        else if (bottom && left) g = f.g[1];
        else if (top && right) g = f.g[2];
        else if (bottom && right) g = f.g[3];
        else if (top || bottom) g = f.g[4];
        else if (left || right) g = f.g[5];
        else a = bodyAttr;
        Put(col, row, g, a);
      }
    return *this;
  }
  // An unframed box: blanks in bodyAttr.
  ScreenPicture& Fill(int l, int t, int r, int b, Byte attr) {
    for (int row = t; row <= b; ++row) Put(l, row, std::string(std::size_t(r - l + 1), ' '), attr);
    return *this;
  }
  // A help row: text padded to the width.
  ScreenPicture& HelpRow(int row, const std::string& text, Byte attr) {
    std::string line = text;
    std::size_t n = Glyphs(line).size();
    if (n < std::size_t(cols_)) line.append(std::size_t(cols_) - n, ' ');
    return Put(1, row, line, attr);
  }

  // Compares every cell outside skip with the host's screen; one failure
  // per row that differs, showing both rows.
  void ExpectOn(const HeadlessHost& host, const std::vector<CellRect>& skip) const {
    for (int row = 1; row <= rows_; ++row) {
      std::vector<std::string> got = Glyphs(host.Row(row));
      std::string want, seen, attrs;
      bool bad = false;
      for (int col = 1; col <= cols_; ++col) {
        bool skipped = false;
        for (const CellRect& r : skip) skipped = skipped || r.Has(col, row);
        const std::string g = col <= int(got.size()) ? got[std::size_t(col - 1)] : " ";
        if (skipped) {
          want += "~";
          seen += "~";
          continue;
        }
        want += glyph_[Index(col, row)];
        seen += g;
        Byte a = host.AttrAt(col, row);
        if (g != glyph_[Index(col, row)] || a != attr_[Index(col, row)]) {
          bad = true;
          if (a != attr_[Index(col, row)] && attrs.size() < 200)
            attrs += " col " + std::to_string(col) + ": attr " + HexByte(a) + " want " +
                     HexByte(attr_[Index(col, row)]);
        }
      }
      EXPECT_FALSE(bad) << "row " << row << "\n want: " << want << "\n seen: " << seen
                        << "\n" << attrs;
    }
  }

 private:
  std::size_t Index(int col, int row) const { return std::size_t((row - 1) * cols_ + col - 1); }
  int cols_, rows_;
  std::vector<std::string> glyph_;
  std::vector<Byte> attr_;
};

}  // namespace tdms
