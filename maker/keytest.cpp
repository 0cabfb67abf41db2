/*
 * Turns each key or button word read into one line of text, keeps the lines in a queue and
 * repaints the rows between title and hint after each one. DrawLog cuts the line that KeyTestLine
 * builds after its sixth character, so the two share a fixed layout. The loop owns the cursor and
 * BreakEnabled while it runs, and both are put back before the mouse layer is shut down.
 */
#include "maker/keytest.h"

#include <cstdio>
#include <deque>

#include "platform/terminal_keys.h"
#include "screen/reset.h"
#include "screen/screen.h"

namespace tdms {

namespace {

constexpr Byte kTitleAttr = 0x1F;
constexpr Byte kTextAttr = 0x07;
constexpr Byte kHexAttr = 0x0E;
constexpr Byte kHintAttr = 0x70;

const char* ButtonsOf(Word w) {
  switch (w) {
    case 0xEF00: return "left";
    case 0xEE00: return "right";
    case 0xED00: return "left+right";
    case 0xEC00: return "middle";
    case 0xEB00: return "left+middle";
    case 0xEA00: return "right+middle";
    case 0xE900: return "left+right+middle";
    default: return nullptr;
  }
}

// Leading zeros keep the width at four digits, 1Bh giving 001B; with the "h " added by KeyTestLine
// this makes the six characters DrawLog colours apart.
std::string Hex4(Word w) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", unsigned(w));
  return buf;
}

// Cutting first keeps the subtraction from wrapping below zero; the blanks then overwrite whatever
// a longer text left on the row.
std::string Padded(std::string s, std::size_t width) {
  if (s.size() > width) s.resize(width);
  s.append(width - s.size(), ' ');
  return s;
}

void DrawLog(const std::deque<std::string>& log, int firstRow, int lastRow) {
  const int shown = lastRow - firstRow + 1;
  // The newest lines win: with 60 in the log and rows 3 to 23 there is room for 21, so 39 are
  // skipped and the last one lands on row 23.
  const int skip = int(log.size()) > shown ? int(log.size()) - shown : 0;
  for (int i = 0; i < shown; ++i) {
    const std::size_t k = std::size_t(skip + i);
    std::string line = k < log.size() ? log[k] : "";
    const Byte row = Byte(firstRow + i);
    PutString(Padded("", ScreenWidth), row, 1, kTextAttr);
    if (line.empty()) continue;
    // The hex word stands out from its description.
    PutString(line.substr(0, 6), row, 2, kHexAttr);
    if (line.size() > 6) PutString(Padded(line.substr(6), ScreenWidth - 8), row, 8, kTextAttr);
  }
}

}  // namespace

std::string KeyTestLine(Word w, Byte col, Byte row) {
  std::string line = Hex4(w) + "h ";
  if (const char* buttons = ButtonsOf(w)) {
    line += " " + Padded(keys::Name(w), 20) + "cell " + std::to_string(col) + "," +
            std::to_string(row) + "  buttons " + buttons;
  } else {
    line += " " + keys::Name(w);
  }
  return line;
}

int RunKeyTest() {
  StartScreen();
  const bool mono = (VideoMode & 0xFF) == 7;
  if (MouseFound) {
    if (mono)
      SetMouseCursorMask(0x0000, 0x0F04);
    else
      SetMouseCursorMask(0x00FF, 0x4F00);
    MouseFullScreen();
    EnableMouseEvents();
  }
  // Ctrl-Break is shown like any key instead of ending the program, as
  // the line editor does while a field is edited.
  const bool savedBreak = BreakEnabled;
  BreakEnabled = false;
  Word savedPos = 0, savedLines = 0;
  SaveCursor(savedPos, savedLines);
  NoCursor();
  const int rows = ScreenHeight;
  for (int r = 1; r <= rows; ++r) PutString(Padded("", ScreenWidth), Byte(r), 1, kTextAttr);
  PutString(Padded(" Key test: each key shows its key word and name; mouse buttons their cell",
                   ScreenWidth),
            1, 1, kTitleAttr);
  PutString(Padded(" Press Esc twice in a row to end", ScreenWidth), Byte(rows), 1, kHintAttr);
  std::deque<std::string> log;
  DrawLog(log, 3, rows - 2);
  MouseOn();
  bool lastWasEsc = false;
  for (;;) {
    const Word w = MouseFound ? NextKeyOrClick() : NextKeyWord();
    MouseOff();
    log.push_back(KeyTestLine(w, ClickCol, ClickRow));
    if (log.size() > 60) log.pop_front();
    DrawLog(log, 3, rows - 2);
    MouseOn();
    if (w == keys::kEsc) {
      if (lastWasEsc) break;
      lastWasEsc = true;
    } else {
      // A click counts as another key here, so Esc, click, Esc does not end the test.
      lastWasEsc = false;
    }
  }
  MouseOff();
  RestoreCursor(savedPos, savedLines);
  BreakEnabled = savedBreak;
  MouseShutdown();
  return 0;
}

}  // namespace tdms
