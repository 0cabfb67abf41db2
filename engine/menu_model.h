// The in-memory menu: a tree of submenus holding doubly linked item lists,
// the calls that build it in depth-first order, and the walks over it.
//
// Construction is stateful: NewMenu makes the construction target BuildMenu;
// the first SubMenu makes its root; MenuItem adds to the current submenu;
// SubMenu under a current item opens a child and makes it current;
// PopSublevel returns to the enclosing submenu. Boxes grow as items arrive.
//
// Failures set the status byte MenuErrorCode (1 = out of memory). While it
// is not 0, construction calls, SetMenuMode, SetMenuDelay, ResetMenu and
// DisposeMenu do nothing, so a caller makes a whole sequence of calls and
// reads MenuStatus once at the end.
#pragma once

#include <string>

#include "effects/window_draw.h"
#include "util/types.h"

namespace tdms {

struct SubMenuDesc;
struct ItemDesc;

// Eight attribute bytes, one per slot, in this order.
struct MenuColors {
  Byte FrameColor;     // the frame
  Byte HeaderColor;    // the header on the top frame line
  Byte BodyColor;      // the interior and every ordinary item
  Byte SelectColor;    // the current item
  Byte SelCharColor;   // the selection character of an ordinary item
  Byte HelpColor;      // the help row
  Byte DisabledColor;  // an item that is not selectable
  Byte ShadowColor;    // the shadow
  friend constexpr bool operator==(const MenuColors&, const MenuColors&) = default;
};
static_assert(sizeof(MenuColors) == 8);

enum MenuOrientation : Byte {
  Vertical = 0,    // one item per row, a box that grows downwards
  Horizontal = 1,  // items side by side, a bar that grows to the right
};

// Passes every item's display text through the menu's hook just before the
// item is drawn.
using ItemDisplayFunc = std::string (*)(const std::string& text, LongInt key);

// One level of a stack or list of submenus (level stack, saved level lists,
// path lists).
struct LevelNode {
  SubMenuDesc* Sub;
  LevelNode* Next;
};

struct ItemDesc {
  Byte Pos;            // 1-based offset along the axis from the first inner cell
  Byte SelectPos;      // 1-based position of the selection char in Name; 0 none
  LongInt Key;         // the value a choice of this item returns
  Byte* Name;          // heap string, the text as displayed
  Byte* Help;          // heap string shown on the help row
  ItemDesc* Next;      // nil on the last item
  ItemDesc* Prev;      // nil on the first item
  SubMenuDesc* Child;  // submenu opened from this item, or nil
  bool OwnsStrings;    // Name and Help are freed with the item
  bool Selectable;     // can become current and be chosen
};

struct SubMenuDesc {
  Byte Left;                    // box, frame included, 1-based
  Byte Top;
  Byte Right;                   // computed from the items
  Byte Bottom;                  // computed from the items
  Byte HelpRow;                 // row of the help text; 0 = none
  MenuOrientation Orientation;
  FrameArray Frame;
  MenuColors Colors;
  bool NoFrame;                 // all six Frame characters are 0xFF
  Byte* Header;                 // heap string title; nil when empty
  ItemDesc* FirstItem;
  ItemDesc* LastItem;
  ItemDesc* CurrentItem;        // nil only while there are no items
  void* HelpCovers;             // saved help row while drawn, else nil
  WindowDrawRec Draw;           // how the box is drawn and what it covers
};

struct MenuDesc {
  SubMenuDesc* Root;     // top submenu; nil until the first SubMenu
  SubMenuDesc* Current;  // receives items while building; innermost open one
                         // while choosing; equals Levels->Sub when Levels set
  LevelNode* Levels;     // level stack, innermost first
  ItemDisplayFunc UserProc;  // display hook or nil
  CharSet ExitKeys;      // key characters that end a choice at once
  bool Displayed;        // the open levels are on the screen
  bool OpenPending;      // during a choice: next item with a child opens it
};

using Menu = MenuDesc*;

// True when all six frame characters are FFh: a submenu without a frame.
bool IsNoFrame(const FrameArray& f);

// Frame width by NoFrame (false 1, true 0); shadow width by Draw.Shadowed.
extern const Byte FrameWidth[2];
extern const Byte ShadowWidth[2];

// Values of the status byte: 0 none, 1 out of memory, 2 to 9 library
// failures.
enum MenuStatusCode : Byte {
  MenuOk = 0,
  MenuOutOfMemory = 1,
  LibCannotOpen = 2,     // missing, or opening failed
  LibNotALibrary = 3,    // neither signature
  LibNoEntry = 4,        // no such name; for packing, nothing obsolete
  LibReadError = 5,      // short read, or offsets that do not fit the file
  LibWriteError = 6,     // short write, or a seek while writing
  LibCannotCreate = 7,
  LibDamagedData = 8,
  LibDirectoryFull = 9,
};

// What a status means, in words ("the library cannot be opened"), for
// messages of programs that report it as text.
const char* MenuStatusText(MenuStatusCode status);

// The file itself cannot serve as a library (it cannot be opened, or its
// signature is unknown), as against a fault in one menu of it.
bool LibraryUnusable(MenuStatusCode status);

// Status byte (a MenuStatusCode).
extern Byte MenuErrorCode;
// The menu SubMenu, MenuItem and PopSublevel act on: the result of the most
// recent NewMenu (nil when that failed).
extern Menu BuildMenu;

// Start-up of the model: MenuErrorCode 0, BuildMenu nil.
void InitMenuEngine();

// Returns MenuErrorCode and clears it.
MenuStatusCode MenuStatus();

// A new zeroed menu holding exitKeys and userProc, made BuildMenu. Nil (and
// BuildMenu unchanged) while the status is set; nil, status 1 and BuildMenu
// nil when out of memory.
Menu NewMenu(const CharSet& exitKeys, ItemDisplayFunc userProc);

// Creates a submenu with its top-left corner at (left, top), attaches it
// under the current item of the current submenu (or makes it the root) and
// makes it current. An empty header is stored as nil.
void SubMenu(Byte left, Byte top, Byte helpRow, MenuOrientation orientation,
             const FrameArray& frame, const MenuColors& colors,
             const std::string& header);

// Adds an item right after the current item of the current submenu, makes
// it current and grows the box to hold it.
void MenuItem(const std::string& name, Byte pos, Byte selectPos, LongInt key,
              const std::string& help);

// Closes the current level of BuildMenu; nothing on an empty level stack.
void PopSublevel();

// Replaces m's exit set (works whatever the status).
void SetMenuExitKeys(Menu m, const CharSet& keys);
// Explode, shadow and noise flags, and the window layer's default shadow
// mode, for every submenu of m.
void SetMenuMode(Menu m, bool explode, bool shadow, bool noisy);
// Explosion delay for every submenu of m.
void SetMenuDelay(Menu m, Word delay);
// Every submenu's current item becomes its first item.
void ResetMenu(Menu m);

// Depth-first search (item, then its child's subtree, then the next item)
// for the first item with that key. Works whatever the status.
bool FindMenuItem(Menu m, LongInt key, ItemDesc*& item);
// Set or clear Selectable of the item with that key, if any; the screen is
// not touched.
void EnableMenuItem(Menu m, LongInt key);
void DisableMenuItem(Menu m, LongInt key);

// Frees s and everything below it and sets s to nil. Does not touch the
// screen, so only for submenus that are not drawn. Works whatever the status.
void DisposeSubMenu(SubMenuDesc*& s);
// Erases m when displayed, then frees all of it. The handle is not changed.
void DisposeMenu(Menu m);

// Cuts a box at the screen edge, keeping room for its shadow, and copies
// Right and Bottom into Draw. Runs at construction and again at drawing.
void ClampToScreen(SubMenuDesc* s);

}  // namespace tdms
