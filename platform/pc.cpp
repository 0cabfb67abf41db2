/*
 * Models a text-mode PC as file-level state: video memory, BIOS data bytes, CRTC registers, ports,
 * timer, mouse driver and break vectors. The program writes cells and calls BIOS-like services;
 * the host pushes keys and mouse input and reads back what is visible, and both sides meet in the
 * same tables. Cell changes raise gGeneration and stamp the blocks they touch, which lets
 * PcRowsWrittenSince name the rows to present again. PcPowerOn has to run before anything else,
 * since it sets the screen size and keyboard ring pointers the rest relies on; a static object at
 * the end does so at startup.
 */
#include "platform/pc.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/host.h"

namespace tdms {

namespace {

// Physical 0xB0000-0xBFFFF: the mono buffer at B000h and the colour buffer
// at B800h, as 16-bit cells.
constexpr std::int64_t kVramBase = 0xB0000;
// 8000h cells are 10000h bytes, the whole range from B0000h to BFFFFh. The colour buffer at B8000h
// therefore starts at cell 4000h of gVram.
constexpr std::int64_t kVramCells = 0x8000;
// A multitasker's shadow buffer: room for 80x50 and more.
constexpr std::int64_t kShadowCells = 0x2000;

std::array<Word, kVramCells> gVram;
std::array<Word, kShadowCells> gShadow;
// Keyboard ring, cursor positions, video mode and tick live in these bytes at their BIOS offsets,
// not in variables of their own, so a program that reads or writes the bytes sees and changes the
// real state.
std::array<Byte, 256> gBios;
std::array<Byte, 32> gCrtc;
Byte gCrtcIndex = 0;
PcAnswers gAnswers;
// Set by the first shadow query that names another segment. From then on PageSeg sends BIOS output
// and the visible screen to gShadow.
bool gShadowInUse = false;

// Speaker and timer channel 2.
Byte gPort61 = 0;
Word gDivisor = 0;
Byte gDivisorLow = 0;
bool gDivisorHighNext = false;
std::uint32_t gBells = 0;

// Status ports: the retrace and sync bits move with every read so that
// waits on them end.
std::uint32_t gCgaStatusReads = 0;
std::uint32_t gHercStatusReads = 0;

// Tick: offset against the host clock, so PcSetTick holds while time runs.
std::int64_t gTickBaseMs = 0;
std::uint32_t gTickBase = 0;

// Starts at 1 so that a host which has presented nothing yet can pass 0 and find every stamped
// block newer.
std::uint64_t gGeneration = 1;

// Generation of the last write to each block of 16 cells (an 80-column row
// is five), so a host can copy only the rows written since its last
// present; and of each group of 16 blocks, so a scan skips unwritten
// stretches quickly.
constexpr int kStampShift = 4, kGroupShift = 8;
// A block number is the cell index divided by 16, a group number the index divided by 256. That
// makes 2048 blocks and 128 groups for the whole of gVram.
struct Stamps {
  std::array<std::uint64_t, (kVramCells >> kStampShift)> block;
  std::array<std::uint64_t, (kVramCells >> kGroupShift)> group;
};
Stamps gVramStamps, gShadowStamps;  // the shadow's uses only its first part

PcInterruptRoutine gBreakVector = nullptr;
PcInterruptRoutine gDosBreakVector = nullptr;

PcMouseState gMouse;

void BootBreakRoutine() {}
void BootDosBreakRoutine() { std::exit(255); }

// For changes that show without a cell being written, such as the cursor or the pointer. Cell
// writes go through Written, which also stamps the blocks.
void Touch() { ++gGeneration; }

// std::less and std::greater_equal give a total order even for pointers into different arrays,
// where the plain operators promise nothing.
bool InVram(const Word* p) {
  return std::greater_equal<const Word*>()(p, gVram.data()) &&
         std::less<const Word*>()(p, gVram.data() + kVramCells);
}

// The stamps of the buffer p points into, and p's cell index there.
Stamps& StampsOf(const Word* p, std::size_t& index) {
  // A pointer outside gVram is taken to lie in gShadow without a test, so callers must pass only
  // what CellPtr or CellRun returned.
  if (InVram(p)) {
    index = std::size_t(p - gVram.data());
    return gVramStamps;
  }
  index = std::size_t(p - gShadow.data());
  return gShadowStamps;
}

// Stamps with the current generation, so Touch has to come first; otherwise a host that has
// already presented this generation would see nothing new.
void StampAll(Stamps& s) {
  s.block.fill(gGeneration);
  s.group.fill(gGeneration);
}

// n cells from p on (all in one buffer) got new values.
void Written(const Word* p, std::size_t n) {
  // n must be at least 1, because i + n - 1 names the last cell. Writing row 1 of an 80-column
  // screen at index 0 covers cells 80 to 159, which stamps blocks 5 to 9 and group 0.
  Touch();
  std::size_t i = 0;
  Stamps& s = StampsOf(p, i);
  for (std::size_t b = i >> kStampShift, e = (i + n - 1) >> kStampShift; b <= e; ++b)
    s.block[b] = gGeneration;
  for (std::size_t g = i >> kGroupShift, e = (i + n - 1) >> kGroupShift; g <= e; ++g)
    s.group[g] = gGeneration;
}

// The cell word for seg:2*cell, or nil outside modelled memory.
Word* CellPtr(Word seg, LongInt cell) {
  // Segment B800h and cell 81 give B8000h + A2h = B80A2h, which is gVram cell 4051h. The sum is
  // kept in 64 bits, so a large cell number runs out of range and yields nil rather than wrapping
  // round.
  const std::int64_t addr = std::int64_t(seg) * 16 + std::int64_t(cell) * 2;
  // The shadow is looked up first, so it wins where its range overlaps video memory.
  if (gAnswers.shadowSeg != 0) {
    const std::int64_t base = std::int64_t(gAnswers.shadowSeg) * 16;
    if (addr >= base && addr < base + kShadowCells * 2)
      return &gShadow[std::size_t((addr - base) / 2)];
  }
  if (addr >= kVramBase && addr < kVramBase + kVramCells * 2)
    return &gVram[std::size_t((addr - kVramBase) / 2)];
  return nullptr;
}

Byte Mode() { return gBios[kBiosVideoMode]; }

Word PageSize() { return PcBiosWord(0x4C); }

// The buffer segment of a page as the hardware sees it.
Word PageSeg(Byte page) {
  // Order matters: a shadow in use replaces every page, and mode 7 has a single buffer. Otherwise
  // the active page begins where the page start word says, the others at page times page size;
  // page 1 with 1000h bytes a page lies 100h segments above the first.
  if (gShadowInUse && gAnswers.shadowSeg != 0) return gAnswers.shadowSeg;
  if ((Mode() & 0x7F) == 7) return kMonoSeg;
  const std::uint32_t start =
      page == gBios[kBiosActivePage] ? PcBiosWord(kBiosPageStart)
                                     : std::uint32_t(page) * PageSize();
  return Word(kColorSeg + start / 16);
}

// A column count of 0 reads as 80, which also keeps the divisions by Cols() in the cursor code
// from dividing by zero.
int Cols() { return gBios[kBiosColumns] ? gBios[kBiosColumns] : 80; }
int Rows() { return gBios[kBiosRowsMinus1] + 1; }

void SetCrtcCursor(Byte row, Byte col) {
  // The registers count cells from the start of the buffer, not of the page, hence the page start
  // in bytes halved. On a page starting at 0, row 2, column 5 of 80 gives 165, stored as 00h and
  // A5h; PcCursor undoes this.
  const std::uint32_t loc =
      std::uint32_t(row) * Cols() + col + PcBiosWord(kBiosPageStart) / 2;
  gCrtc[0x0E] = Byte(loc >> 8);
  gCrtc[0x0F] = Byte(loc);
}

void WriteCellVisible(Byte page, int row, int col, Word value) {
  if (row < 0 || col < 0 || row >= Rows() || col >= Cols()) return;
  PcWriteCell(PageSeg(page), row * Cols() + col, value);
}

Word ReadCellVisible(Byte page, int row, int col) {
  if (row < 0 || col < 0 || row >= Rows() || col >= Cols()) return kBlankCell;
  return PcReadCell(PageSeg(page), row * Cols() + col);
}

void ClampMouse() {
  if (gMouse.x < gMouse.xMin) gMouse.x = gMouse.xMin;
  if (gMouse.x > gMouse.xMax) gMouse.x = gMouse.xMax;
  if (gMouse.y < gMouse.yMin) gMouse.y = gMouse.yMin;
  if (gMouse.y > gMouse.yMax) gMouse.y = gMouse.yMax;
}

void ResetMouseDriver() {
  // Only the installed flag survives a reset. Handler, ranges, buttons and pointer masks go back
  // to their defaults.
  const bool installed = gMouse.installed;
  gMouse = PcMouseState{};
  gMouse.installed = installed;
  // The pointer starts hidden, one PcMouseShow away from being shown.
  gMouse.showLevel = -1;
  gMouse.xMax = 639;
  gMouse.yMax = Rows() * 8 - 1;
  gMouse.x = 320 & ~7;
  // The start is the middle of the screen, rounded down to a cell: 25 rows give 100, rounded to
  // 96, which is row 12.
  gMouse.y = (Rows() * 8 / 2) & ~7;
  gMouse.screenMask = 0x77FF;
  gMouse.cursorMask = 0x7700;
  gMouse.mickeyX = 8;
  gMouse.mickeyY = 16;
}

PcAnswers AnswersFor(PcMachine m) {
  PcAnswers a{};
  // FFFFh marks a machine that does not answer the EGA call; PcVideoEgaInfo tests for it. The EGA
  // and VGA cases below replace it.
  a.egaCount = 0xFFFF;
  switch (m) {
    case PcMachine::kVga:
      a.dccSupported = true; a.dccActive = 0x08; a.egaCount = 0x0009;
      a.egaMonitor = 0; a.equipment = 0x0020; break;
    case PcMachine::kVgaMono:
      a.dccSupported = true; a.dccActive = 0x07; a.egaCount = 0x0009;
      a.egaMonitor = 1; a.equipment = 0x0030; break;
    case PcMachine::kEga:
      a.egaCount = 0x0009; a.egaMonitor = 0; a.equipment = 0x0020; break;
    case PcMachine::kEgaMono:
      a.egaCount = 0x000B; a.egaMonitor = 1; a.equipment = 0x0030; break;
    case PcMachine::kMcga:
      a.dccSupported = true; a.dccActive = 0x0C; a.equipment = 0x0020; break;
    case PcMachine::kCga:
      a.equipment = 0x0020; break;
    case PcMachine::kMda:
      a.equipment = 0x0030; break;
    case PcMachine::kHercules:
      a.equipment = 0x0030; a.herculesSync = true; a.herculesId = 0x00; break;
    case PcMachine::kHerculesPlus:
      a.equipment = 0x0030; a.herculesSync = true; a.herculesId = 0x10; break;
    case PcMachine::kHerculesInColor:
      a.equipment = 0x0030; a.herculesSync = true; a.herculesId = 0x50; break;
  }
  return a;
}

bool MonoMachine(PcMachine m) {
  return m == PcMachine::kVgaMono || m == PcMachine::kEgaMono ||
         m == PcMachine::kMda || m == PcMachine::kHercules ||
         m == PcMachine::kHerculesPlus || m == PcMachine::kHerculesInColor;
}

}  // namespace

// ---------------------------------------------------------------------------

void PcPowerOn(PcMachine machine, Byte rows) {
  gVram.fill(kBlankCell);
  gShadow.fill(kBlankCell);
  gBios.fill(0);
  gCrtc.fill(0);
  gCrtcIndex = 0;
  gAnswers = AnswersFor(machine);
  gShadowInUse = false;
  gPort61 = 0;
  gDivisor = 0;
  gDivisorLow = 0;
  gDivisorHighNext = false;
  gBells = 0;
  gCgaStatusReads = 0;
  gHercStatusReads = 0;
  gBreakVector = BootBreakRoutine;
  gDosBreakVector = BootDosBreakRoutine;
  if (rows == 0) rows = 25;

  const bool mono = MonoMachine(machine);
  PcSetBiosWord(kBiosEquipment, gAnswers.equipment);
  // Head equal to tail means an empty ring. Both must point at the ring's start, because PcKeyPush
  // stores the key at whatever offset the tail holds.
  PcSetBiosWord(kBiosKbdHead, kBiosKbdRing);
  PcSetBiosWord(kBiosKbdTail, kBiosKbdRing);
  PcSetVideoMode(mono ? 7 : 3, 80, rows);
  PcSetBiosWord(kBiosCursorType, mono ? 0x0B0C : 0x0607);
  PcVideoSetCursorShape(mono ? 0x0B : 0x06, mono ? 0x0C : 0x07);
  PcVideoSetCursorPos(0, 0, 0);
  gTickBase = 0;
  gTickBaseMs = ActiveHost() ? ActiveHost()->NowMs() : 0;

  gMouse.installed = true;
  // Comes after the video mode is set, since the vertical range and start position are worked out
  // from Rows(), and after installed is set, since the reset keeps that flag.
  ResetMouseDriver();
  Touch();
  StampAll(gVramStamps);
  StampAll(gShadowStamps);
}

PcAnswers& PcDetectAnswers() { return gAnswers; }

// Changes the size, page size and CRTC port only. Cells, active page and cursor keep their values.
void PcSetVideoMode(Byte mode, Byte columns, Byte rows) {
  gBios[kBiosVideoMode] = mode;
  PcSetBiosWord(kBiosColumns, columns);
  gBios[kBiosRowsMinus1] = Byte(rows ? rows - 1 : 24);
  // The page must hold the whole screen: 80x25 cells take 4000 bytes and fit in 1000h (4096),
  // while 80x50 take 8000 and need 2000h (8192).
  PcSetBiosWord(0x4C, rows > 25 ? 0x2000 : 0x1000);
  PcSetBiosWord(kBiosCrtcPort, (mode & 0x7F) == 7 ? 0x3B4 : 0x3D4);
  if (gMouse.installed) {
    // The vertical limit follows the new row count, 199 for 25 rows and 399 for 50, and the
    // pointer is pulled back inside it.
    gMouse.yMax = Rows() * 8 - 1;
    ClampMouse();
  }
  Touch();
}

void PcSetMouseInstalled(bool installed) {
  gMouse.installed = installed;
  ResetMouseDriver();
  Touch();
}

// ---------------------------------------------------------------------------
// Memory

Word PcReadCell(Word seg, LongInt cell) {
  const Word* p = CellPtr(seg, cell);
  return p ? *p : kBlankCell;
}

void PcWriteCell(Word seg, LongInt cell, Word value) {
  Word* p = CellPtr(seg, cell);
  // Storing the value a cell already has leaves its stamp alone, so a program that keeps redrawing
  // the same text gives the host nothing to present.
  if (p && *p != value) {
    *p = value;
    Written(p, 1);
  }
}

namespace {
// The cells of a run when they all lie in one buffer, in order; nil when any
// of them is elsewhere (outside memory, or across buffers).
Word* CellRun(Word seg, LongInt cell, LongInt count) {
  const std::int64_t addr = std::int64_t(seg) * 16 + std::int64_t(cell) * 2;
  const std::int64_t end = addr + std::int64_t(count) * 2;
  if (gAnswers.shadowSeg != 0) {
    const std::int64_t base = std::int64_t(gAnswers.shadowSeg) * 16;
    const std::int64_t top = base + kShadowCells * 2;
    if (addr >= base && end <= top) return &gShadow[std::size_t((addr - base) / 2)];
    // A run partly inside the shadow gets nil, and the callers then go cell by cell, so that
    // CellPtr can pick the right buffer for each.
    if (addr < top && end > base) return nullptr;
  }
  if (addr >= kVramBase && end <= kVramBase + kVramCells * 2)
    return &gVram[std::size_t((addr - kVramBase) / 2)];
  return nullptr;
}

// Cell `cell` + i; past the counter's range it stays at the last cell,
// which lies beyond every buffer.
LongInt CellAfter(LongInt cell, LongInt i) {
  const std::int64_t c = std::int64_t(cell) + i;
  return c > 0x7FFFFFFF ? LongInt(0x7FFFFFFF) : LongInt(c);
}
}  // namespace

void PcReadCells(Word seg, LongInt cell, Word* out, LongInt count) {
  if (count <= 0) return;
  if (const Word* p = CellRun(seg, cell, count)) {
    std::memcpy(out, p, std::size_t(count) * sizeof(Word));
    return;
  }
  for (LongInt i = 0; i < count; ++i) out[i] = PcReadCell(seg, CellAfter(cell, i));
}

void PcWriteCells(Word seg, LongInt cell, const Word* in, LongInt count) {
  if (count <= 0) return;
  if (Word* p = CellRun(seg, cell, count)) {
    const std::size_t bytes = std::size_t(count) * sizeof(Word);
    // One differing cell is enough to stamp every block of the run; an identical run stamps none.
    if (std::memcmp(p, in, bytes) != 0) {
      // memmove, because the source may be video memory that overlaps the target, as when a
      // program shifts text within the screen.
      std::memmove(p, in, bytes);
      Written(p, std::size_t(count));
    }
    return;
  }
  for (LongInt i = 0; i < count; ++i) PcWriteCell(seg, CellAfter(cell, i), in[i]);
}

void PcWriteAttr(Word seg, LongInt cell, Byte attr) {
  Word* p = CellPtr(seg, cell);
  if (!p) return;
  // Keeps the character in the low byte: a cell of 0741h given attribute 1Fh becomes 1F41h.
  const Word v = Word((*p & 0x00FF) | (Word(attr) << 8));
  if (*p != v) {
    *p = v;
    Written(p, 1);
  }
}

Byte PcBiosByte(Word offset) { return offset < gBios.size() ? gBios[offset] : 0; }

Word PcBiosWord(Word offset) {
  // Words lie low byte first, as on the PC. Bytes beyond the table read as 0, and writes there are
  // ignored.
  return Word(PcBiosByte(offset) | (Word(PcBiosByte(Word(offset + 1))) << 8));
}

void PcSetBiosByte(Word offset, Byte value) {
  if (offset < gBios.size()) gBios[offset] = value;
}

void PcSetBiosWord(Word offset, Word value) {
  PcSetBiosByte(offset, Byte(value));
  PcSetBiosByte(Word(offset + 1), Byte(value >> 8));
}

void PcReadRom(Word seg, Word off, Byte out[6]) {
  // At an address other than the two below the caller gets six zero bytes.
  std::memset(out, 0, 6);
  if (seg == 0xF000 && off == 0xFFEA) std::memcpy(out, gAnswers.romCompaq, 6);
  if (seg == 0xFB00 && off == 0x0000) std::memcpy(out, gAnswers.romZenith, 6);
}

// ---------------------------------------------------------------------------
// Ports

Byte PcInPort(Word port) {
  switch (port) {
    case 0x3DA: {  // CGA status: bit 0 display disabled, bit 3 vertical retrace
      // Eight reads in a row give 0, 1, 0, 1, 0, 1, 0, 9, so a loop that waits for either bit to
      // rise or fall ends within a few reads.
      const std::uint32_t n = gCgaStatusReads++;
      return Byte((n & 1) | ((n % 8 == 7) ? 0x08 : 0));
    }
    case kHerculesStatusPort: {  // mono status: bit 7 vertical sync on a Hercules card
      const std::uint32_t n = gHercStatusReads++;
      Byte v = Byte(gAnswers.herculesId & 0x70);
      // With herculesSync the bit alternates from read to read; without it repeated reads return
      // the same value, and a program can tell the cards apart by that.
      if (gAnswers.herculesSync && (n & 1)) v |= 0x80;
      return v;
    }
    case 0x3D5:
    case 0x3B5:
      return gCrtc[gCrtcIndex & 0x1F];
    case 0x61:
      return gPort61;
    default:
      return 0xFF;
  }
}

void PcOutPort(Word port, Byte value) {
  switch (port) {
    case 0x3D4:
    case 0x3B4:
      gCrtcIndex = value;
      break;
    case 0x3D5:
    case 0x3B5:
      if ((gCrtcIndex & 0x1F) < gCrtc.size()) {
        gCrtc[gCrtcIndex & 0x1F] = value;
        if (gCrtcIndex >= 0x0A && gCrtcIndex <= 0x0F) Touch();
      }
      break;
    case 0x43:
      // A write to the control port for channel 2 makes the next byte at port 42h the low one
      // again, even when a high byte was still due.
      if ((value & 0xC0) == 0x80) gDivisorHighNext = false;  // channel 2
      break;
    case 0x42:
      // The divisor arrives as two writes and changes only with the second: A9h, then 04h, gives
      // 04A9h = 1193, a tone of about 1000 Hz.
      if (!gDivisorHighNext) {
        gDivisorLow = value;
        gDivisorHighNext = true;
      } else {
        gDivisor = Word(gDivisorLow | (Word(value) << 8));
        gDivisorHighNext = false;
      }
      break;
    case 0x61:
      gPort61 = value;
      break;
    default:
      break;
  }
}

void PcOutPortWord(Word port, Word value) {
  // One word sets index and data together: 070Ah sent to 3D4h selects register 0Ah and stores 07h
  // in it. The low byte must go first.
  PcOutPort(port, Byte(value));
  PcOutPort(Word(port + 1), Byte(value >> 8));
}

// ---------------------------------------------------------------------------
// Video BIOS

void PcVideoReadMode(Byte& mode, Byte& columns, Byte& page) {
  mode = gBios[kBiosVideoMode];
  columns = gBios[kBiosColumns];
  page = gBios[kBiosActivePage];
}

void PcVideoSetCursorShape(Byte first, Byte last) {
  // The shape is kept twice and both copies must agree: PcVideoReadCursor answers from the BIOS
  // word, PcCursor from the registers.
  PcSetBiosWord(kBiosCursorType, Word((Word(first) << 8) | last));
  gCrtc[0x0A] = first;
  gCrtc[0x0B] = last;
  Touch();
}

void PcVideoSetCursorPos(Byte page, Byte row, Byte col) {
  if (page > 7) return;
  PcSetBiosWord(Word(kBiosCursorPos + 2 * page), Word((Word(row) << 8) | col));
  // Each of the eight pages remembers its own position, but the hardware cursor follows the active
  // page alone.
  if (page == gBios[kBiosActivePage]) {
    SetCrtcCursor(row, col);
    Touch();
  }
}

void PcVideoReadCursor(Byte page, Byte& row, Byte& col, Byte& first,
                       Byte& last) {
  const Word pos = page > 7 ? 0 : PcBiosWord(Word(kBiosCursorPos + 2 * page));
  row = Byte(pos >> 8);
  col = Byte(pos);
  const Word type = PcBiosWord(kBiosCursorType);
  first = Byte(type >> 8);
  last = Byte(type);
}

void PcVideoScrollUp(Byte lines, Byte attr, Byte top, Byte left, Byte bottom,
                     Byte right) {
  if (bottom >= Rows()) bottom = Byte(Rows() - 1);
  if (right >= Cols()) right = Byte(Cols() - 1);
  if (top > bottom || left > right) return;
  const Byte page = gBios[kBiosActivePage];
  const int h = bottom - top + 1;
  // A count of 0, or one larger than the window, blanks the whole window.
  const int n = (lines == 0 || lines > h) ? h : lines;
  // Goes from the top down because each row is filled from one further below, which must not have
  // been overwritten yet. Scrolling rows 0 to 24 by 1 copies row 1 to row 0 and so on, then blanks
  // row 24.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const int from = r + n;
      const Word v = from <= bottom ? ReadCellVisible(page, from, c)
                                    : Word((Word(attr) << 8) | 0x20);
      WriteCellVisible(page, r, c, v);
    }
  }
}

