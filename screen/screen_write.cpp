/*
 * Writes text and attributes to the screen buffer, saves and restores rectangles, draws frames,
 * and clears or scrolls the text window. The string and attribute writers address WriteSeg with
 * WriteWidth, while ScreenCell and the scrolling code use VideoSeg with ScreenWidth, so a change
 * to one pair does not move the other. CopyCells does the moving for SaveRect, RestoreRect and the
 * manual scroll; each CellAddr names either memory or a screen cell. Window limits count from 0,
 * but the rows and columns given to PutString count from 1.
 */
#include "screen/screen_write.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/pc.h"
#include "screen/cursor.h"
#include "screen/screen_state.h"
#include "util/heap.h"

namespace tdms {

Byte CurrentAttr = 0x07;
Byte StartAttr = 0x07;
Byte WinMinCol = 0;
Byte WinMinRow = 0;
Byte WinMaxCol = 79;
Byte WinMaxRow = 24;
bool ColorMapping = true;
std::array<Byte, 16> MonoColorMap = kDefaultMonoColorMap;
bool UseBiosScroll = true;
Byte ScrollFillChar = 0x20;
FrameArray FrameChars = kDefaultFrameChars;

namespace {

// Bounded so that no answer of the status port can hang a write.
constexpr int kRetraceSpin = 65536;

// Waits for a safe moment to touch the CGA buffer: at once during vertical
// retrace, else at the start of the next horizontal retrace.
void SnowWait(bool allowVertical) {
  if (allowVertical && (PcInPort(0x3DA) & 0x08)) return;
  // The first loop lets a retrace already under way run out and the second waits for the next to
  // begin, so the caller gets a whole one and not its tail.
  for (int i = 0; i < kRetraceSpin && (PcInPort(0x3DA) & 0x01); ++i) {
  }
  for (int i = 0; i < kRetraceSpin && !(PcInPort(0x3DA) & 0x01); ++i) {
  }
}

bool SnowSeg(Word seg) { return AvoidSnow && (seg >> 8) == 0xB8; }

Word ReadAt(const CellAddr& a, LongInt i) {
  if (a.mem) {
    const Byte* p = a.mem + 2 * std::ptrdiff_t(i);
    return Word(p[0] | (Word(p[1]) << 8));
  }
  return PcReadCell(a.seg, a.cell + i);
}

void WriteAt(const CellAddr& a, LongInt i, Word v) {
  if (a.mem) {
    Byte* p = a.mem + 2 * std::ptrdiff_t(i);
    p[0] = Byte(v);
    p[1] = Byte(v >> 8);
    return;
  }
  PcWriteCell(a.seg, a.cell + i, v);
}

void WriteCells(Word seg, LongInt cell, const std::string& s, Byte attr) {
  const bool snow = SnowSeg(seg);
  if (!snow) {
    // In pieces, so the buffer writes go a run at a time.
    Word run[128];
    const Word high = Word(Word(attr) << 8);
    for (std::size_t at = 0; at < s.size(); at += 128) {
      const std::size_t n = std::min<std::size_t>(128, s.size() - at);
      for (std::size_t i = 0; i < n; ++i) run[i] = Word(high | Byte(s[at + i]));
      PcWriteCells(seg, cell + LongInt(at), run, LongInt(n));
    }
    return;
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    SnowWait(true);
    PcWriteCell(seg, cell + LongInt(i), Word((Word(attr) << 8) | Byte(s[i])));
  }
}

// The block path of CopyCells copies words as raw bytes, which puts the character before the
// attribute only on a little-endian machine. Elsewhere ReadAt and WriteAt take the word apart byte
// by byte.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace

void ResetScreenWriteSettings() {
  CurrentAttr = StartAttr = 0x07;
  WinMinCol = WinMinRow = 0;
  WinMaxCol = 79;
  WinMaxRow = 24;
  ColorMapping = true;
  MonoColorMap = kDefaultMonoColorMap;
  UseBiosScroll = true;
  ScrollFillChar = 0x20;
  FrameChars = kDefaultFrameChars;
}

CellAddr ScreenCell(int row0, int col0) {
  return BufferCell(VideoSeg, LongInt(row0) * ScreenWidth + col0);
}

void PutString(const std::string& s, Byte row, Byte col, Byte attr) {
  // Row 2, column 3 at width 80 is cell 80 + 2 = 82. Nothing is clipped here, so text past the
  // right edge runs on into the next row.
  WriteCells(WriteSeg, (LongInt(row) - 1) * WriteWidth + (LongInt(col) - 1), s,
             attr);
}

void PutStringInWindow(const std::string& s, Byte row, Byte col, Byte attr) {
  // Only this routine maps the attribute; PutString, and so DrawFrame, writes it as given.
  attr = MapAttr(attr);
  // The window edge counts from 0 and the row from 1, so plain addition gives an absolute row from
  // 1: row 1 with WinMinRow 4 is row 5.
  row = Byte(row + WinMinRow);
  col = Byte(col + WinMinCol);
  PutString(s, row, col, attr);
}

void PaintAttr(Word count, Byte row, Byte col, Byte attr) {
  const LongInt start = (LongInt(row) - 1) * WriteWidth + (LongInt(col) - 1);
  const bool snow = SnowSeg(WriteSeg);
  for (LongInt i = 0; i < count; ++i) {
    if (snow) SnowWait(true);
    PcWriteAttr(WriteSeg, start + i, attr);
  }
}

void CopyCells(CellAddr src, CellAddr dst, Word count) {
  if (count == 0) return;
  if (src.mem && dst.mem) {
    std::memmove(dst.mem, src.mem, std::size_t(count) * 2);
    return;
  }
  const bool sameScreen = !src.mem && !dst.mem && src.seg == dst.seg;
  const bool snow = (!src.mem && SnowSeg(src.seg)) || (!dst.mem && SnowSeg(dst.seg));
  // Between a screen and memory (a saved rectangle) a row goes at once.
  if (!snow && kLittleEndian && (src.mem || dst.mem)) {
    if (dst.mem) {
      Word run[128];
      for (LongInt at = 0; at < count; at += 128) {
        const LongInt n = count - at < 128 ? count - at : 128;
        PcReadCells(src.seg, src.cell + at, run, n);
        std::memcpy(dst.mem + 2 * std::ptrdiff_t(at), run, std::size_t(n) * 2);
      }
    } else {
      Word run[128];
      for (LongInt at = 0; at < count; at += 128) {
        const LongInt n = count - at < 128 ? count - at : 128;
        std::memcpy(run, src.mem + 2 * std::ptrdiff_t(at), std::size_t(n) * 2);
        PcWriteCells(dst.seg, dst.cell + at, run, n);
      }
    }
    return;
  }
  // Within one screen the ranges may overlap. Copying cells 0 to 2 onto 1 to 3 from the front
  // would repeat cell 0, so a copy to a higher address starts at the end.
  const bool backwards = sameScreen && src.cell < dst.cell;
  for (LongInt k = 0; k < count; ++k) {
    const LongInt i = backwards ? count - 1 - k : k;
    if (snow) SnowWait(!sameScreen);
    WriteAt(dst, i, ReadAt(src, i));
  }
}

bool SaveRect(Byte left, Byte top, Byte right, Byte bottom, bool allocate,
              void*& buf) {
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  if (w <= 0 || h <= 0) return false;
  if (allocate) {
    const LongInt size = 2 * w * h;
    // The size has to fit the Word that GetMemCheck takes; 80 by 25 cells need 4000 bytes. buf is
    // set only after the memory is obtained, so a failure leaves the caller's pointer alone.
    if (size > 0xFFFF || size > MaxAvail()) return false;
    void* p = nullptr;
    if (!GetMemCheck(p, Word(size))) return false;
    buf = p;
  }
  if (!buf) return false;
  // Rows are packed without gaps, 2 * w bytes each: with w 10 the third row starts at byte 40.
  // RestoreRect reads the same layout, so it needs a rectangle of the same size.
  Byte* out = static_cast<Byte*>(buf);
  for (int r = top; r <= bottom; ++r)
    CopyCells(ScreenCell(r - 1, left - 1), MemCell(out + 2 * w * (r - top)),
              Word(w));
  return true;
}

void RestoreRect(Byte left, Byte top, Byte right, Byte bottom, bool release,
                 void*& buf) {
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  if (w <= 0 || h <= 0 || !buf) return;
  Byte* in = static_cast<Byte*>(buf);
  for (int r = top; r <= bottom; ++r)
    CopyCells(MemCell(in + 2 * w * (r - top)), ScreenCell(r - 1, left - 1),
              Word(w));
  // The size is worked out again from the rectangle, so release suits only a buffer that SaveRect
  // allocated for the same dimensions.
  if (release) FreeMemCheck(buf, Word(2 * w * h));
}

void DrawFrame(Byte left, Byte top, Byte right, Byte bottom, Byte frameAttr,
               Byte titleAttr, const std::string& title) {
  if (left >= right || top >= bottom) return;
  const int w = right - left + 1;
  const int inner = w - 2;
  // Order of FrameChars as used here: top left, bottom left, top right, bottom right, horizontal,
  // vertical.
  const char hz = char(FrameChars[4]);
  const std::string vt(1, char(FrameChars[5]));
  PutString(char(FrameChars[0]) + std::string(inner, hz) + char(FrameChars[2]),
            top, left, frameAttr);
  for (int r = top + 1; r < bottom; ++r) {
    PutString(vt, Byte(r), left, frameAttr);
    PutString(vt, Byte(r), right, frameAttr);
  }
  PutString(char(FrameChars[1]) + std::string(inner, hz) + char(FrameChars[3]),
            bottom, left, frameAttr);
  if (!title.empty()) {
    // The title is cut to the space between the corners and centred over the full width. In a
    // frame 20 wide at column 5, a title of 7 characters starts at 5 + 13 / 2 = 11.
    const std::string t = title.substr(0, std::size_t(inner));
    if (!t.empty())
      PutString(t, top, Byte(left + (w - int(t.size())) / 2), titleAttr);
  }
}

Byte MapAttr(Byte a) {
  if (!ColorMapping) return a;
  int fg = a & 0x0F;
  int bg = (a >> 4) & 0x07;
  const Byte mode = Byte(VideoMode & 0xFF);
  if (HerculesKind != 3 && (mode == 0 || mode == 2 || mode == 7)) {
    fg = MonoColorMap[fg];
    bg = MonoColorMap[bg];
  }
  // In mode 7 the mapped pair is reduced to normal or reverse. Foreground 0 on 3 becomes 0 on 7,
  // and 7 on 1 becomes 7 on 0; 0 on 0 is left alone, so hidden text stays hidden.
  if (mode == 7 && HerculesKind != 3 && (fg != 0 || bg != 0)) {
    if (fg == 0 || bg == 7) {
      fg = 0;
      bg = 7;
    } else {
      bg = 0;
    }
  }
  // Blink was masked off before the mapping and is put back here as the top bit of the background.
  if (a & 0x80) bg |= 8;
  return Byte(bg * 16 + fg);
}

void SetTextWindow(Byte left, Byte top, Byte right, Byte bottom) {
  CheckConsoleConflict();
  if (left == 0 || top == 0 || top > bottom || left > right ||
      right > ScreenWidth || bottom > ScreenHeight)
    return;
  WinMinCol = Byte(left - 1);
  WinMinRow = Byte(top - 1);
  WinMaxCol = Byte(right - 1);
  WinMaxRow = Byte(bottom - 1);
  MoveCursor(WinMinRow, WinMinCol);
}

void SetFullWindow() {
  WinMinCol = 0;
  WinMinRow = 0;
  // Before detection the width is 0, and subtracting 1 would give column 255.
  WinMaxCol = Byte(ScreenWidth ? ScreenWidth - 1 : 0);
  WinMaxRow = Byte(LastRowIndex);
}

void ClearWindow() {
  // A count of 0 blanks the whole region, on the BIOS path and the manual one alike.
  ScrollRegionUp(0, WinMinRow, WinMinCol, WinMaxRow, WinMaxCol, CurrentAttr);
  MoveCursor(WinMinRow, WinMinCol);
  CheckConsoleConflict();
}

void ScrollRegionUp(Byte lines, Byte top, Byte left, Byte bottom, Byte right,
                    Byte attr) {
  // The BIOS scroll fills with blanks, so another fill character needs the manual path.
  if (UseBiosScroll && ScrollFillChar == 0x20) {
    PcVideoScrollUp(lines, attr, top, left, bottom, right);
    return;
  }
  const Byte fill = ScrollFillChar;
  // A special fill character lasts for one scroll; the next call uses blanks again.
  ScrollFillChar = 0x20;
  const int h = bottom - top + 1;
  const int w = right - left + 1;
  if (h <= 0 || w <= 0) return;
  // When n equals h the copy loop below does not run and every row is filled. Otherwise, scrolling
  // rows 5 to 10 by 2 copies rows 7 to 10 onto 5 to 8, top row first so that no row is overwritten
  // before it is read, and fills rows 9 and 10.
  const int n = (lines == 0 || lines > h) ? h : lines;
  for (int r = top; r + n <= bottom; ++r)
    CopyCells(ScreenCell(r + n, left), ScreenCell(r, left), Word(w));
  const bool snow = SnowSeg(VideoSeg);
  const Word cell = Word((Word(attr) << 8) | fill);
  for (int r = bottom - n + 1; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      if (snow) SnowWait(true);
      PcWriteCell(VideoSeg, LongInt(r) * ScreenWidth + c, cell);
    }
}

}  // namespace tdms
