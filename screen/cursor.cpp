/*
 * Moves, reads and shapes the text cursor. A position goes either straight to the BIOS data area
 * and the CRT controller ports or through the platform's video calls, and Direct picks the path
 * afresh each time. MoveCursor and ReadCursor count from 0; the routines built on them convert to
 * and from positions that count from 1. Setting a shape takes the video call on both paths, while
 * reading one has a direct path too.
 */
#include "screen/cursor.h"

#include "platform/pc.h"
#include "screen/screen_state.h"
#include "screen/screen_write.h"

namespace tdms {

namespace {

bool Direct() { return DirectCursorOk && !ShadowBufferOn; }

void SetShape(Byte first, Byte last) { PcVideoSetCursorShape(first, last); }

// Which column of the shape table applies: 0 8x8 layout, 1 mode 7, 2 other.
int Layout() {
  if (VideoMode & Font8x8Bit) return 0;
  return (VideoMode & 0xFF) == 7 ? 1 : 2;
}

void ReadShape(Byte& first, Byte& last) {
  if (Direct()) {
    const Word t = PcBiosWord(kBiosCursorType);
    first = Byte(t >> 8);
    last = Byte(t);
    return;
  }
  Byte r, c;
  PcVideoReadCursor(VideoPage, r, c, first, last);
}

}  // namespace

void MoveCursor(Byte row, Byte col) {
  if (Direct()) {
    // The direct path of ReadCursor looks only at this word, so it has to change together with the
    // controller registers.
    PcSetBiosWord(Word(kBiosCursorPos + 2 * VideoPage),
                  Word((Word(row) << 8) | col));
    // The controller counts cells from the start of video memory, and the page start is in bytes,
    // hence the halving. Width 80, row 2, column 5 and page start 4096 give 160 + 5 + 2048 = 2213,
    // sent as high byte 8 and low byte 165.
    const Word index =
        Word(row * ScreenWidth + col + PcBiosWord(kBiosPageStart) / 2);
    const Word port = PcBiosWord(kBiosCrtcPort);
    PcOutPort(port, 0x0E);
    PcOutPort(Word(port + 1), Byte(index >> 8));
    PcOutPort(port, 0x0F);
    PcOutPort(Word(port + 1), Byte(index));
    return;
  }
  PcVideoSetCursorPos(VideoPage, row, col);
}

void ReadCursor(Byte& row, Byte& col) {
  if (Direct()) {
    const Word pos = PcBiosWord(Word(kBiosCursorPos + 2 * VideoPage));
    row = Byte(pos >> 8);
    col = Byte(pos);
    return;
  }
  Byte f, l;
  PcVideoReadCursor(VideoPage, row, col, f, l);
}

void CursorTo(Byte col, Byte row) {
  // 8-bit sums: 0 wraps to 255 and then overflows or lands past the window.
  const int r = Byte(row - 1) + WinMinRow;
  const int c = Byte(col - 1) + WinMinCol;
  if (r <= 0xFF && c <= 0xFF && r <= WinMaxRow && c <= WinMaxCol)
    MoveCursor(Byte(r), Byte(c));
  CheckConsoleConflict();
}

void CursorToAbs(Byte col, Byte row) { MoveCursor(Byte(row - 1), Byte(col - 1)); }

Byte CursorColAbs() {
  Byte r, c;
  ReadCursor(r, c);
  return Byte(c + 1);
}

Byte CursorRowAbs() {
  Byte r, c;
  ReadCursor(r, c);
  return Byte(r + 1);
}

void SetCursorLines(Byte start, Byte end) { SetShape(start, end); }

Byte CursorStartLine() {
  Byte f, l;
  ReadShape(f, l);
  return f;
}

Byte CursorEndLine() {
  Byte f, l;
  ReadShape(f, l);
  return l;
}

void ThinCursor() {
  static constexpr Byte kShape[3][2] = {{5, 7}, {11, 12}, {6, 7}};
  SetShape(kShape[Layout()][0], kShape[Layout()][1]);
}

void ThickCursor() {
  static constexpr Byte kShape[3][2] = {{3, 7}, {9, 12}, {5, 7}};
  SetShape(kShape[Layout()][0], kShape[Layout()][1]);
}

void FullCursor() {
  static constexpr Byte kLast[3] = {7, 12, 7};
  SetShape(0, kLast[Layout()]);
}

void NoCursor() { SetShape(0x20, 0); }

void SaveCursor(Word& pos, Word& lines) {
  Byte r, c, f, l;
  ReadCursor(r, c);
  ReadShape(f, l);
  // Both halves count from 1, as CursorToAbs expects them: row 4, column 9 is stored as 050Ah.
  pos = Word((Word(Byte(r + 1)) << 8) | Byte(c + 1));
  lines = Word((Word(f) << 8) | l);
}

void RestoreCursor(Word pos, Word lines) {
  SetCursorLines(Byte(lines >> 8), Byte(lines));
  CursorToAbs(Byte(pos), Byte(pos >> 8));
}

}  // namespace tdms
