/*
 * Turns characters into BIOS key words and key words back into readable names. OfChar handles the
 * control codes itself and leaves the rest to CharKeyWord; Alt goes straight to AltKeyWord, which
 * builds on the kCharScan table. Name tries whole words first, then the scan code when the
 * character byte is 0, then the character. No state is kept, so calls may come in any order.
 */
#include "platform/terminal_keys.h"


namespace tdms::keys {

namespace {

// Consulted only for words whose low byte is 0, which is why scan 0Fh is Shift-Tab here and not
// Tab.
struct ScanName {
  Byte scan;
  const char* name;
};

// Keys without a character, by scan code.
constexpr ScanName kExtendedNames[] = {
    {0x01, "Alt-Esc"},     {0x03, "Ctrl-2"},       {0x0E, "Alt-Backspace"},
    {0x0F, "Shift-Tab"},   {0x1A, "Alt-["},        {0x1B, "Alt-]"},
    {0x1C, "Alt-Enter"},   {0x27, "Alt-;"},        {0x28, "Alt-'"},
    {0x29, "Alt-`"},       {0x2B, "Alt-\\"},       {0x33, "Alt-,"},
    {0x34, "Alt-."},       {0x35, "Alt-/"},        {0x47, "Home"},
    {0x48, "Up"},          {0x49, "PgUp"},         {0x4B, "Left"},
    {0x4D, "Right"},       {0x4F, "End"},          {0x50, "Down"},
    {0x51, "PgDn"},        {0x52, "Ins"},          {0x53, "Del"},
    {0x73, "Ctrl-Left"},   {0x74, "Ctrl-Right"},   {0x75, "Ctrl-End"},
    {0x76, "Ctrl-PgDn"},   {0x77, "Ctrl-Home"},    {0x82, "Alt--"},
    {0x83, "Alt-="},       {0x84, "Ctrl-PgUp"},    {0x85, "F11"},
    {0x86, "F12"},         {0x87, "Shift-F11"},    {0x88, "Shift-F12"},
    {0x89, "Ctrl-F11"},    {0x8A, "Ctrl-F12"},     {0x8B, "Alt-F11"},
    {0x8C, "Alt-F12"},     {0x8D, "Ctrl-Up"},      {0x91, "Ctrl-Down"},
    {0x92, "Ctrl-Ins"},    {0x93, "Ctrl-Del"},     {0x94, "Ctrl-Tab"},
    {0x97, "Alt-Home"},    {0x98, "Alt-Up"},       {0x99, "Alt-PgUp"},
    {0x9B, "Alt-Left"},    {0x9D, "Alt-Right"},    {0x9F, "Alt-End"},
    {0xA0, "Alt-Down"},    {0xA1, "Alt-PgDn"},     {0xA2, "Alt-Ins"},
    {0xA3, "Alt-Del"},     {0xA5, "Alt-Tab"},      {0xE9, "Mouse all three"},
    {0xEA, "Mouse right+middle"}, {0xEB, "Mouse left+middle"},
    {0xEC, "Mouse middle"}, {0xED, "Mouse both"},  {0xEE, "Mouse right"},
    {0xEF, "Mouse left"},
};

// Letters in the order of their scan codes 10h-19h, 1Eh-26h, 2Ch-32h.
constexpr char kQwerty[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";

}  // namespace

// The cast keeps a negative char from becoming a negative index: it turns into 80h or above, which
// yields 0.
Word Alt(char c) { return AltKeyWord(Byte(c)); }

Word OfChar(Byte c) {
  // Must precede the 1-26 range below, which would turn 08h into ^H (2308h) instead of Backspace
  // (0E08h).
  switch (c) {
    case '\r':
    case '\n': return kEnter;
    case '\t': return kTab;
    case 0x1B: return kEsc;
    case 0x08: return kBackspace;
    case 0x7F: return kCtrlBackspace;
    case 0x00: return kCtrl2;
    default: break;
  }
  // Code 3 gives 'C', hence 2E03h.
  if (c >= 1 && c <= 26) return Ctrl(char('A' + c - 1));
  switch (c) {
    case 0x1C: return kCtrlBackslash;
    case 0x1D: return kCtrlRightBracket;
    case 0x1E: return kCtrlCaret;
    case 0x1F: return kCtrlUnderscore;
    default: break;
  }
  return CharKeyWord(c);
}

std::string Name(Word w) {
  const Byte scan = Byte(w >> 8), ch = Byte(w & 0xFF);
  // Whole words are compared first because the character alone is ambiguous: 1C0Dh is Enter, while
  // 320Dh falls through to "^M".
  switch (w) {
    case kCtrlBreak: return "Ctrl-Break";
    case kEsc: return "Esc";
    case kEnter: return "Enter";
    case kCtrlEnter: return "Ctrl-Enter";
    case kTab: return "Tab";
    case kBackspace: return "Backspace";
    case kCtrlBackspace: return "Ctrl-Backspace";
    case kSpace: return "Space";
    default: break;
  }
  if (ch == 0) {
    if (scan >= 0x3B && scan <= 0x44) return "F" + std::to_string(scan - 0x3A);
    if (scan >= 0x54 && scan <= 0x5D) return "Shift-F" + std::to_string(scan - 0x53);
    if (scan >= 0x5E && scan <= 0x67) return "Ctrl-F" + std::to_string(scan - 0x5D);
    if (scan >= 0x68 && scan <= 0x71) return "Alt-F" + std::to_string(scan - 0x67);
    if (scan >= 0x78 && scan <= 0x80) return "Alt-" + std::to_string(scan - 0x77);
    if (scan == 0x81) return "Alt-0";
    // Zero entries mark scan codes that are not letters; 1Ah falls through to the table and
    // becomes "Alt-[".
    if (scan >= 0x10 && scan <= 0x32 && kQwerty[scan - 0x10])
      return std::string("Alt-") + kQwerty[scan - 0x10];
    for (const ScanName& n : kExtendedNames)
      if (n.scan == scan) return n.name;
    return "?";
  }
  if (ch < 0x20) {
    if (ch <= 26) return std::string("^") + char('A' + ch - 1);
    static constexpr const char* kRest[] = {"Esc", "^\\", "^]", "^^", "^_"};
    // ch is 27-31 here, so the index stays within 0-4.
    return kRest[ch - 27];
  }
  if (ch == 0x7F) return "char 7Fh";
  // Codes from 80h up are put between the quotes as one raw byte, not converted to UTF-8.
  return std::string("'") + char(ch) + "'";
}

}  // namespace tdms::keys

namespace tdms {

Word AltKeyWord(Byte c) {
  // Same word as kSpace, so Alt-Space cannot be told from Space.
  if (c == ' ') return 0x3920;
  // Also keeps the index inside the 95 entries of kCharScan.
  if (c < 0x20 || c >= 0x7F) return 0;
  // Alt gives the key's scan code whatever Shift does, so Alt-! is Alt-1;
  // the top row's keys have codes of their own, 78h-83h.
  const Byte scan = keys::kCharScan[c - 0x20];
  // '1' has scan 02h and gives 7800h, '=' has 0Dh and gives 8300h. Unshifted, Alt-2 would be
  // 0300h, which is kCtrl2.
  if (scan >= 0x02 && scan <= 0x0D) return Word((scan + 0x76) << 8);
  return Word(scan << 8);
}

}  // namespace tdms
