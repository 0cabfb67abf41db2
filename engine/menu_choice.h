// The choice loop: lets the user pick an item of a built menu with the keys
// or the mouse and returns its key. Keys become menu commands through the
// rebindable table MenuKeyArray, so every binding is data. The open levels
// stay on the screen when a choice returns; the next call resumes there.
#pragma once

#include <array>
#include <cstddef>

#include "engine/menu_model.h"
#include "util/command_keys.h"
#include "util/types.h"

namespace tdms {

// Menu commands: the command bytes of MenuKeyArray. Codes 4, 5 and 14 to
// 255 carry no name and end the choice like an exit key.
enum MenuCommand : Byte {
  MenuCmdNone = 0,         // not bound; ignored
  MenuCmdChar = 1,         // plain character: selection by character
  MenuCmdUp = 2,
  MenuCmdDown = 3,
  MenuCmdLeft = 6,
  MenuCmdRight = 7,
  MenuCmdQuit = 8,         // close the innermost level; on the root, end
  MenuCmdSelect = 9,       // choose the current item (open its child)
  MenuCmdHelp = 10,        // call MenuHelpHook
  MenuCmdHome = 11,        // first selectable item
  MenuCmdEnd = 12,         // last selectable item
  MenuCmdMouseSelect = 13, // act on the item under the mouse
};

// Size of MenuKeyArray; AddMenuCommand passes the last index.
inline constexpr std::size_t kMenuKeyArraySize = 90;
inline constexpr Word kMenuKeyArrayLastIndex = 89;

// The marker text and the default table, laid out one after the other in
// initialised data so that the table can be found (and patched) in the
// program file: length byte 16, "kvmenu key array", then the 90 bytes.
struct MenuKeyData {
  Byte MarkerLength;
  char Marker[16];
  std::array<Byte, kMenuKeyArraySize> Keys;
};
extern MenuKeyData MenuKeyBlock;
// MenuKeyBlock.Keys.
extern std::array<Byte, kMenuKeyArraySize>& MenuKeyArray;

using MenuItemHookProc = void (*)(LongInt key);
using MenuHelpHookProc = void (*)(Byte code, void* data, Word index);

// Module state, process-wide.
extern KeyReader MenuKeyReader;     // how MenuChoice reads keys
extern bool MenuMouseEnabled;       // show the mouse cursor, handle clicks
extern bool MenuHideCursor;         // hide the text cursor during a choice
extern bool MenuAutoOpen;           // after a move along the parent bar onto
                                    // an item without a child, the next item
                                    // reached with a child opens it
extern bool MenuClickSelects;       // a click chooses at once (else the
                                    // first click only moves the highlight)
extern MenuItemHookProc MenuItemHook;  // told the current item's key whenever
                                       // it is set or a level opens or closes
extern MenuHelpHookProc MenuHelpHook;  // called by the Help command
extern Byte MenuLastCommand;        // command of the last key MenuChoice read

// Start-up of the choice loop: MenuKeyReader := NextKeyWord, mouse off,
// no help hook. Tests also call InitMenuChoiceDefaults to get back the
// start values of the static data (key table, flags, item hook).
void InitMenuChoice();
void InitMenuChoiceDefaults();

// The key character of a key word: its character, or for an extended key
// its scan code with bit 7 set (F10 gives C4h, MouseLeftKey EFh).
Byte KeyCharOf(Word keyWord);

// Lets the user choose from M. Returns the chosen item's key (0 for none)
// and in selectKey the key character that ended the choice (13 for a
// selection, 0 after an engine failure). Returns 0 at once while
// MenuErrorCode is set.
LongInt MenuChoice(Menu M, Byte& selectKey);

// Moves the highlight to the selectable item with that key and opens the
// submenus on its path; a disabled or unknown key does nothing.
void SelectMenuItem(Menu M, LongInt key);

// Binds (cmd 0: unbinds) one key or a two-key sequence in MenuKeyArray.
// False when the sequence clashes with a bound one or the table is full.
bool AddMenuCommand(Byte cmd, Byte numKeys, Word key1, Word key2);

// With a mouse: keys and clicks are read together and clicks are handled.
void EnableMenuMouse();

}  // namespace tdms