void PcVideoReadCharAttr(Byte page, Byte& ch, Byte& attr) {
  Byte row, col, f, l;
  PcVideoReadCursor(page, row, col, f, l);
  const Word v = ReadCellVisible(page, row, col);
  ch = Byte(v);
  attr = Byte(v >> 8);
}

void PcVideoWriteCharAttr(Byte page, Byte ch, Byte attr, Word count) {
  Byte row, col, f, l;
  // The cursor only gives the starting point and is not moved. Writing stops at the last cell of
  // the screen, however large count is.
  PcVideoReadCursor(page, row, col, f, l);
  const Word v = Word((Word(attr) << 8) | ch);
  // The BIOS writes count cells onward from the cursor, across row ends.
  std::int64_t at = std::int64_t(row) * Cols() + col;
  const std::int64_t end = std::int64_t(Rows()) * Cols();
  for (Word i = 0; i < count && at < end; ++i, ++at)
    WriteCellVisible(page, int(at / Cols()), int(at % Cols()), v);
}

void PcVideoTeletype(Byte ch) {
  const Byte page = gBios[kBiosActivePage];
  Byte row, col, f, l;
  PcVideoReadCursor(page, row, col, f, l);
  int r = row, c = col;
  switch (ch) {
    case 0x07:
      ++gBells;
      Touch();
      return;
    case 0x08:
      // Backspace moves left without erasing and stays in column 0 rather than going back to the
      // row above.
      if (c > 0) --c;
      break;
    case 0x0D:
      c = 0;
      break;
    case 0x0A:
      ++r;
      break;
    default: {
      const Word old = ReadCellVisible(page, r, c);
      // Only the character changes; the cell keeps the attribute it had.
      WriteCellVisible(page, r, c, Word((old & 0xFF00) | ch));
      if (++c >= Cols()) {
        c = 0;
        ++r;
      }
    }
  }
  if (r >= Rows()) {
    // The row that scrolls in takes the attribute of the last row's first cell, read before the
    // scroll moves it.
    const Byte attr = Byte(ReadCellVisible(page, Rows() - 1, 0) >> 8);
    PcVideoScrollUp(1, attr, 0, 0, Byte(Rows() - 1), Byte(Cols() - 1));
    r = Rows() - 1;
  }
  PcVideoSetCursorPos(page, Byte(r), Byte(c));
}

