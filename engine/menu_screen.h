// The menu screen: one call that sets up the emulated PC on the user's
// terminal (or headless, with scripted keys) and starts every layer the menu
// engine needs, and one that gives the terminal back. A program that builds
// or reads menus and calls MenuChoice needs nothing else.
//
//   MenuScreenOptions o;
//   std::string error;
//   if (!StartMenuScreen(o, error)) { report error; }
//   Menu m = NewMenu(...); SubMenu(...); MenuItem(...); ... ResetMenu(m);
//   Byte how; LongInt key = MenuChoice(m, how);
//   StopMenuScreen();
//
// The terminal is given back on every way out: StopMenuScreen, returning
// from main or exit(), every signal whose default ends the process (which
// then ends it), crashes and sanitizer reports (the terminal host's
// handlers). SIGINT is the PC's break key: while the screen is started it
// gives the terminal back, writes breakMessage, and the program ends with
// status 255.
#pragma once

#include <string>
#include <vector>

#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms {

struct MenuScreenOptions {
  Byte rows = 25;          // 25, 43 or 50 (the EGA and VGA 8x8 layouts)
  bool mono = false;       // a monochrome adapter (mode 7)
  bool mouse = true;       // MenuChoice shows the pointer and takes clicks
  bool headless = false;   // no terminal: keys come from `keys`
  int leaveStatus = 1;     // exit status when the user leaves with Ctrl-Q
                           // from the message of a terminal too small
  std::vector<Word> keys;  // headless: one key word per wait for input; when
                           // they are used up every further wait gets Esc
  std::string breakMessage;  // one line for standard error when the break
                             // key (SIGINT) ends the program; empty: none
};

// Powers on the emulated PC and starts the screen, mouse, window effects,
// heap, file and menu engine modules, without touching the terminal: menus
// can be built and libraries read from here on. StartMenuScreen does it
// when it has not been done. Rows other than 43 and 50 give 25.
void PrepareMenuScreen(const MenuScreenOptions& options);

// Prepares (when needed) and takes the controlling terminal (raw mode,
// alternate screen, mouse reports), or installs the headless host. False
// with a one-line reason in error when there is no terminal; nothing is
// changed on the terminal then. Call StopMenuScreen before starting again.
bool StartMenuScreen(const MenuScreenOptions& options, std::string& error);

// Gives the terminal back as it was (normal screen, its own modes) and puts
// std::cin and std::cout back on the process's standard streams. Safe to
// call twice or without a start.
void StopMenuScreen();

// On a terminal, what m draws (its boxes, shadows and help rows, every
// submenu's) is all the terminal must hold: one that small will do, and a
// smaller one gets the size message naming that size. Headless, nothing.
void FitMenuScreenTo(const MenuDesc& m);

// The screen is started (taken and not suspended).
bool MenuScreenActive();
// The screen was started headless (scripted keys, no terminal).
bool MenuScreenHeadless();

// Hands the terminal to another program for a while (normal screen, cooked
// mode) and takes it back; the menus on the screen are shown again as they
// were. Headless, both only note the state.
void SuspendMenuScreen();
bool ResumeMenuScreen(std::string& error);

// Key names for scripted runs, separated by blanks or commas: Up Down Left
// Right Home End PgUp PgDn Enter Esc Tab Space Backspace F1..F10, ^A..^Z,
// and single characters (typed as they are). False with the first name not
// understood in bad.
bool KeyWordsFromNames(const std::string& names, std::vector<Word>& keys, std::string& bad);

// The screen as text, rows joined by newlines with trailing blanks cut
// (headless only; empty on a terminal). Lets a scripted run show its screen.
std::string MenuScreenText();

}  // namespace tdms
