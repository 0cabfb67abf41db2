// The commands of the Global pull-down and its Defaults submenu (New,
// Redraw, Info, the default settings, Restore, Map), the submenu settings
// that are plain flag or number changes, Quit, and the question that
// protects unsaved work.
#pragma once

#include "engine/menu_model.h"
#include "maker/maker_state.h"

namespace tdms {

// The seven frames of the frame items, index 1 to 7 at [0] to [6]; index 3
// is the no-frame frame.
inline constexpr FrameArray kFrameTable[7] = {
    {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA}, {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xCB, 0xC8, 0xCB, 0xBC, 0xCD, 0xBA},
    {0xC2, 0xC0, 0xC2, 0xD9, 0xC4, 0xB3}, {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3},
    {0xD1, 0xD4, 0xD1, 0xBE, 0xCD, 0xB3}};

// Every EditorSettings field back to its start value.
void RestoreDefaults();

// True at once while the menu counts as written, else the answer to
// "Current menu not written to library. Abandon changes?".
bool ConfirmAbandon();

// UserMenu := a new empty menu whose root is drawn, in the empty and
// written states (New, and Read lib when the read fails). False, with no
// user's menu and the reason shown, when it cannot be had. Call it while
// the menus are hidden.
bool MakeEmptyUserMenu();

// Handlers of the command table; RunCommand calls them once their row's
// guard has passed, and they do not check it again.
bool NewCommand(CommandCode code);
bool DefaultFrameCommand(CommandCode code);        // 15..21
bool DefaultHelpRowCommand(CommandCode code);      // 22
bool DefaultOrientationCommand(CommandCode code);  // 24, 25
bool DefaultExplodeCommand(CommandCode code);      // 26
bool DefaultShadowCommand(CommandCode code);       // 27
bool DefaultDelayCommand(CommandCode code);        // 28
bool RestoreCommand(CommandCode code);             // 29
bool MapCommand(CommandCode code);                 // 30
bool RedrawCommand(CommandCode code);              // 31
bool InfoCommand(CommandCode code);                // 32
bool SubmenuHelpRowCommand(CommandCode code);      // 56
bool SubmenuExplodeCommand(CommandCode code);      // 60
bool SubmenuShadowCommand(CommandCode code);       // 61
bool QuitCommand(CommandCode code);                // 79

}  // namespace tdms