bool PcVideoDisplayCombination(Byte& active, Byte& alternate) {
  if (!gAnswers.dccSupported) return false;
  active = gAnswers.dccActive;
  alternate = gAnswers.dccAlternate;
  return true;
}

void PcVideoEgaInfo(Word& countReg, Byte& monitor) {
  // Leaves both arguments untouched, so a caller sees its own values come back when nothing
  // answers.
  if (gAnswers.egaCount == 0xFFFF) return;
  countReg = gAnswers.egaCount;
  monitor = gAnswers.egaMonitor;
}

Word PcVideoShadowQuery(Word seg) {
  if (gAnswers.shadowSeg == 0 || gAnswers.shadowSeg == seg) return seg;
  // The copy is made only once. A later query must not overwrite what the program has since drawn
  // in the shadow.
  if (!gShadowInUse) {
    // The multitasker hands over a copy of what the screen shows.
    for (std::int64_t i = 0; i < kShadowCells; ++i)
      gShadow[std::size_t(i)] = PcReadCell(seg, LongInt(i));
    gShadowInUse = true;
    Touch();
    // Every shadow cell counts as new, because the visible screen has just moved to this buffer.
    StampAll(gShadowStamps);
  }
  return gAnswers.shadowSeg;
}

Word PcEquipmentWord() { return gAnswers.equipment; }

