/*
 * Tracks the mouse driver and turns button presses into key words. MouseStartup resets the driver
 * and opens the full-screen rectangle; EnableMouseEvents then hands MouseEvent to the driver.
 * MouseEvent only records the latest event in the shared Event fields, which NextMouseKey and
 * NextKeyOrClick poll between idle calls. Apart from the reset itself, driver calls are made only
 * while MouseFound is set.
 */
#include "screen/mouse.h"

#include <cstdlib>

#include "platform/pc.h"
#include "screen/keyboard.h"
#include "screen/screen_state.h"

namespace tdms {

bool MouseFound = false;
bool MouseVisible = false;
bool MouseEventsOn = false;
Byte MouseColLo = 0;
Byte MouseRowLo = 0;
Byte MouseColHi = 0;
Byte MouseRowHi = 0;
Byte EventFlags = 0;
Byte EventButtons = 0;
Byte EventCol = 1;
Byte EventRow = 1;
Byte ClickCol = 0;
Byte ClickRow = 0;

bool ButtonChords = true;
const std::array<Word, 8> ButtonKeys = {0x0000, 0xEF00, 0xEE00, 0xED00,
                                        0xEC00, 0xEB00, 0xEA00, 0xE900};
// Number of buttons down in each state, so that NextMouseKey can tell a larger chord from a
// smaller one.
const std::array<Byte, 8> ButtonWeights = {0, 1, 1, 2, 1, 2, 2, 3};

namespace {

bool gShutdownChained = false;

// Pixels per text column.
int CellWidth() { return ScreenWidth >= 80 ? 8 : 16; }

// Gives a column relative to the mouse window. With 80 columns and MouseColLo 10, pixel 160 gives
// 160 / 8 - 10 + 1 = 11.
Byte ColOfPixel(int x) {
  return x <= 0 ? Byte(1) : Byte(x / CellWidth() - MouseColLo + 1);
}

Byte RowOfPixel(int y) { return y <= 0 ? Byte(1) : Byte(y / 8 - MouseRowLo + 1); }

void ShutdownAtExit() { MouseShutdown(); }

bool IdleOnce() { return IdleCall(); }

}  // namespace

void ResetMouseSettings() {
  MouseFound = MouseVisible = MouseEventsOn = false;
  MouseColLo = MouseRowLo = MouseColHi = MouseRowHi = 0;
  EventFlags = EventButtons = 0;
  EventCol = EventRow = 1;
  ClickCol = ClickRow = 0;
  ButtonChords = true;
}

void MouseStartup() {
  MouseReset();
  if (!MouseFound) return;
  MouseFullScreen();
  if (!gShutdownChained) {
    gShutdownChained = true;
    std::atexit(ShutdownAtExit);
  }
}

void MouseShutdown() { MouseReset(); }

// Clears the record first, so a missing driver leaves the layer switched off. MouseEventsOn falls
// as well, so EnableMouseEvents must be called again after a reset.
void MouseReset() {
  MouseVisible = MouseFound = MouseEventsOn = false;
  EventFlags = EventButtons = 0;
  if (PcMouseVectorNull()) return;
  MouseFound = PcMouseReset() == 0xFFFF;
}

void MouseOn() {
  if (!MouseVisible && MouseFound) {
    MouseVisible = true;
    PcMouseShow();
  }
}

void MouseOff() {
  if (!MouseVisible) return;
  MouseVisible = false;
  if (MouseFound) PcMouseHide();
}

void SetMouseRect(Byte left, Byte top, Byte right, Byte bottom) {
  if (!MouseFound) return;
  if (left == 0 || top == 0 || left > right || right > ScreenWidth ||
      top > bottom || bottom > ScreenHeight)
    return;
  // Low edges count from 0 and high edges from 1, so a relative column plus MouseColLo compares
  // directly with MouseColHi. Columns 11 to 20 are kept as 10 and 20, and relative column 10 is
  // the last that MouseMoveTo accepts.
  MouseColLo = Byte(left - 1);
  MouseRowLo = Byte(top - 1);
  MouseColHi = right;
  MouseRowHi = bottom;
  const int cw = CellWidth();
  PcMouseHRange((left - 1) * cw, (right - 1) * cw);
  PcMouseVRange((top - 1) * 8, (bottom - 1) * 8);
}

void MouseFullScreen() {
  SetMouseRect(1, 1, Byte(ScreenWidth), Byte(ScreenHeight));
}

void EnableMouseEvents() {
  if (MouseFound && !MouseEventsOn) {
    PcMouseSetHandler(0x7F, MouseEvent);
    MouseEventsOn = true;
  }
}

void MouseEvent(Word conditions, Word buttons, int x, int y) {
  EventFlags = Byte(conditions);
  EventButtons = Byte(buttons);
  EventCol = ColOfPixel(x);
  EventRow = RowOfPixel(y);
}

bool ButtonHeld() { return MouseFound && MouseEventsOn && EventButtons != 0; }

Word NextMouseKey() {
  if (!MouseFound || !MouseEventsOn) return NoMouseKey;
  while (EventButtons == 0)
    if (!IdleOnce()) return NoMouseKey;
  Byte s = EventButtons & 7;
  if (ButtonChords) {
    Byte w = ButtonWeights[s];
    // Follows the buttons until none of those in s is still down, keeping the heaviest state seen.
    // Left, then left and right, moves s from 1 to 3; letting go of left alone changes nothing,
    // since state 2 weighs less, and the result is ButtonKeys[3].
    for (;;) {
      const Byte c = EventButtons & 7;
      if ((c & s) == 0) break;
      if (ButtonWeights[c] > w) {
        s = c;
        w = ButtonWeights[c];
      }
      // Without a host the buttons can never come up; take what is down.
      if (!IdleOnce()) break;
    }
  }
  // Events arrive only inside the host's idle call, on this thread, so the
  // key word and the click position here belong to one event.
  const Word result = ButtonKeys[s];
  ClickCol = EventCol;
  ClickRow = EventRow;
  return result;
}

Word NextKeyOrClick() {
  for (;;) {
    if (KeyWaiting()) return NextKeyWord();
    if (ButtonHeld()) {
      const Word w = NextMouseKey();
      if (w != NoMouseKey) return w;
    } else if (!IdleOnce()) {
      // Without a host NextKeyWord returns 0 when no key is waiting, which ends the loop.
      return NextKeyWord();
    }
  }
}

Byte MouseColumn() {
  if (!MouseFound) return 0;
  Word b = 0;
  int x = 0, y = 0;
  PcMouseGetPos(b, x, y);
  EventCol = ColOfPixel(x);
  return EventCol;
}

Byte MouseRow() {
  if (!MouseFound) return 0;
  Word b = 0;
  int x = 0, y = 0;
  PcMouseGetPos(b, x, y);
  EventRow = RowOfPixel(y);
  return EventRow;
}

void MouseMoveTo(Byte col, Byte row) {
  if (!MouseFound) return;
  const int ar = row + MouseRowLo;
  const int ac = col + MouseColLo;
  if (ar > MouseRowHi || ac > MouseColHi) return;
  PcMouseSetPos((ac - 1) * CellWidth(), (ar - 1) * 8);
  // Reading the driver back brings EventCol and EventRow up to date at once, without waiting for
  // an event.
  MouseColumn();
  MouseRow();
}

void SetMouseCursorMask(Word screenMask, Word cursorMask) {
  if (MouseFound) PcMouseTextPointer(screenMask, cursorMask);
}

void SetMouseSpeed(Word horiz, Word vert) {
  if (MouseFound) PcMouseMickeys(Word(horiz & 0x7FFF), Word(vert & 0x7FFF));
}

}  // namespace tdms
