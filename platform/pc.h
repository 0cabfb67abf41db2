// The emulated PC: the pieces of a DOS-era PC that the screen layer was
// written against, modelled honestly and nothing more. Video memory (the
// 64 KB text window B000h-BFFFh, plus a multitasker's shadow buffer when a
// test asks for one), the BIOS data area, the video, keyboard, timer and
// mouse services, a few I/O ports, two ROM texts and the break vectors.
//
// The layers above call these functions where the PC would run a BIOS or
// driver service or touch a port. Hosts (terminal, headless) sit on the other
// side: they push key words into the type-ahead ring, deliver mouse events,
// raise the break key, and read video memory, the cursor and the pointer to
// present them. Everything runs on the program's single thread; hosts deliver
// input only inside Host::Idle.
//
// Memory safety: every cell address is checked. A write outside the modelled
// memory is dropped and a read there gives a blank cell (0720h), so damaged
// coordinates can never reach outside the arrays.
#pragma once

#include <cstdint>

#include "util/types.h"

namespace tdms {

// ---------------------------------------------------------------------------
// Machine set-up (tests use these as knobs)

// What kind of machine PcPowerOn builds. Each kind sets the detection
// answers a real one would give; tests may change single answers afterwards
// through PcDetectAnswers().
enum class PcMachine : Byte {
  kVga,              // colour VGA, mode 3 (the default)
  kVgaMono,          // VGA with a mono monitor, mode 7
  kEga,              // EGA on a colour monitor, mode 3
  kEgaMono,          // EGA on a mono monitor, mode 7
  kMcga,             // MCGA, analog colour, mode 3
  kCga,              // CGA, mode 3; no display-combination or EGA service
  kMda,              // monochrome adapter, mode 7; no Hercules
  kHercules,         // Hercules graphics card, mode 7
  kHerculesPlus,     // Hercules Plus, mode 7
  kHerculesInColor,  // Hercules InColor, mode 7
};

// Answers of the detection services, read live by the services below.
struct PcAnswers {
  bool dccSupported;     // video service 1Ah/00h answers
  Byte dccActive;        // active display code
  Byte dccAlternate;     // alternate display code
  Word egaCount;         // CX after service 12h/10h; FFFFh: no EGA answered
  Byte egaMonitor;       // BH after service 12h/10h: 0 colour, 1 mono
  Word equipment;        // BIOS equipment word (service 11h)
  bool herculesSync;     // port 3BAh bit 7 toggles with vertical sync
  Byte herculesId;       // port 3BAh bits 4-6 (10h Plus, 50h InColor)
  Word shadowSeg;        // multitasker's shadow buffer; 0: no multitasker
  Byte romCompaq[6];     // ROM text at F000:FFEA
  Byte romZenith[6];     // ROM text at FB00:0000
};

// Resets the whole machine: video memory blank (0720h cells), BIOS data as
// after boot for the given machine and row count (25, 43 or 50; rows the
// adapter cannot show are still honoured, so tests can build odd answers),
// empty type-ahead ring, speaker off, mouse driver installed with default
// state, break vectors at their boot routines, tick 0.
void PcPowerOn(PcMachine machine = PcMachine::kVga, Byte rows = 25);

// The detection answers in force; change fields to build other machines.
PcAnswers& PcDetectAnswers();

// Sets the text mode the BIOS reports (mode number, columns, rows) without
// touching video memory. Used by tests for 40-column and graphics modes.
void PcSetVideoMode(Byte mode, Byte columns, Byte rows);

// Whether a mouse driver is installed (the mouse interrupt vector non-null
// and reset answering FFFFh). Default after PcPowerOn: installed.
void PcSetMouseInstalled(bool installed);

// ---------------------------------------------------------------------------
// Memory: video memory, BIOS data area, ROM

constexpr Word kMonoSeg = 0xB000;   // monochrome text buffer
constexpr Word kColorSeg = 0xB800;  // colour text buffer
constexpr Word kBlankCell = 0x0720; // what a read outside memory gives

// Cell `cell` (counted from 0) of the buffer at segment `seg`: the 16-bit
// word at seg:2*cell. Low byte character, high byte attribute.
Word PcReadCell(Word seg, LongInt cell);
void PcWriteCell(Word seg, LongInt cell, Word value);
void PcWriteAttr(Word seg, LongInt cell, Byte attr);
// `count` cells from `cell` on, as the single-cell calls would read and
// write them one after another (cells outside memory read as blanks and
// take no writes).
void PcReadCells(Word seg, LongInt cell, Word* out, LongInt count);
void PcWriteCells(Word seg, LongInt cell, const Word* in, LongInt count);

// BIOS data area (segment 0040h), byte and word access by offset.
Byte PcBiosByte(Word offset);
Word PcBiosWord(Word offset);
void PcSetBiosByte(Word offset, Byte value);
void PcSetBiosWord(Word offset, Word value);

// Offsets in the BIOS data area that the layers use.
constexpr Word kBiosEquipment = 0x10;
constexpr Word kBiosKbdFlags = 0x17;    // bit 7: insert state
constexpr Word kBiosKbdHead = 0x1A;     // next key to read (offset)
constexpr Word kBiosKbdTail = 0x1C;     // next free slot (offset)
constexpr Word kBiosKbdRing = 0x1E;     // first slot; last slot is 3Ch
constexpr Word kBiosKbdRingEnd = 0x3E;  // one past the last slot
constexpr Word kBiosVideoMode = 0x49;
constexpr Word kBiosColumns = 0x4A;
constexpr Word kBiosPageStart = 0x4E;   // byte offset of the active page
constexpr Word kBiosCursorPos = 0x50;   // 8 words, low byte col, high row
constexpr Word kBiosCursorType = 0x60;  // high byte first line, low last
constexpr Word kBiosActivePage = 0x62;
constexpr Word kBiosCrtcPort = 0x63;    // CRT controller address port
constexpr Word kBiosTick = 0x6C;        // 32-bit tick count
constexpr Word kBiosRowsMinus1 = 0x84;

// Six ROM bytes at seg:off into out (zeros where nothing is modelled).
void PcReadRom(Word seg, Word off, Byte out[6]);

// ---------------------------------------------------------------------------
// Ports (the ones the layers touch: 3BAh, 3B4h/3B5h, 3DAh, CRT controller
// 3D4h/3D5h and 3B4h/3B5h, timer 42h/43h, speaker gate 61h)

// Mono status port: bit 7 toggles with vertical sync on a Hercules card,
// bits 4-6 tell the card's kind.
constexpr Word kHerculesStatusPort = 0x3BA;

Byte PcInPort(Word port);
void PcOutPort(Word port, Byte value);
void PcOutPortWord(Word port, Word value);  // low byte to port, high to port+1

// ---------------------------------------------------------------------------
// Video BIOS (interrupt 10h)

void PcVideoReadMode(Byte& mode, Byte& columns, Byte& page);        // 0Fh
void PcVideoSetCursorShape(Byte first, Byte last);                  // 01h
void PcVideoSetCursorPos(Byte page, Byte row, Byte col);            // 02h
void PcVideoReadCursor(Byte page, Byte& row, Byte& col, Byte& first,
                       Byte& last);                                 // 03h
void PcVideoScrollUp(Byte lines, Byte attr, Byte top, Byte left, Byte bottom,
                     Byte right);                                   // 06h
void PcVideoReadCharAttr(Byte page, Byte& ch, Byte& attr);          // 08h
void PcVideoWriteCharAttr(Byte page, Byte ch, Byte attr, Word count); // 09h
void PcVideoTeletype(Byte ch);                                      // 0Eh
// 1Ah/00h: false when the service is not supported.
bool PcVideoDisplayCombination(Byte& active, Byte& alternate);
// 12h/10h: countReg is left alone (the caller presets FFFFh) when no EGA
// answers; otherwise set, with monitor 0 colour, 1 mono.
void PcVideoEgaInfo(Word& countReg, Byte& monitor);
// FEh: the buffer the program should write to, given the hardware buffer.
Word PcVideoShadowQuery(Word seg);
Word PcEquipmentWord();                                             // int 11h

// ---------------------------------------------------------------------------
// Keyboard BIOS (interrupt 16h) and the type-ahead ring

bool PcKeyWaiting();         // 01h: a key word is in the ring
Word PcKeyRead();            // 00h: removes and returns it; 0 when empty
// Keys the ring holds at most: 16 slots, and the last is never filled.
constexpr int kKeyRingCapacity = 15;
// The host's side (the keyboard interrupt): appends at the tail; false and
// dropped when the ring is full (kKeyRingCapacity keys).
bool PcKeyPush(Word keyWord);
int PcKeyCount();            // keys now in the ring

// ---------------------------------------------------------------------------
// Timer tick: BIOS data 6Ch, about 18.2 ticks a second. Follows the active
// host's clock when one is installed; otherwise it stays where tests put it.
std::uint32_t PcTick();
void PcSetTick(std::uint32_t tick);
// Model time for calibrating loops against the tick: while on, the tick does
// not read the host clock. Model time starts readNs before the next tick
// edge and each PcTick() advances it by readNs, so the first read sees the
// tick change and a loop that watches the tick then runs a fixed number of
// passes, with no clock reads. Off, the tick follows the host clock again,
// never going back.
void PcTickModelOn(std::uint32_t readNs);
void PcTickModelOff();
// Model time on: what up to `limit` reads of the tick do, stopping after the
// first read that sees it change, without running them. Returns the reads.
std::uint32_t PcTickModelReadsUntilChange(std::uint32_t limit);

// Speaker: what ports 42h/43h/61h have been told.
struct PcSpeakerState {
  bool gateOn;   // port 61h bits 0 and 1 both set: the tone sounds
  Byte gate;     // port 61h bits 0-1
  Word divisor;  // timer channel 2 divisor last loaded
};
PcSpeakerState PcSpeaker();
// Bells rung through the teletype service since power-on.
std::uint32_t PcBellCount();

// ---------------------------------------------------------------------------
// Break interrupts. The keyboard-break vector (1Bh) and the DOS break
// interrupt (23h). The host calls PcKeyboardBreak() from the program's
// thread (in Idle) when the user's break key arrives (SIGINT).

using PcInterruptRoutine = void (*)();
PcInterruptRoutine PcGetBreakVector();
void PcSetBreakVector(PcInterruptRoutine routine);
void PcKeyboardBreak();  // runs the routine on the 1Bh vector
// 23h: its boot routine ends the program with exit code 255; tests install
// their own to watch it.
PcInterruptRoutine PcGetDosBreakVector();
void PcSetDosBreakVector(PcInterruptRoutine routine);
void PcRaiseDosBreak();

// ---------------------------------------------------------------------------
// Mouse driver (interrupt 33h). Positions are pixels of the driver's virtual
// screen: 8 pixels per text row, and per column 8 at 80 columns or more,
// 16 below.

// Event routine: condition bits (bit 0 moved, 1/2 left pressed/released,
// 3/4 right, 5/6 middle), button state (bit 0 left, 1 right, 2 middle),
// pixel x, pixel y.
using PcMouseHandler = void (*)(Word conditions, Word buttons, int x, int y);

bool PcMouseVectorNull();                       // DOS 35h on vector 33h
Word PcMouseReset();                            // 00h: FFFFh when installed
void PcMouseShow();                             // 01h
void PcMouseHide();                             // 02h
void PcMouseGetPos(Word& buttons, int& x, int& y); // 03h
void PcMouseSetPos(int x, int y);               // 04h
void PcMouseHRange(int min, int max);           // 07h
void PcMouseVRange(int min, int max);           // 08h
void PcMouseTextPointer(Word screenMask, Word cursorMask); // 0Ah, software
void PcMouseSetHandler(Word mask, PcMouseHandler handler); // 0Ch
void PcMouseMickeys(Word horiz, Word vert);     // 0Fh

// Driver state for hosts and tests.
struct PcMouseState {
  bool installed;
  bool shown;          // the driver's show level is at the visible level
  int showLevel;       // 0 visible, below 0 hidden
  int x, y;            // pointer pixels, inside the ranges
  Word buttons;
  int xMin, xMax, yMin, yMax;
  Word screenMask, cursorMask;
  Word handlerMask;
  PcMouseHandler handler;
  Word mickeyX, mickeyY;
};
const PcMouseState& PcMouse();
int PcMouseCellWidth();  // pixels per text column in the current mode

// The host's side: the mouse is at pixel (x, y) with these buttons down.
// The driver clamps to its ranges, works out the condition bits against the
// previous state and calls the event routine when the mask says so.
void PcMouseInput(int x, int y, Word buttons);
// Same, given an absolute text cell counted from 0.
void PcMouseInputCell(int col, int row, Word buttons);

// ---------------------------------------------------------------------------
// What the user sees, for hosts.

// Columns and rows of the text screen the BIOS describes.
int PcScreenColumns();
int PcScreenRows();
// The cell at row, col (from 0) of the displayed buffer (the shadow buffer
// when a multitasker runs one, B000h in mode 7, else B800h plus the page
// start). Outside the screen: a blank cell.
Word PcVisibleCell(int row, int col);
// The same row as one run of PcScreenColumns() cell words, for presenting a
// frame without a call per cell; nil when the row lies outside the screen or
// not wholly in modelled memory (then read it cell by cell).
const Word* PcVisibleRow(int row);

// The displayed buffer as one run of PcScreenColumns() * PcScreenRows()
// cell words; nil when it does not lie wholly in one buffer.
const Word* PcVisibleScreen();
// For each row of the screen (PcScreenRows() entries): 1 when a cell of it
// may have been written since PcGeneration() was `since` (always for a row
// not wholly in one buffer), else 0.
void PcRowsWrittenSince(std::uint64_t since, std::uint8_t* written);

// The hardware cursor as the CRT controller shows it.
struct PcCursorState {
  bool visible;     // first line without bit 5 and not past the last line
  int row, col;     // from 0, may lie outside the screen
  Byte first, last; // scan lines
};
PcCursorState PcCursor();
// Scan lines of a character cell in the current mode (8 in the 8x8-font
// layouts of 43 and 50 rows, else 14 in mode 7 and 16 otherwise); for
// mapping shapes.
int PcCellScanLines();

// The mouse pointer cell (from 0) and whether it is shown; the host applies
// (cell and screenMask) xor cursorMask when presenting.
bool PcPointerCell(int& col, int& row);

// Grows whenever anything a host presents may have changed: a video-memory
// cell got a new value, the cursor moved or changed shape, the pointer moved,
// was shown or hidden or got new masks, or the mode changed. A host compares
// it with the value of its last present to skip work.
std::uint64_t PcGeneration();

}  // namespace tdms