// ---------------------------------------------------------------------------
// Keyboard

namespace {
Word NextSlot(Word at) {
  // Besides wrapping at the end, this brings a pointer below the ring back to its start.
  return Word(at + 2 >= kBiosKbdRingEnd || at < kBiosKbdRing ? kBiosKbdRing
                                                              : at + 2);
}
}  // namespace

bool PcKeyWaiting() { return PcBiosWord(kBiosKbdHead) != PcBiosWord(kBiosKbdTail); }

Word PcKeyRead() {
  const Word head = PcBiosWord(kBiosKbdHead);
  // An empty ring gives 0, which is also the key word of Ctrl-Break, so a caller has to ask
  // PcKeyWaiting to tell the two apart.
  if (head == PcBiosWord(kBiosKbdTail)) return 0;
  const Word w = PcBiosWord(head);
  PcSetBiosWord(kBiosKbdHead, NextSlot(head));
  return w;
}

bool PcKeyPush(Word keyWord) {
  const Word tail = PcBiosWord(kBiosKbdTail);
  const Word next = NextSlot(tail);
  // One slot always stays free: filling it would make tail equal to head, which means empty. The
  // key is dropped and the caller gets false.
  if (next == PcBiosWord(kBiosKbdHead)) return false;
  PcSetBiosWord(tail, keyWord);
  PcSetBiosWord(kBiosKbdTail, next);
  return true;
}

