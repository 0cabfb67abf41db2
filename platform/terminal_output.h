// Terminal output writer: turns frames of PC text cells into the escape
// sequences that bring a terminal up to date. It keeps the last frame sent
// (front buffer, as looks: a blank shows only its background) and sends only
// the cells that look different, reaching each by the cheapest cursor move
// (or by writing short unchanged gaps again), with SGR only for what differs
// from the last one sent. Pure: bytes go into a
// string, the host writes them with one write().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/types.h"

namespace tdms {

struct TerminalCaps {
  bool utf8 = true;          // glyphs as UTF-8, else nearest ASCII
  bool trueColor = false;    // exact PC colours through 38;2 / 48;2
  bool linuxConsole = false; // cursor shapes through ESC [ ? n c
  bool bce = true;           // erases paint the background in force; without
                             // it no erase stands in for coloured blanks
  int colours = 16;          // 16, 8 (bright foregrounds by bold) or 0 (none:
                             // the monochrome looks by bold, reverse, underline)
};

// Terminal cursor shapes the PC scan-line pairs map to.
enum class CursorStyle : Byte { Hidden, Thin, Thick, Full };

// Maps a PC cursor (first and last scan line of a cell of cellLines lines)
// to a terminal shape (scan lines in bits 0-4 of each): a first line with
// bit 5 set or after the last line hides it; starting at line 0 is full; no taller than the layout's thin
// cursor (3 lines in an 8-line cell, else 2) is thin; anything else thick.
CursorStyle ClassifyCursor(Byte first, Byte last, int cellLines);

// One frame: the emulated screen as it is to be seen (the mouse pointer
// already applied).
struct TerminalFrame {
  int columns = 80, rows = 25;
  const Word* cells = nullptr;  // columns * rows, row after row
  bool mono = false;            // monochrome adapter: mode 7 attribute rules
  bool cursorVisible = false;
  int cursorRow = 0, cursorCol = 0;  // from 0
  CursorStyle cursorStyle = CursorStyle::Thin;
  // Which rows may differ from the frame numbered `since` (nonzero: may
  // differ); nil: any row may. Used only when the writer's last frame was
  // that one, so a writer that saw other frames meanwhile reads every row.
  const std::uint8_t* rowChanged = nullptr;
  std::uint64_t since = 0;   // 0: rowChanged is not relative to any frame
  std::uint64_t serial = 0;  // this frame's number; 0: not numbered
};

struct TerminalWriter {
  TerminalCaps caps;
  int termColumns = 80, termRows = 25;  // the terminal's size
  std::vector<std::uint32_t> front;     // how each cell looks on the terminal
  std::vector<Word> lastCells;          // the cell words of the last frame
  bool lastMono = false;
  std::uint64_t lastSerial = 0;         // the number of the frame lastCells hold
  int frontColumns = 0, frontRows = 0;
  bool frontValid = false;              // false: the next frame redraws all
  bool tooSmall = false;                // the size message is up
  std::string tooSmallNote;             // shown below the size message
  int atRow = -1, atCol = -1;           // terminal cursor now; -1 unknown
  int fg = -1, bg = -1, blink = -1, underline = -1;  // SGR in force; -1 unknown
  int bold = -1;                        // with fewer than 16 colours
  int cursorShown = -1;                 // -1 unknown
  int styleSent = -1;
};

// How a PC attribute looks on a terminal, as the writer sends it: colours
// 0-15 (a monochrome adapter shows only black, grey and white), blink and
// underline. Pictures of the screen (menulib show) use the same looks.
struct TerminalLook {
  int fg, bg;  // bg 0-7: the attribute's bit 7 is blink
  bool blink, underline;
};
TerminalLook TerminalLookOf(Byte attr, bool mono);

// The PC's colour c (0-15) as a VGA shows it, 0xRRGGBB.
std::uint32_t PcColourRgb(int c);

// The SGR colour code of PC colour c in the 16-colour set: 30-37 and 90-97
// as foreground, 40-47 and 100-107 as background.
int AnsiColourCode(int c, bool background);

void InitTerminalWriter(TerminalWriter& w, const TerminalCaps& caps);

// The terminal's contents are lost or unknown (start, resize, resume): the
// next frame clears and redraws everything.
void InvalidateTerminal(TerminalWriter& w);

// The terminal's size changed; the next frame redraws (or shows the size
// message when the terminal is smaller than the frame).
void SetTerminalSize(TerminalWriter& w, int columns, int rows);

// The message a terminal smaller than the frame shows instead of it, broken
// into lines no wider than the terminal (a word wider than that is cut): the
// size needed and the size there is, what to do, the leave key; then, after
// an empty line, note when there is one.
std::vector<std::string> TooSmallLines(int needColumns, int needRows, int columns, int rows,
                                       const std::string& note);
// Sets the note below the size message; a message on the screen is shown
// again with it at the next frame.
void SetTooSmallNote(TerminalWriter& w, const std::string& note);

// Appends to out what brings the terminal from its front buffer to frame.
// Nothing is appended when nothing changed.
void RenderFrame(TerminalWriter& w, const TerminalFrame& frame, std::string& out);

// Sequences that take over the terminal (alternate screen, no autowrap,
// mouse reports with motion in SGR form, Esc-prefixed Alt) and give it back
// in the reverse order (cursor shape and visibility to the defaults).
std::string TerminalEnterSequence(const TerminalCaps& caps);
std::string TerminalLeaveSequence(const TerminalCaps& caps);

}  // namespace tdms
