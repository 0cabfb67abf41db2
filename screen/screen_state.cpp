/*
 * Finds out what screen the program runs on and keeps the answer in the state record that the
 * cursor, mouse and writing code read. ScreenStartup calls ResetScreenLayer, which calls
 * DetectScreen; there the mode, the adapter and the Hercules card are found in that order, because
 * each step uses what the earlier ones stored. The cursor test, start attribute, break key and
 * delay calibration follow detection. The standard channels are bound to the console device only
 * after all of that.
 */
#include "screen/screen_state.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/pc.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_write.h"

namespace tdms {

Word VideoMode = 0;
Word ScreenWidth = 0;
Word ScreenHeight = 0;
Word LastRowIndex = 0;
Byte DisplayKind = 0;
Byte BestDisplay = 0;
Byte HerculesKind = 0;
Byte VideoPage = 0;
bool InTextMode = false;
Word VideoSeg = 0;
Word WriteSeg = 0;
Word WriteWidth = 0;
bool ShadowBufferOn = false;
bool SnowFreeMachine = false;
bool AvoidSnow = false;
bool DirectCursorOk = false;

bool DetectShadowBuffer = false;
Byte ForcedDisplay = 255;
bool ConflictCheck = true;

namespace {

// The run-time's own console driver behind standard input, as found the
// first time the layer started.
const std::streambuf* gDefaultConsole = nullptr;
// Kept apart from the pointer because a stream's buffer may itself be null.
bool gDefaultConsoleKnown = false;

// Display-combination codes 00h-0Ch to kinds; -1 is invalid.
constexpr int kTableA[13] = {-1, 0, 1, -1, 3, 3, 5, 4, 4, -1, 2, 2, 2};
// Gives BestDisplay. It differs from kTableA in holding 0 for invalid codes and for code 02h, so a
// plain CGA leaves BestDisplay at 0.
constexpr int kTableB[13] = {0, 0, 0, 0, 3, 3, 5, 4, 4, 0, 2, 2, 2};

Byte Mode() { return Byte(VideoMode & 0xFF); }

// Takes the identity the first time anyone asks, which at program start is
// ScreenStartup.
const std::streambuf* DefaultConsole() {
  if (!gDefaultConsoleKnown) {
    gDefaultConsole = std::cin.rdbuf();
    gDefaultConsoleKnown = true;
  }
  return gDefaultConsole;
}

bool RomReads(Word seg, Word off, const char* text) {
  Byte rom[6];
  PcReadRom(seg, off, rom);
  return std::memcmp(rom, text, 6) == 0;
}

}  // namespace

void ResetScreenSettings() {
  VideoMode = 0;
  ScreenWidth = ScreenHeight = LastRowIndex = 0;
  DisplayKind = BestDisplay = HerculesKind = VideoPage = 0;
  InTextMode = false;
  VideoSeg = WriteSeg = WriteWidth = 0;
  ShadowBufferOn = SnowFreeMachine = AvoidSnow = DirectCursorOk = false;
  DetectShadowBuffer = false;
  ForcedDisplay = 255;
  ConflictCheck = true;
  ResetScreenWriteSettings();
  ResetKeyboardSettings();
  ResetMouseSettings();
}

void ScreenStartup() {
  // On a first start DefaultConsole takes the current buffer and the two are equal. The check
  // therefore runs only when std::cin has been given another buffer since.
  if (std::cin.rdbuf() != DefaultConsole()) CheckConsoleConflict();
  BreakEnabled = true;
  SnowFreeMachine =
      RomReads(0xF000, 0xFFEA, "COMPAQ") || RomReads(0xFB00, 0x0000, "Zenith");
  ResetScreenLayer();
  if (HerculesKind == 3) PrepareInColor();
  ConsoleDevice(std::cin);
  ConsoleDevice(std::cout);
  const Word type = PcBiosWord(kBiosCursorType);
  if (type == 0x0607 && Mode() == 7)
    PcSetBiosWord(kBiosCursorType, 0x0B0C);
  else if (type == 0x0067)
    PcSetBiosWord(kBiosCursorType, 0x0607);
}

void ResetScreenLayer() {
  BreakPending = false;
  ScreenWidth = 80;
  WriteWidth = 80;
  DetectScreen();
  // Reads the cursor through the video call, then from the BIOS data area, by switching the flag
  // that ReadCursor tests. A difference turns the direct path off. With ShadowBufferOn both reads
  // take the video call, so the flag then proves nothing, but the cursor code does not go direct
  // in that case anyway.
  DirectCursorOk = false;
  Byte r1, c1, r2, c2;
  ReadCursor(r1, c1);
  DirectCursorOk = true;
  ReadCursor(r2, c2);
  if (r1 != r2 || c1 != c2) DirectCursorOk = false;
  Byte ch, attr;
  PcVideoReadCharAttr(VideoPage, ch, attr);
  // Bit 7 is dropped so that text does not start out blinking: 87h becomes 07h.
  CurrentAttr = StartAttr = Byte(attr & 0x7F);
  HookBreakKey();
  CalibrateDelay();
}

void DetectScreen() {
  ReadVideoMode();
  DetectDisplay();
  HerculesKind = DetectHercules();
  AvoidSnow = DisplayKind == CgaDisplay && !SnowFreeMachine;
  SetFullWindow();
}

void ReadVideoMode() {
  Byte mode, cols, page;
  PcVideoReadMode(mode, cols, page);
  VideoMode = Word((VideoMode & 0xFF00) | (mode & 0x7F));
  ScreenWidth = cols;
  WriteWidth = cols;
  VideoPage = page;
  InTextMode = true;
  Word seg;
  if (Mode() == 7) {
    seg = kMonoSeg;
  } else {
    // The page start is in bytes and a segment step is 16 bytes, so page start 4096 adds 100h.
    // Cells can then be counted from the first one of the active page.
    seg = Word(kColorSeg + PcBiosWord(kBiosPageStart) / 16);
    if (Mode() > 3) InTextMode = false;
  }
  VideoSeg = WriteSeg = seg;
  if (!DetectShadowBuffer) {
    ShadowBufferOn = false;
    return;
  }
  const Word answer = PcVideoShadowQuery(seg);
  if (answer != seg) {
    VideoSeg = WriteSeg = answer;
    ShadowBufferOn = true;
  } else {
    ShadowBufferOn = false;
  }
}

void DetectDisplay() {
  ScreenHeight = 25;
  LastRowIndex = 24;
  VideoMode &= Word(~Font8x8Bit);
  const bool mode7 = Mode() == 7;

  bool rows = false;
  // Values 0 to 4 skip detection; 5 and above, the default 255 included, detect. For 0 and 1 the
  // mode still decides, so forcing CgaDisplay in mode 7 gives MonoDisplay, and the early return
  // keeps 25 rows.
  if (ForcedDisplay <= 4) {
    DisplayKind = BestDisplay = ForcedDisplay;
    if (ForcedDisplay < 2) {
      BestDisplay = 0;
      DisplayKind = mode7 ? MonoDisplay : CgaDisplay;
      return;
    }
    rows = true;
  }
  if (!rows) {
    Byte active = 0, alternate = 0;
    if (PcVideoDisplayCombination(active, alternate) && active <= 0x0C &&
        kTableA[active] >= 0) {
      DisplayKind = Byte(kTableA[active]);
      // The alternate adapter counts only when its code is not lower than the active one. Active
      // 04h with alternate 08h gives DisplayKind EgaDisplay and BestDisplay VgaDisplay.
      Byte code = active;
      if (alternate != 0 && alternate <= 0x0C && alternate >= active)
        code = alternate;
      BestDisplay = Byte(kTableB[code]);
    } else {
      DisplayKind = BestDisplay = EgaDisplay;
      // Both start with values that read as "no EGA", so a call that leaves them untouched ends in
      // the plain mono or CGA case.
      Word count = 0xFFFF;
      Byte monitor = 0xFF;
      PcVideoEgaInfo(count, monitor);
      bool other = false;
      if (count == 0xFFFF || monitor > 1) {
        BestDisplay = 0;
        other = true;
      } else if ((monitor == 1 && !mode7) || (monitor == 0 && mode7)) {
        // An EGA is attached, but its monitor does not match the mode, so the other adapter is
        // active. BestDisplay stays EgaDisplay.
        other = true;
      }
      if (other) {
        DisplayKind = mode7 ? MonoDisplay : CgaDisplay;
        return;
      }
    }
  }
  const Byte last = PcBiosByte(kBiosRowsMinus1);
  LastRowIndex = last;
  ScreenHeight = Word(last + 1);
  if (ScreenWidth == 80 && ScreenHeight != 25 &&
      ((ScreenHeight == 43 && DisplayKind == EgaDisplay) ||
       (ScreenHeight == 50 && DisplayKind == VgaDisplay)))
    VideoMode |= Font8x8Bit;
}

bool ProbeHercules() {
  if ((PcEquipmentWord() & 0x30) != 0x30) return false;
  // Looks for a change of bit 7 in the status port. The bound ends the wait on a card where the
  // bit never moves, and that counts as no Hercules.
  const Byte first = PcInPort(kHerculesStatusPort) & 0x80;
  for (int i = 0; i < 32768; ++i)
    if ((PcInPort(kHerculesStatusPort) & 0x80) != first) return true;
  return false;
}

Byte DetectHercules() {
  if (DisplayKind != MonoDisplay || !ProbeHercules()) return 0;
  switch (PcInPort(kHerculesStatusPort) & 0x70) {
    case 0x50: return 3;
    case 0x10: return 2;
    default: return 1;
  }
}

void PrepareInColor() { PcOutPortWord(0x3B4, 0x0017); }

void CheckConsoleConflict() {
  if (!ConflictCheck) return;
  const std::streambuf* in = std::cin.rdbuf();
  if (IsConsoleDevice(in) || in == DefaultConsole()) return;
  std::cout << "CRT/KVCRT conflict\r\n" << std::flush;
  std::exit(1);
}

}  // namespace tdms