int PcKeyCount() {
  int n = 0;
  Word at = PcBiosWord(kBiosKbdHead);
  const Word tail = PcBiosWord(kBiosKbdTail);
  // The bound ends the loop even if a program has written a head or tail that stepping by two
  // never meets.
  while (at != tail && n <= kKeyRingCapacity) {
    at = NextSlot(at);
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Timer and speaker

namespace {
// One tick: 65536 / 1193182 s.
constexpr std::int64_t kTickNs = 54925439;
// While the model is on, time moves by a fixed step with each PcTick call instead of with the host
// clock, so a loop that counts reads per tick gets the same count on any machine.
bool gTickModel = false;
std::uint32_t gTickModelStepNs = 0;
std::uint32_t gTickModelTick = 0;
std::int64_t gTickModelLeftNs = 0;  // model time to the next tick

std::uint32_t BiosTick() {
  return PcBiosWord(kBiosTick) | (std::uint32_t(PcBiosWord(kBiosTick + 2)) << 16);
}
}  // namespace

void PcTickModelOn(std::uint32_t readNs) {
  gTickModelTick = PcTick();
  gTickModelLeftNs = readNs;  // just before an edge: a wait for it ends at once
  gTickModelStepNs = readNs;
  gTickModel = true;
}

void PcTickModelOff() {
  if (!gTickModel) return;
  gTickModel = false;
  // Model time may have run ahead of the host clock: the tick holds its
  // value until the clock catches up rather than stepping back.
  const std::uint32_t modelled = gTickModelTick;
  // The difference is taken as signed, so the comparison still holds when the 32-bit tick wraps
  // past zero.
  if (std::int32_t(PcTick() - modelled) < 0) PcSetTick(modelled);
}

std::uint32_t PcTickModelReadsUntilChange(std::uint32_t limit) {
  if (!gTickModel || limit == 0) return 0;
  // Finds by division what a loop of PcTick calls would count. With 2500 ns left and steps of
  // 1000, the reads leave 1500, 500 and -500, so the third changes the tick: (2500 + 999) / 1000 =
  // 3. A step of 0 never reaches an edge and yields limit.
  const std::int64_t step = gTickModelStepNs;
  // The read that changes the tick is the one that takes the time left to
  // the edge to zero or below.
  const std::int64_t toChange =
      step == 0 ? std::int64_t(limit) + 1 : (gTickModelLeftNs + step - 1) / step;
  if (toChange > std::int64_t(limit)) {
    gTickModelLeftNs -= std::int64_t(limit) * step;
    return limit;
  }
  // Takes all reads but the last in one go and leaves the last to PcTick, which crosses the edge
  // and stores the new tick.
  gTickModelLeftNs -= (toChange - 1) * step;
  PcTick();
  return std::uint32_t(toChange);
}

std::uint32_t PcTick() {
  if (gTickModel) {
    gTickModelLeftNs -= gTickModelStepNs;
    if (gTickModelLeftNs <= 0) {
      // A step may cross several edges: at -60,000,000 ns this gives 1 + 1 = 2 ticks, and adding
      // two tick lengths leaves about 49.9 million ns to the next.
      const std::int64_t edges = 1 + (-gTickModelLeftNs) / kTickNs;
      gTickModelTick += std::uint32_t(edges);
      gTickModelLeftNs += edges * kTickNs;
      PcSetBiosWord(kBiosTick, Word(gTickModelTick));
      PcSetBiosWord(kBiosTick + 2, Word(gTickModelTick >> 16));
    }
    return gTickModelTick;
  }
  if (Host* h = ActiveHost()) {
    // Counted from the base each time rather than added up, so rounding does not build up: 1000 ms
    // after the base give 18 ticks.
    const std::int64_t ms = h->NowMs() - gTickBaseMs;
    // 1193182 Hz / 65536 per tick.
    const std::uint32_t t =
        gTickBase + std::uint32_t(ms * 1193182 / (65536LL * 1000));
    // The BIOS bytes are brought up to date only when PcTick runs; with no active host they keep
    // the value last stored.
    PcSetBiosWord(kBiosTick, Word(t));
    PcSetBiosWord(kBiosTick + 2, Word(t >> 16));
  }
  return BiosTick();
}

void PcSetTick(std::uint32_t tick) {
  gTickBase = tick;
  gTickBaseMs = ActiveHost() ? ActiveHost()->NowMs() : 0;
  PcSetBiosWord(kBiosTick, Word(tick));
  PcSetBiosWord(kBiosTick + 2, Word(tick >> 16));
}

PcSpeakerState PcSpeaker() {
  // The speaker sounds only when both low bits of port 61h are set, the timer's gate and the
  // speaker's own switch.
  return PcSpeakerState{(gPort61 & 3) == 3, Byte(gPort61 & 3), gDivisor};
}

std::uint32_t PcBellCount() { return gBells; }

// ---------------------------------------------------------------------------
// Break interrupts

PcInterruptRoutine PcGetBreakVector() { return gBreakVector; }
void PcSetBreakVector(PcInterruptRoutine routine) { gBreakVector = routine; }
void PcKeyboardBreak() {
  if (gBreakVector) gBreakVector();
}
PcInterruptRoutine PcGetDosBreakVector() { return gDosBreakVector; }
void PcSetDosBreakVector(PcInterruptRoutine routine) { gDosBreakVector = routine; }
void PcRaiseDosBreak() {
  if (gDosBreakVector) gDosBreakVector();
}

// ---------------------------------------------------------------------------
// Mouse driver

bool PcMouseVectorNull() { return !gMouse.installed; }

Word PcMouseReset() {
  if (!gMouse.installed) return 0;
  ResetMouseDriver();
  Touch();
  return 0xFFFF;
}

void PcMouseShow() {
  if (!gMouse.installed) return;
  // Calls nest: after two hides of a shown pointer the level is -2 and takes two shows to reach 0.
  // Further shows do not raise it above 0, so one hide is enough again.
  if (gMouse.showLevel < 0) ++gMouse.showLevel;
  gMouse.shown = gMouse.showLevel == 0;
  Touch();
}

void PcMouseHide() {
  if (!gMouse.installed) return;
  --gMouse.showLevel;
  gMouse.shown = false;
  Touch();
}

void PcMouseGetPos(Word& buttons, int& x, int& y) {
  if (!gMouse.installed) return;
  buttons = gMouse.buttons;
  x = gMouse.x;
  y = gMouse.y;
}

void PcMouseSetPos(int x, int y) {
  if (!gMouse.installed) return;
  // Unlike PcMouseInput, this neither rounds to a cell nor calls the handler.
  gMouse.x = x;
  gMouse.y = y;
  ClampMouse();
  Touch();
}

void PcMouseHRange(int min, int max) {
  if (!gMouse.installed) return;
  if (min > max) std::swap(min, max);
  gMouse.xMin = min;
  gMouse.xMax = max;
  ClampMouse();
  Touch();
}

void PcMouseVRange(int min, int max) {
  if (!gMouse.installed) return;
  if (min > max) std::swap(min, max);
  gMouse.yMin = min;
  gMouse.yMax = max;
  ClampMouse();
  Touch();
}

void PcMouseTextPointer(Word screenMask, Word cursorMask) {
  if (!gMouse.installed) return;
  gMouse.screenMask = screenMask;
  gMouse.cursorMask = cursorMask;
  Touch();
}

void PcMouseSetHandler(Word mask, PcMouseHandler handler) {
  if (!gMouse.installed) return;
  gMouse.handlerMask = mask;
  gMouse.handler = handler;
}

void PcMouseMickeys(Word horiz, Word vert) {
  if (!gMouse.installed) return;
  gMouse.mickeyX = horiz;
  gMouse.mickeyY = vert;
}

const PcMouseState& PcMouse() { return gMouse; }

// Both 80 columns of 8 and 40 columns of 16 make 640 pixels, which matches the default horizontal
// range of 0 to 639.
int PcMouseCellWidth() { return Cols() >= 80 ? 8 : 16; }

void PcMouseInput(int x, int y, Word buttons) {
  if (!gMouse.installed) return;
  const int oldX = gMouse.x, oldY = gMouse.y;
  const Word oldButtons = gMouse.buttons;
  // In text modes the driver keeps the pointer on cell boundaries.
  gMouse.x = x - (x % PcMouseCellWidth() + PcMouseCellWidth()) % PcMouseCellWidth();
  // Rounds down to a multiple of 8 for negative values too: 13 becomes 8, and -3 becomes -8, which
  // the clamp then brings into range.
  gMouse.y = y - (y % 8 + 8) % 8;
  ClampMouse();
  gMouse.buttons = Word(buttons & 7);
  // Collects the event bits for the handler: 01h for motion, then a press and release pair per
  // button, 02h and 04h for left, 08h and 10h for right, 20h and 40h for middle.
  Word cond = 0;
  if (gMouse.x != oldX || gMouse.y != oldY) cond |= 0x01;
  for (int b = 0; b < 3; ++b) {
    const bool was = (oldButtons >> b) & 1, now = (gMouse.buttons >> b) & 1;
    if (!was && now) cond |= Word(0x02 << (2 * b));
    if (was && !now) cond |= Word(0x04 << (2 * b));
  }
  if (cond & 0x01) Touch();
  // The handler runs inside this call, after the state is updated, so program code may run while
  // the host is still delivering input.
  if (gMouse.handler && (cond & gMouse.handlerMask))
    gMouse.handler(cond, gMouse.buttons, gMouse.x, gMouse.y);
}

void PcMouseInputCell(int col, int row, Word buttons) {
  PcMouseInput(col * PcMouseCellWidth(), row * 8, buttons);
}

// ---------------------------------------------------------------------------
// Presenting

int PcScreenColumns() { return Cols(); }
int PcScreenRows() { return Rows(); }

Word PcVisibleCell(int row, int col) {
  return ReadCellVisible(gBios[kBiosActivePage], row, col);
}

const Word* PcVisibleRow(int row) {
  if (row < 0 || row >= Rows()) return nullptr;
  const Word seg = PageSeg(gBios[kBiosActivePage]);
  const LongInt first = LongInt(row) * Cols();
  const Word* p = CellPtr(seg, first);
  const Word* end = CellPtr(seg, first + Cols() - 1);
  // The last cell must lie exactly one row length after the first; otherwise the row is not in one
  // piece and the caller gets nil.
  return p && end == p + (Cols() - 1) ? p : nullptr;
}

const Word* PcVisibleScreen() {
  return CellRun(PageSeg(gBios[kBiosActivePage]), 0, LongInt(Rows()) * Cols());
}

// written needs room for Rows() entries. The stamps belong to memory, not to the screen, so
// showing another page marks nothing here.
void PcRowsWrittenSince(std::uint64_t since, std::uint8_t* written) {
  const Word seg = PageSeg(gBios[kBiosActivePage]);
  const int cols = Cols(), rows = Rows();
  if (const Word* screen = CellRun(seg, 0, LongInt(rows) * cols)) {
    // The whole screen in one buffer: each block written since marks the
    // rows it covers.
    std::size_t i = 0;
    const Stamps& s = StampsOf(screen, i);
    std::memset(written, 0, std::size_t(rows));
    const std::size_t end = i + std::size_t(rows) * cols;
    for (std::size_t g = i >> kGroupShift; (g << kGroupShift) < end; ++g) {
      if (s.group[g] <= since) continue;
      // Limits the group to blocks that overlap the screen, since its first and last groups may
      // reach beyond it.
      const std::size_t first = std::max(g << (kGroupShift - kStampShift), i >> kStampShift);
      const std::size_t last = std::min((g + 1) << (kGroupShift - kStampShift), ((end - 1) >> kStampShift) + 1);
      for (std::size_t b = first; b < last; ++b) {
        if (s.block[b] <= since) continue;
        // Cell positions relative to the screen. With 80 columns and a screen at cell 4000h, block
        // 405h covers 80 to 95 and marks row 1. With 40 columns a block may span 32 to 47 and
        // marks rows 0 and 1, so a row can be reported without a change of its own.
        const std::size_t from = std::max(b << kStampShift, i) - i;
        const std::size_t to = std::min((b + 1) << kStampShift, end) - i - 1;
        for (std::size_t r = from / cols; r <= to / cols; ++r) written[r] = 1;
      }
    }
    return;
  }
  for (int r = 0; r < rows; ++r) {
    const Word* p = CellRun(seg, LongInt(r) * cols, cols);
    if (!p) {
      // A row without one buffer behind it has no stamps to ask, so it is reported each time.
      written[r] = 1;
      continue;
    }
    std::size_t i = 0;
    const Stamps& s = StampsOf(p, i);
    std::uint64_t latest = 0;
    for (std::size_t b = i >> kStampShift, e = (i + cols - 1) >> kStampShift; b <= e; ++b)
      if (s.block[b] > latest) latest = s.block[b];
    written[r] = latest > since;
  }
}

PcCursorState PcCursor() {
  PcCursorState s{};
  s.first = gCrtc[0x0A];
  s.last = gCrtc[0x0B];
  // Bit 5 of the first register switches the cursor off, and so does a first line below the last:
  // 06h and 07h show it, 20h hides it.
  s.visible = !(s.first & 0x20) && (s.first & 0x1F) <= (s.last & 0x1F);
  const int loc = (gCrtc[0x0E] << 8 | gCrtc[0x0F]) - PcBiosWord(kBiosPageStart) / 2;
  s.row = loc / Cols();
  s.col = loc % Cols();
  return s;
}

int PcCellScanLines() {
  // 43 and 50 rows use the 8x8 font, in mode 7 as well.
  if (Rows() > 25) return 8;
  return (Mode() & 0x7F) == 7 ? 14 : 16;
}

bool PcPointerCell(int& col, int& row) {
  // The position is filled in even when the pointer is hidden; the result alone says whether to
  // draw it.
  col = gMouse.x / PcMouseCellWidth();
  row = gMouse.y / 8;
  return gMouse.installed && gMouse.shown;
}

std::uint64_t PcGeneration() { return gGeneration; }

// The machine is on before main() runs, as a PC would be.
namespace {
// Stands last so that the file's other globals are initialised before it runs. No host is set at
// that point unless other startup code has set one, and the tick then counts from clock 0.
struct PowerOnAtStart {
  PowerOnAtStart() { PcPowerOn(); }
} gPowerOnAtStart;
}  // namespace

}  // namespace tdms
