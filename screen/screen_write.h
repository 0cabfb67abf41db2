// Screen writing: string and attribute writers, cell copies, saved
// rectangles, framed boxes with a centred title, the monochrome mapping of
// colour attributes, and the text window with clearing and scrolling.
// Coordinates are 1-based unless said otherwise.
#pragma once

#include <array>
#include <string>

#include "util/types.h"

namespace tdms {


// Attribute state.
extern Byte CurrentAttr;  // console device, ClearWindow, scrolled-in lines
extern Byte StartAttr;    // the attribute found under the cursor at start-up

// Text window, counted from 0, inclusive.
extern Byte WinMinCol;
extern Byte WinMinRow;
extern Byte WinMaxCol;
extern Byte WinMaxRow;

// Settings.
extern bool ColorMapping;                   // default true
extern std::array<Byte, 16> MonoColorMap;   // 0,1,7 x12,15,15
extern bool UseBiosScroll;                  // default true
extern Byte ScrollFillChar;                 // default blank; one-shot
extern FrameArray FrameChars;               // D5 D4 B8 BE CD B3

// The start values of the settings above.
constexpr std::array<Byte, 16> kDefaultMonoColorMap = {
    0x00, 0x01, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x0F};
constexpr FrameArray kDefaultFrameChars = {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};

// Puts the settings and attribute state of this file back to their start
// values (part of ResetScreenSettings).
void ResetScreenWriteSettings();

// A cell address for CopyCells: a cell of a screen buffer (seg, cell index
// from 0, always checked by the PC model) or a cell in memory (two bytes,
// character then attribute; the caller keeps it inside its buffer).
struct CellAddr {
  Byte* mem;    // memory cell; nil for a screen-buffer cell
  Word seg;     // screen buffer segment when mem is nil
  LongInt cell; // cell index in that buffer
};
inline CellAddr MemCell(void* p) { return CellAddr{static_cast<Byte*>(p), 0, 0}; }
inline CellAddr BufferCell(Word seg, LongInt cell) { return CellAddr{nullptr, seg, cell}; }
// The screen cell at row0, col0 (from 0) of VideoSeg with row width
// ScreenWidth.
CellAddr ScreenCell(int row0, int col0);

// Writes s at absolute row, col with attr unchanged; no clipping (a string
// past the right edge goes on at the next row).
void PutString(const std::string& s, Byte row, Byte col, Byte attr);
// Writes s at window-relative row, col with MapAttr(attr).
void PutStringInWindow(const std::string& s, Byte row, Byte col, Byte attr);
// Sets the attribute of count cells from absolute row, col onward.
void PaintAttr(Word count, Byte row, Byte col, Byte attr);
// Copies count cells; overlapping ranges in one buffer are copied correctly.
void CopyCells(CellAddr src, CellAddr dst, Word count);
// Copies the absolute rectangle into buf (2 x W x H bytes, rows top first),
// allocating buf from the checked heap first when allocate is set. False,
// with buf and the screen untouched, when the heap has no such block.
bool SaveRect(Byte left, Byte top, Byte right, Byte bottom, bool allocate,
              void*& buf);
// Copies buf back into the rectangle; with release frees it and sets it nil.
void RestoreRect(Byte left, Byte top, Byte right, Byte bottom, bool release,
                 void*& buf);
// Draws the outline with FrameChars and the centred title (cut to fit).
void DrawFrame(Byte left, Byte top, Byte right, Byte bottom, Byte frameAttr,
               Byte titleAttr, const std::string& title);
// Monochrome mapping of a colour attribute.
Byte MapAttr(Byte attr);
// Sets the text window (rejected unless valid) and homes the cursor there.
void SetTextWindow(Byte left, Byte top, Byte right, Byte bottom);
// The text window becomes the whole screen (part of DetectScreen).
void SetFullWindow();
// Clears the text window with CurrentAttr and homes the cursor.
void ClearWindow();
// Scrolls a region (counted from 0) up by lines (0: clear) and fills the
// opened lines with ScrollFillChar in attr.
void ScrollRegionUp(Byte lines, Byte top, Byte left, Byte bottom, Byte right,
                    Byte attr);

}  // namespace tdms
