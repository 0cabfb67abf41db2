// Menu layout and drawing: where an item's text goes and what it reads,
// opening a submenu box on the screen (saving what it covers) and closing it
// again, and erasing, keeping and redrawing a menu's chain of open levels.
// While a submenu is open it owns the save buffers of what it covers
// (HelpCovers, Draw.Covers, Draw.ShadowCovers); closing it frees them.
#pragma once

#include <string>

#include "engine/menu_model.h"

namespace tdms {

// The display function in effect: the UserProc of the menu being drawn or
// chosen from. The choice loop sets it at the start of each operation on a
// menu; DrawItem sets it when it is given one.
extern ItemDisplayFunc MenuDisplayProc;

// Where item I of submenu S goes: its text (before any display function),
// screen row and column, and the 1-based position of the selection
// character within the text (meaningful only when I.SelectPos is not 0).
// Positions are plain ints so that a box past the screen edge stays there
// instead of wrapping round to the top.
void ItemLayout(const SubMenuDesc& S, const ItemDesc& I, std::string& text,
                int& row, int& col, int& selOffset);

// Draws item I of S in its state (disabled, current, ordinary). The current
// item also places the text cursor and writes its help on S's help row.
// Text is cut at the screen edge, and only cells that opening S saved (its
// box, shadow and help row) are written, so erasing it leaves nothing behind.
void DrawItem(SubMenuDesc& S, ItemDesc& I, ItemDisplayFunc display);

// The part of the screen a menu can draw on, counted from the top left:
// every submenu's box (cut at the screen edge as drawing cuts it) with its
// shadow, and every help row (the screen's full width). Zero where the menu
// draws nothing.
struct ScreenArea {
  int columns = 0, rows = 0;
};
ScreenArea MenuDrawnArea(const MenuDesc& m);

// Opens the box of S: saves the help row and what the box and its shadow
// cover, explodes, clears, frames, titles and shadows it, then draws every
// item. A buffer that cannot be had sets MenuErrorCode to 1 and stops there;
// EraseSubMenu still restores whatever was saved.
void DrawSubMenu(SubMenuDesc& S, ItemDisplayFunc display);

// Closes S: shadow, box (imploding), help row, in that order; frees the
// save buffers.
void EraseSubMenu(SubMenuDesc& S);

// Erases every open level of M, innermost first, and empties its level
// stack; Displayed := false; then ResetMenu(M) when resetSelection.
void EraseMenu(Menu M, bool resetSelection);

// Erases every open level of M but keeps them in saved, outermost first.
// M.Current keeps pointing at the former innermost submenu.
void EraseMenuLevels(Menu M, LevelNode*& saved);

// Reopens the levels in saved (outermost first) and empties the list.
void RedrawMenuLevels(Menu M, LevelNode*& saved);

}  // namespace tdms
