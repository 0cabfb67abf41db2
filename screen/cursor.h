// The text cursor: position (window-relative or absolute, 1-based), shape,
// and saving and restoring both.
#pragma once

#include "util/types.h"

namespace tdms {

// Moves the cursor relative to the text window; ignored outside it.
void CursorTo(Byte col, Byte row);
// Moves the cursor to an absolute position without any test.
void CursorToAbs(Byte col, Byte row);
// Absolute cursor column and row.
Byte CursorColAbs();
Byte CursorRowAbs();
// Sets the shape: first and last scan line (first with 20h hides).
void SetCursorLines(Byte start, Byte end);
Byte CursorStartLine();
Byte CursorEndLine();
// The shapes for the current layout.
void ThinCursor();
void ThickCursor();
void FullCursor();
void NoCursor();
// Position as (row + 1) * 256 + (col + 1), lines as first * 256 + last.
void SaveCursor(Word& pos, Word& lines);
void RestoreCursor(Word pos, Word lines);

// From 0: moves the cursor of VideoPage, and reads it back.
void MoveCursor(Byte row, Byte col);
void ReadCursor(Byte& row, Byte& col);

}  // namespace tdms
