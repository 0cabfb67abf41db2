// The mouse layer: finds the driver, shows and hides the pointer without
// nesting, confines it to a rectangle of cells, converts the driver's pixels
// to cells, records every event, and turns buttons into key words so that
// keys and clicks can be read through one routine. Without a driver every
// operation does nothing.
#pragma once

#include <array>

#include "util/types.h"

namespace tdms {

// Button key words (character code 0, scan codes E9h-EFh).
constexpr Word MouseLeftKey = 0xEF00;
constexpr Word MouseRightKey = 0xEE00;
constexpr Word MouseBothKey = 0xED00;
constexpr Word MouseMiddleKey = 0xEC00;
constexpr Word MouseLeftMiddleKey = 0xEB00;
constexpr Word MouseRightMiddleKey = 0xEA00;
constexpr Word MouseAllKey = 0xE900;
// What NextMouseKey gives without a driver or event routine.
constexpr Word NoMouseKey = 0xFFFF;

// Layer state.
extern bool MouseFound;
extern bool MouseVisible;
extern bool MouseEventsOn;
extern Byte MouseColLo;    // mouse window left column, from 0
extern Byte MouseRowLo;    // top row, from 0
extern Byte MouseColHi;    // right column, from 1
extern Byte MouseRowHi;    // bottom row, from 1
extern Byte EventFlags;
extern Byte EventButtons;  // bit 0 left, 1 right, 2 middle
extern Byte EventCol;      // window-relative, from 1
extern Byte EventRow;
extern Byte ClickCol;      // EventCol/EventRow at the last button key word
extern Byte ClickRow;

// Settings and tables, indexed by button state 1-7 (slot 0 unused).
extern bool ButtonChords;  // default true
extern const std::array<Word, 8> ButtonKeys;
extern const std::array<Byte, 8> ButtonWeights;

// Puts the state and settings of this file back to their start values.
void ResetMouseSettings();

void MouseStartup();
void MouseShutdown();
void MouseReset();
void MouseOn();
void MouseOff();
void SetMouseRect(Byte left, Byte top, Byte right, Byte bottom);
void MouseFullScreen();
void EnableMouseEvents();
// The event routine the driver calls.
void MouseEvent(Word conditions, Word buttons, int x, int y);
bool ButtonHeld();
Word NextMouseKey();
Word NextKeyOrClick();
Byte MouseColumn();
Byte MouseRow();
void MouseMoveTo(Byte col, Byte row);
void SetMouseCursorMask(Word screenMask, Word cursorMask);
void SetMouseSpeed(Word horiz, Word vert);

}  // namespace tdms
