// Screen state: what screen the program runs on (adapter kind, mode, size,
// buffer, Hercules card, snow rule), found by detection against the PC's
// video services, and the start-up of the whole screen layer. Every other
// layer reads these fields directly.
#pragma once

#include "util/types.h"

namespace tdms {

// Display kinds (DisplayKind, BestDisplay, ForcedDisplay).
constexpr Byte MonoDisplay = 0;
constexpr Byte CgaDisplay = 1;
constexpr Byte McgaDisplay = 2;
constexpr Byte EgaDisplay = 3;
constexpr Byte VgaDisplay = 4;
constexpr Byte PgaDisplay = 5;

// Bit of VideoMode set while the 8x8-font layout (43 rows on an EGA, 50 on a
// VGA, at 80 columns) is active.
constexpr Word Font8x8Bit = 0x0100;

// The state record (zero before start-up).
extern Word VideoMode;       // low byte mode (bit 7 cleared), bit 8 8x8 font
extern Word ScreenWidth;     // text columns
extern Word ScreenHeight;    // text rows
extern Word LastRowIndex;    // ScreenHeight - 1
extern Byte DisplayKind;     // active adapter kind
extern Byte BestDisplay;     // most capable adapter attached; 0 if none
extern Byte HerculesKind;    // 0 none, 1 HGC, 2 Plus, 3 InColor
extern Byte VideoPage;       // active page
extern bool InTextMode;      // modes 0-3 and 7
extern Word VideoSeg;        // text buffer of the active page (or shadow)
extern Word WriteSeg;        // buffer the string writers address
extern Word WriteWidth;      // row width the string writers use
extern bool ShadowBufferOn;  // a multitasker gave its own buffer
extern bool SnowFreeMachine; // ROM says the CGA makes no snow
extern bool AvoidSnow;       // colour buffer writes wait for retrace
extern bool DirectCursorOk;  // BIOS data area mirrors the cursor

// Settings.
extern bool DetectShadowBuffer;  // default false
extern Byte ForcedDisplay;       // default 255: detect
extern bool ConflictCheck;       // default true

// Puts the settings of the whole screen layer (this file, screen writing,
// keyboard, mouse) back to their start values and zeroes the state record,
// as before program start. Tests call it before ScreenStartup.
void ResetScreenSettings();

// The layer's start-up; runs once at program start, first of all modules.
// Also binds std::cin and std::cout to the console device.
void ScreenStartup();

// Clears BreakPending, detects the screen, runs the direct-cursor test,
// takes CurrentAttr and StartAttr from under the cursor, hooks the break key
// and calibrates LoopsPerMs.
void ResetScreenLayer();

// Re-reads mode, buffer, adapter kind, rows, Hercules kind and the snow rule;
// resets the text window to the whole screen.
void DetectScreen();

// The steps of DetectScreen.
void ReadVideoMode();
void DetectDisplay();
bool ProbeHercules();
Byte DetectHercules();
void PrepareInColor();

// Ends the program with "CRT/KVCRT conflict" and exit code 1 when standard
// input is served neither by the console device nor by the run-time's
// default driver (only while ConflictCheck).
void CheckConsoleConflict();

}  // namespace tdms
