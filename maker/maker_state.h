// The menu maker's program-wide state: the two menus, the settings given to
// new submenus, the colours of the command menu and its prompts, and the two
// states of the command menu (empty menu, menu written) with the switches
// that move between them. Also the command codes (the keys of the command
// items) and the map from the character that ends a choice to a command.
#pragma once

#include <optional>
#include <string>

#include "engine/menu_model.h"
#include "util/types.h"

namespace tdms {

// The key of a command item; the dispatcher runs one command per code.
using CommandCode = Byte;

// Every command code the command menu carries. Codes of items that open a
// submenu (Global, Defaults, ...) name no command of their own.
struct Cmd {
  static constexpr CommandCode Global = 1;
  static constexpr CommandCode Choose = 2;
  static constexpr CommandCode New = 3;
  static constexpr CommandCode Defaults = 4;
  static constexpr CommandCode DefaultFrame = 14;
  static constexpr CommandCode DefaultFrame1 = 15;  // .. DefaultFrame7 = 21
  static constexpr CommandCode DefaultFrame7 = 21;
  static constexpr CommandCode DefaultHelpRow = 22;
  static constexpr CommandCode DefaultOrientation = 23;
  static constexpr CommandCode DefaultHorizontal = 24;
  static constexpr CommandCode DefaultVertical = 25;
  static constexpr CommandCode DefaultExplode = 26;
  static constexpr CommandCode DefaultShadow = 27;
  static constexpr CommandCode DefaultDelay = 28;
  static constexpr CommandCode Restore = 29;
  static constexpr CommandCode Map = 30;
  static constexpr CommandCode Redraw = 31;
  static constexpr CommandCode Info = 32;
  static constexpr CommandCode Keys = 33;
  static constexpr CommandCode Submenu = 34;
  static constexpr CommandCode SubmenuAdd = 35;
  static constexpr CommandCode SubmenuDrag = 36;
  static constexpr CommandCode SubmenuMove = 37;
  static constexpr CommandCode Settings = 38;
  static constexpr CommandCode SubmenuFrame = 48;
  static constexpr CommandCode SubmenuFrame1 = 49;  // .. SubmenuFrame7 = 55
  static constexpr CommandCode SubmenuFrame7 = 55;
  static constexpr CommandCode SubmenuHelpRow = 56;
  static constexpr CommandCode SubmenuOrientation = 57;
  static constexpr CommandCode SubmenuHorizontal = 58;
  static constexpr CommandCode SubmenuVertical = 59;
  static constexpr CommandCode SubmenuExplode = 60;
  static constexpr CommandCode SubmenuShadow = 61;
  static constexpr CommandCode Title = 62;
  static constexpr CommandCode Resize = 63;
  static constexpr CommandCode Kill = 64;
  static constexpr CommandCode Item = 65;
  static constexpr CommandCode ItemAdd = 66;
  static constexpr CommandCode ItemEdit = 67;
  static constexpr CommandCode ItemKey = 68;
  static constexpr CommandCode ItemMove = 69;
  static constexpr CommandCode ItemOrder = 70;
  static constexpr CommandCode ItemHelp = 71;
  static constexpr CommandCode SelectChar = 72;
  static constexpr CommandCode ItemRemove = 73;
  static constexpr CommandCode File = 74;
  static constexpr CommandCode ReadLib = 75;
  static constexpr CommandCode WriteLib = 76;
  static constexpr CommandCode PackLib = 78;
  static constexpr CommandCode Quit = 79;
};

// The settings every new submenu of the user's menu gets.
struct EditorSettingsRec {
  MenuColors Colors;            // colours of a new submenu
  bool Explode;                 // Draw.Exploding of a new submenu
  bool Shadow;                  // Draw.Shadowed of a new submenu
  Byte ShadowMode;              // 0 block characters, 1 attribute shadow
  Word Delay;                   // ms per explosion stage
  Byte HelpRow;                 // help row of a new submenu
  Byte RootRow;                 // top row of a menu's root submenu
  FrameArray Frame;             // frame of a new submenu
  MenuOrientation Orientation;  // orientation of a new submenu
  friend constexpr bool operator==(const EditorSettingsRec&,
                                   const EditorSettingsRec&) = default;
};

// Start values of EditorSettings (start-up and Restore).
inline constexpr EditorSettingsRec kEditorSettingsStart{
    {0x0E, 0x2E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78},
    false,
    false,
    1,
    10,
    1,
    2,
    {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA},
    Vertical};

// Colours of the command menu and its prompts, by screen kind.
inline constexpr MenuColors kColorCommandColors{0x17, 0x4E, 0x1B, 0x7E,
                                                0x1E, 0x0E, 0x17, 0x03};
inline constexpr MenuColors kMonoCommandColors{0x07, 0x70, 0x07, 0x70,
                                               0x09, 0x07, 0x07, 0x07};
inline constexpr Byte kColorPromptColor = 0x0E;
inline constexpr Byte kColorFieldColor = 0x0E;
inline constexpr Byte kMonoPromptColor = 0x0F;
inline constexpr Byte kMonoFieldColor = 0x0F;

// Frames of the command menu: the bar and the nested submenus, and the four
// pull-downs whose upper corners join the bar's lower frame line.
inline constexpr FrameArray kCommandBarFrame{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
inline constexpr FrameArray kCommandPullDownFrame{0xCB, 0xC8, 0xCB,
                                                  0xBC, 0xCD, 0xBA};
inline constexpr Word kCommandMenuDelay = 5;

// Cursor position word and shape word as SaveCursor packs them.
struct CursorSave {
  Word Pos;
  Word Lines;
};

// The mouse's text pointer: a cell under it shows as
// (cell and ScreenMask) xor CursorMask.
struct MouseCursorMasks {
  Word ScreenMask;
  Word CursorMask;
};
inline constexpr MouseCursorMasks kColorSoftCursor{0x00FF, 0x4F00};
inline constexpr MouseCursorMasks kMonoSoftCursor{0x0000, 0x0F04};

// Longest library file name the library commands remember.
inline constexpr std::size_t kLibraryNameMax = 79;

// Control characters that end a choice on the command menu.
inline constexpr Byte kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5,
                      kCtrlI = 9, kCtrlN = 14, kCtrlO = 15, kCtrlP = 16,
                      kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19, kCtrlW = 23;
inline constexpr Byte kEnterChar = 13;

// The command menu's exit set as the menu is built: every hot key of the
// command table.
CharSet CommandExitKeysAsBuilt();

// The user's menu's exit set: the space and F1 to F10 (187 to 196).
constexpr CharSet UserExitKeys() {
  CharSet s;
  s.Add(' ');
  for (int c = 187; c <= 196; ++c) s.Add(Byte(c));
  return s;
}

// The state, all of it alive for the whole run.
extern Menu CommandMenu;             // built once, never disposed
extern Menu UserMenu;                // the menu being designed, or nil
extern EditorSettingsRec EditorSettings;
extern MenuColors CommandColors;     // every submenu of the command menu
extern Byte PromptColor;             // help row while a prompt is shown
extern Byte FieldColor;              // input field of the prompts
extern Byte CommandHelpRow;          // last screen row
extern void* HelpLineBuffer;         // 2 x ScreenWidth bytes, heap (SaveRect)
extern Word HelpLineBufferSize;      // bytes allocated for HelpLineBuffer
extern CursorSave SavedCursor;       // taken at start-up, shape put back at exit
extern bool MenuWritten;             // user's menu equals the library copy
extern bool MenuEmpty;               // user's menu has no item yet
extern bool QuitRequested;           // Quit confirmed; ends the main loop
extern CharSet CommandExitKeys;      // the copy handed to SetMenuExitKeys
extern std::string ReadLibraryName;  // at most kLibraryNameMax characters
extern std::string WriteLibraryName;
extern LevelNode* SavedCommandPath;  // open levels kept while hidden
extern LevelNode* SavedUserPath;
extern Word SavedUserDelay;          // user's delay while drawn without it
extern MouseCursorMasks SoftCursorMasks;

// The state above at its start values, as when the program is loaded
// (ResetMaker calls it). What the menus and the help row buffer hold is the
// caller's to free first.
void ResetMakerState();

// True when the adapter shows monochrome: mode 2 or 7 without an InColor
// card.
bool MonochromeScreen();

// Start-up settings: clears the screen, saves the cursor into SavedCursor
// (and hides it when the menu engine hides it anyway), resets the state
// above to its start values, clears the line editor's trimBlanks, turns the
// colour mapping off, takes the colours for the screen kind, sets up the
// mouse pointer masks and button chord, allocates the help row buffer and
// frees the menu keys the command menu needs as exit characters. False when
// the help row buffer could not be allocated.
bool InitMaker();

// Disables the commands that need an item and takes their exit characters
// out; MenuEmpty := true.
void EnterEmptyState();
// Undoes EnterEmptyState (Write lib included, even while the menu counts as
// written); only while MenuEmpty.
void LeaveEmptyState();
// Disables Write lib and takes ^W out; MenuWritten := true.
void MarkWritten();
// Gives Write lib and ^W back when the menu counted as written;
// MenuWritten := false.
void MarkChanged();

// The command for the character that ended a choice on the command menu:
// Enter gives the low byte of the chosen item's key, a hot key its command,
// any other character none.
std::optional<CommandCode> CommandForExitChar(Byte exitChar, LongInt key);

}  // namespace tdms
