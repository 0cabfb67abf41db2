// Pictures of a menu: a library menu drawn on a fresh headless PC exactly as
// the engine draws it, with submenus opened along a path the way a user
// opens them, and the screen turned into plain text, SGR-coloured text or a
// self-contained HTML page. For reviewing menus without running them.
#pragma once

#include <string>
#include <vector>

#include "engine/menu_model.h"
#include "platform/headless_host.h"
#include "util/types.h"

namespace tdms {

// The machine a picture is drawn on: a colour VGA, or with mono the
// monochrome adapter the maker's --mono runs on (MDA at 25 rows, an EGA or
// VGA on a mono monitor for the 8x8 layouts of 43 and 50 rows).
struct PictureScreen {
  int rows = 25;  // 25, 43 or 50
  bool mono = false;
};

// Resets the layers up to the engine (ResetEngine: a fresh heap and no file
// open among them) on that machine, with no mouse, and starts them as a
// program does. Menus drawn afterwards are mapped for it (MapAttr at
// construction), so a menu to be pictured is built or read after this call.
void StartPictureScreen(const PictureScreen& screen);

// One step of an --open path: an item number (1 = the first item in list
// order) or a selection character.
struct OpenStep {
  bool byNumber = true;
  int number = 0;
  Byte selectChar = 0;
};

// Splits "2.1.x" into steps. Digits make an item number; any other single
// character is a selection character. False with a message naming the
// step when a step is empty or neither.
bool ParseOpenPath(const std::string& path, std::vector<OpenStep>& steps, std::string& error);

// Draws m from its root and opens the children along steps by the keys a
// user would press (Home and the arrow keys to reach an item by number, the
// character itself for a selection character, Enter to open), with the
// explosion delay off; shot is the settled screen. m is left erased.
// False with a message naming the step when a step names no item, an item
// that cannot be chosen, or one without a submenu (nothing is drawn), or
// when the engine fails while drawing (MenuStatus gives the code).
bool PictureMenu(Menu m, const std::vector<OpenStep>& steps, const std::string& pathText,
                 ScreenSnapshot& shot, std::string& error);

// The whole of menulib show: starts the picture screen, reads menuName
// from libName, opens path and takes the picture. False with status the
// library's failure code (MenuStatus) when the menu cannot be read, or
// status 0 and a message when the path fails.
bool PictureLibraryMenu(const std::string& libName, const std::string& menuName,
                        const PictureScreen& screen, const std::string& path,
                        ScreenSnapshot& shot, MenuStatusCode& status, std::string& error);

// The screen as characters: one line per row in UTF-8, trailing blanks cut.
std::string PictureText(const ScreenSnapshot& shot);

// The screen as SGR-coloured UTF-8 text, one line per row, each ending
// with a reset: the looks and 16 colours of the terminal host, without
// cursor moves or screen switches.
std::string PictureAnsi(const ScreenSnapshot& shot, bool mono);

// The screen as one self-contained HTML page: a grid of one element per
// cell in a monospace font, the 16 PC colours, glyphs through the code
// page table. title is UTF-8.
std::string PictureHtml(const ScreenSnapshot& shot, bool mono, const std::string& title);

}  // namespace tdms
