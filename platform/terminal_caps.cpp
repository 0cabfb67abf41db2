#include "platform/terminal_caps.h"

// Before term.h, whose capability macros (lines, columns ...) would reach it.
#include "util/strings.h"

#include <cstdlib>
#include <cstring>

#include <curses.h>  // OK and the types term.h needs
#include <term.h>

// term.h defines a macro for every capability name; none may leak past here.
#undef lines
#undef columns

namespace tdms {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TerminalEntry ReadTerminalEntry(const char* term) {
  TerminalEntry e;
  if (term == nullptr || *term == 0) return e;
  const std::string name = term;
  // A path is not a terminal name.
  if (name.find('/') != std::string::npos) return e;
  // The library keeps the entry it loads as the current one: the caller's
  // (if any) is put back, ours freed.
  TERMINAL* previous = cur_term;
  int status = 0;
  const bool loaded = setupterm(name.c_str(), -1, &status) == OK;
  if (!loaded) {
    set_curterm(previous);
    e.cursorAddress = name != "dumb";
    return e;
  }
  char cupName[] = "cup", bceName[] = "bce", colorsName[] = "colors", rgbName[] = "RGB",
       tcName[] = "Tc";
  e.found = true;
  const char* cup = tigetstr(cupName);
  e.cursorAddress = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  e.bce = tigetflag(bceName) > 0;
  const int colours = tigetnum(colorsName);
  e.colours = colours < 0 ? 0 : colours;
  // Extended flags (ncurses' RGB, tmux's Tc) name direct colour.
  e.trueColour = tigetflag(rgbName) > 0 || tigetflag(tcName) > 0;
  TERMINAL* ours = set_curterm(previous);
  if (ours != previous) del_curterm(ours);
  // Every xterm shows 16 colours, though the plain entry names 8.
  if (StartsWith(name, "xterm") && e.colours == 8) e.colours = 16;
  return e;
}

std::string TerminalRefusal(const char* term) {
  if (ReadTerminalEntry(term).cursorAddress) return "";
  return "the terminal (TERM=" + EscapeForMessage(term) +
         ") cannot move the cursor; a full-screen program needs one that can (such as xterm)";
}

TerminalCaps TerminalCapsFor(const char* term, const char* colorterm, bool utf8) {
  const TerminalEntry e = ReadTerminalEntry(term);
  TerminalCaps caps;
  caps.utf8 = utf8;
  caps.linuxConsole = term && std::strcmp(term, "linux") == 0;
  caps.colours = e.colours >= 16 ? 16 : e.colours >= 8 ? 8 : 0;
  // Without colours there is no background for an erase to keep.
  caps.bce = e.bce && caps.colours > 0;
  caps.trueColor = e.trueColour || (colorterm && (std::strcmp(colorterm, "truecolor") == 0 ||
                                                  std::strcmp(colorterm, "24bit") == 0));
  // A terminal without colours cannot take them in 24 bits either.
  if (caps.colours == 0) caps.trueColor = false;
  return caps;
}

bool NoColorAsked() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != 0;
}

}  // namespace tdms
