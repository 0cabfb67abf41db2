// What the terminal can do, from its terminfo entry (read through the
// system's terminfo library, which knows every entry format and capability)
// and the environment. The escape sequences sent stay the writer's own:
// terminfo only tells which of them the terminal understands.
#pragma once

#include <string>

#include "platform/terminal_output.h"

namespace tdms {

// The capabilities read at start, and what each changes.
struct TerminalEntry {
  bool found = false;         // TERM has an entry; without one it is taken as an xterm
  bool cursorAddress = true;  // cup: without it the terminal is refused
  bool bce = true;            // bce: erases paint the background in force, so
                              // runs of coloured blanks may be erased, not written
  int colours = 16;           // colors: 8 gives the nearest of 8 with bright
                              // foregrounds by bold; fewer, no colour at all
  bool trueColour = false;    // RGB or Tc: exact PC colours through 38;2 / 48;2
};

// The entry TERM names. A name the library has no entry for (kitty over
// ssh, say) reads as an xterm's, except "dumb", which cannot address the
// cursor; so does an unset or empty TERM.
TerminalEntry ReadTerminalEntry(const char* term);

// Empty when the terminal TERM names can be driven (unset TERM counts as one
// that can); otherwise a one-line reason, for a terminal whose terminfo entry
// has no cursor addressing, or "dumb" where there is no entry at all.
std::string TerminalRefusal(const char* term);

// The writer's capabilities for a terminal: its entry, COLORTERM (truecolor
// or 24bit says true colour whatever the entry says) and the locale's
// character set.
TerminalCaps TerminalCapsFor(const char* term, const char* colorterm, bool utf8);

// NO_COLOR set and not empty: every program shows the monochrome mapping,
// as --mono asks.
bool NoColorAsked();

}  // namespace tdms
