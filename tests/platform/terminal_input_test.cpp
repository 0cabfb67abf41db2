/*
 * Feeds terminal bytes to the input decoder and checks the keys and mouse reports that come out,
 * then the tables behind them: code page 437 glyphs, key names and key words. Most tests go
 * through Decode, which gives a fresh decoder one byte at a time and then ends the wait for more,
 * and through KeysOf, which reduces the events to key words. The tests that care about read
 * boundaries drive the decoder themselves, because a sequence cut in two must survive in its state
 * until the next call. Mouse reports take one more step, through TrackMouse, which compares each
 * with the last position and buttons.
 */
#include "platform/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_keys.h"

namespace tdms {

// GoogleTest finds this printer by argument-dependent lookup, so it stands outside the unnamed
// namespace below. The casts to int make the fields print as numbers even if their type is a
// character type.
void PrintTo(const DriverEvent& e, std::ostream* os) {
  *os << "{cond " << int(e.conditions) << " buttons " << int(e.buttons) << " at " << e.col << ","
      << e.row << "}";
}

namespace {

// Decodes bytes fed one at a time, then lets the escape timeout run out.
std::vector<InputEvent> Decode(const std::string& bytes, Byte erase = 0x7F, bool utf8 = true) {
  // A fresh decoder for each call, so no half-read sequence passes from one case to the next.
  InputDecoder d;
  InitInputDecoder(d, utf8, erase);
  std::vector<InputEvent> out;
  // Plain char may be signed. The cast keeps a byte such as C3h at 195 instead of a negative
  // value.
  for (char c : bytes) DecodeByte(d, Byte(c), out);
  // A lone Esc gives its key only here: until the timeout it could be the start of a longer
  // sequence. The same holds for Alt-[ and Alt-O typed on their own.
  DecodeTimeout(d, out);
  EXPECT_FALSE(DecodePending(d));
  return out;
}

// Keeps the order of the events. A mouse event among them fails the test but does not stop the
// loop, as a fatal assertion cannot be used in a function that returns a value.
std::vector<Word> KeysOf(const std::vector<InputEvent>& events) {
  std::vector<Word> keys;
  for (const InputEvent& e : events) {
    EXPECT_EQ(e.kind, InputEvent::Key);
    keys.push_back(e.key);
  }
  return keys;
}

constexpr Word kNoKey = 0xFFFF;  // the sequence gives no key at all

// A key word has the scan code in the high byte and the character in the low one: "a" is 1E61h,
// scan code 1Eh and character 61h, while Up is 4800h with no character. The bytes are a
// std::string because Ctrl-@ is a single zero byte, which would end a C string at once. In the
// table a literal like "\x1b" "a" is written in two parts, since a hex escape takes in every hex
// digit that follows it.
struct KeyCase {
  std::string bytes;
  Word key;
  const char* who;
};

// Every key the system binds or reads, in the forms terminals send it.
const KeyCase kKeyCases[] = {
    {"\x1b[A", 0x4800, "xterm/tmux Up"},
    {"\x1bOA", 0x4800, "application-mode Up"},
    {"\x1b[B", 0x5000, "Down"},
    {"\x1bOB", 0x5000, "application-mode Down"},
    {"\x1b[C", 0x4D00, "Right"},
    {"\x1b[D", 0x4B00, "Left"},
    {"\x1bOD", 0x4B00, "application-mode Left"},
    {"\x1b[H", 0x4700, "xterm Home"},
    {"\x1bOH", 0x4700, "xterm application Home"},
    {"\x1b[1~", 0x4700, "tmux / Linux console Home"},
    {"\x1b[7~", 0x4700, "rxvt Home"},
    {"\x1b[F", 0x4F00, "xterm End"},
    {"\x1bOF", 0x4F00, "xterm application End"},
    {"\x1b[4~", 0x4F00, "tmux / Linux console End"},
    {"\x1b[8~", 0x4F00, "rxvt End"},
    {"\x1b[5~", 0x4900, "PgUp"},
    {"\x1b[6~", 0x5100, "PgDn"},
    {"\x1b[2~", 0x5200, "Ins"},
    {"\x1b[3~", 0x5300, "Del"},
    {"\x1b[1;5D", 0x7300, "Ctrl-Left"},
    {"\x1b[1;5C", 0x7400, "Ctrl-Right"},
    {"\x1b[1;5H", 0x7700, "Ctrl-Home"},
    {"\x1b[1;5F", 0x7500, "Ctrl-End"},
    {"\x1b[1;5~", 0x7700, "Ctrl-Home, VT220 form"},
    {"\x1b[4;5~", 0x7500, "Ctrl-End, VT220 form"},
    {"\x1b[5;5~", 0x8400, "Ctrl-PgUp"},
    {"\x1b[6;5~", 0x7600, "Ctrl-PgDn"},
    {"\x1bOd", 0x7300, "rxvt Ctrl-Left"},
    {"\x1bOc", 0x7400, "rxvt Ctrl-Right"},
    {"\x1bOa", 0x8D00, "rxvt Ctrl-Up"},
    {"\x1b[d", 0x4B00, "rxvt Shift-Left is Left"},
    {"\x1b[7^", 0x7700, "rxvt Ctrl-Home"},
    {"\x1b[8^", 0x7500, "rxvt Ctrl-End"},
    {"\x1b[11^", 0x5E00, "rxvt Ctrl-F1"},
    {"\x1b[25~", 0x5600, "rxvt / console Shift-F3"},
    {"\x1b[34~", 0x5D00, "rxvt / console Shift-F10"},
    {"\x1bOx", kNoKey, "keypad 8 in application mode: not a key here, swallowed"},
    {"\x1b[1;2A", 0x4800, "Shift-Up is Up"},
    {"\x1b[1;3A", 0x9800, "Alt-Up"},
    {"\x1bOP", 0x3B00, "xterm F1"},
    {"\x1bOQ", 0x3C00, "xterm F2"},
    {"\x1bOR", 0x3D00, "xterm F3"},
    {"\x1bOS", 0x3E00, "xterm F4"},
    {"\x1b[11~", 0x3B00, "rxvt/PuTTY F1"},
    {"\x1b[12~", 0x3C00, "rxvt/PuTTY F2"},
    {"\x1b[13~", 0x3D00, "rxvt/PuTTY F3"},
    {"\x1b[14~", 0x3E00, "rxvt/PuTTY F4"},
    {"\x1b[[A", 0x3B00, "Linux console F1"},
    {"\x1b[[B", 0x3C00, "Linux console F2"},
    {"\x1b[[C", 0x3D00, "Linux console F3"},
    {"\x1b[[D", 0x3E00, "Linux console F4"},
    {"\x1b[[E", 0x3F00, "Linux console F5"},
    {"\x1b[15~", 0x3F00, "F5"},
    {"\x1b[17~", 0x4000, "F6"},
    {"\x1b[18~", 0x4100, "F7"},
    {"\x1b[19~", 0x4200, "F8"},
    {"\x1b[20~", 0x4300, "F9"},
    {"\x1b[21~", 0x4400, "F10"},
    {"\x1b[23~", 0x8500, "F11"},
    {"\x1b[24~", 0x8600, "F12"},
    {"\x1b[1;2P", 0x5400, "Shift-F1"},
    {"\x1b[1;5R", 0x6000, "Ctrl-F3"},
    {"\x1bO5P", 0x5E00, "old xterm Ctrl-F1"},
    {"\x1b[15;3~", 0x6C00, "Alt-F5"},
    {"\x1b[21;2~", 0x5D00, "Shift-F10"},
    {"\x1b[Z", 0x0F00, "Shift-Tab"},
    {"\x1bOM", 0x1C0D, "keypad Enter"},
    {"\r", 0x1C0D, "Enter"},
    {"\x1b", 0x011B, "lone Esc"},
    {"\t", 0x0F09, "Tab"},
    {"\x7f", 0x0E08, "Backspace"},
    {"\x08", 0x0E7F, "Ctrl-Backspace"},
    {"\x1b[127;5u", 0x0E7F, "Ctrl-Backspace, CSI-u"},
    {"\x1b[27;5;127~", 0x0E7F, "Ctrl-Backspace, modifyOtherKeys"},
    {"\x1b[27u", 0x011B, "Esc, CSI-u"},
    {"\x1b[97;5u", 0x1E01, "^A, CSI-u"},
    {"\x1b[120;3u", 0x2D00, "Alt-X, CSI-u"},
    {"\x01", 0x1E01, "^A"},
    {"\x03", 0x2E03, "^C"},
    {"\x11", 0x1011, "^Q"},
    {"\x12", 0x1312, "^R"},
    {"\x1a", 0x2C1A, "^Z"},
    {"\x0a", 0x240A, "^J"},
    {"\x1d", 0x1B1D, "^]"},
    {std::string(1, '\0'), 0x0300, "Ctrl-@"},
    {"a", 0x1E61, "a"},
    {"A", 0x1E41, "A"},
    {"z", 0x2C7A, "z"},
    {"1", 0x0231, "1"},
    {"!", 0x0221, "!"},
    {" ", 0x3920, "Space"},
    {"/", 0x352F, "/"},
    {"~", 0x297E, "~"},
    {"\x1bx", 0x2D00, "Alt-X"},
    {"\x1bX", 0x2D00, "Alt-Shift-X"},
    {"\x1b" "a", 0x1E00, "Alt-A"},
    {"\x1bq", 0x1000, "Alt-Q"},
    {"\x1bm", 0x3200, "Alt-M"},
    {"\x1b" "1", 0x7800, "Alt-1"},
    {"\x1b" "0", 0x8100, "Alt-0"},
    {"\x1b!", 0x7800, "Alt-Shift-1 is Alt-1"},
    {"\x1b)", 0x8100, "Alt-Shift-0 is Alt-0"},
    {"\x1b_", 0x8200, "Alt-Shift-minus is Alt--"},
    {"\x1b+", 0x8300, "Alt-Shift-= is Alt-="},
    {"\x1b{", 0x1A00, "Alt-Shift-[ is Alt-["},
    {"\x1b:", 0x2700, "Alt-Shift-; is Alt-;"},
    {"\x1b\"", 0x2800, "Alt-Shift-' is Alt-'"},
    {"\x1b~", 0x2900, "Alt-Shift-` is Alt-`"},
    {"\x1b|", 0x2B00, "Alt-Shift-\\ is Alt-\\"},
    {"\x1b<", 0x3300, "Alt-Shift-, is Alt-,"},
    {"\x1b?", 0x3500, "Alt-Shift-/ is Alt-/"},
    {"\x1b[27;4;33~", 0x7800, "Alt-Shift-1, modifyOtherKeys"},
    {"\x1b\x7f", 0x0E00, "Alt-Backspace"},
    {"\x1b\r", 0x1C00, "Alt-Enter"},
    {"\x1b[", 0x1A00, "Alt-[ typed on its own"},
    {"\x1bO", 0x1800, "Alt-O typed on its own"},
    {"\xc3\xa9", 0x0082, "UTF-8 e acute"},
    {"\xe2\x95\x94", 0x00C9, "UTF-8 box corner"},
    {"\xc2\xa0", 0x00FF, "UTF-8 no-break space"},
    {"\xce\xb2", 0x00E1, "UTF-8 beta as sharp s"},
};

TEST(TerminalInput, EachKeySequenceGivesItsKeyWord) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.who);
    std::vector<Word> got = KeysOf(Decode(c.bytes));
    // The marker is never compared with a decoded word; it asks for an empty result.
    if (c.key == kNoKey)
      EXPECT_TRUE(got.empty());
    else
      EXPECT_EQ(got, std::vector<Word>{c.key});
  }
}

TEST(TerminalInput, SplitSequencesDecodeTheSameAsWhole) {
  // Every key sequence, fed in two reads at every split point, with the
  // timeout check between reads finding a sequence still pending.
  for (const KeyCase& c : kKeyCases) {
    const std::string& bytes = c.bytes;
    // A single byte has no split point.
    if (bytes.size() < 2) continue;
    std::vector<Word> whole = KeysOf(Decode(bytes));
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.who) + " cut at " + std::to_string(cut));
      InputDecoder d;
      InitInputDecoder(d, true, 0x7F);
      std::vector<InputEvent> out;
      DecodeBytes(d, reinterpret_cast<const Byte*>(bytes.data()), cut, out);
      // No proper prefix may give a key early. With ESC [ A cut after two bytes, ESC [ must not
      // yet be taken for Alt-[; with a three-byte UTF-8 letter, the lead byte must wait for the
      // rest.
      EXPECT_TRUE(out.empty());
      EXPECT_TRUE(DecodePending(d));
      DecodeBytes(d, reinterpret_cast<const Byte*>(bytes.data()) + cut, bytes.size() - cut, out);
      // These two are whole keys and also the start of longer sequences, so after their last byte
      // the decoder still waits. Every other sequence must be finished by its own last byte.
      if (bytes != "\x1b[" && bytes != "\x1bO") {
        EXPECT_FALSE(DecodePending(d));
      }
      // Ends the wait for Alt-[ and Alt-O. For the others nothing is pending, and the timeout must
      // add no event.
      DecodeTimeout(d, out);
      EXPECT_EQ(KeysOf(out), whole);
    }
  }
}

// The whole list is compared, so a dropped sequence must leave no stray keys behind. In ESC [ 1
// ESC [ A the second Esc discards the unfinished part and starts anew, leaving just 4800h; the 1
// must not turn up as a typed digit.
TEST(TerminalInput, RunsOfKeysAndEscapeCombinations) {
  struct Case {
    const char* bytes;
    std::vector<Word> keys;
    const char* what;
  };
  const Case cases[] = {
      {"\x1b\x1b", {0x011B, 0x011B}, "Esc twice is two Escs, not Alt-Esc"},
      {"\x1b\x1b[A", {0x011B, 0x4800}, "Esc then Up"},
      {"\x1b[A\x1b[B\r", {0x4800, 0x5000, 0x1C0D}, "a burst of keys"},
      {"ab\x1b", {0x1E61, 0x3062, 0x011B}, "text then a lone Esc"},
      {"\x1b\x01", {0x011B, 0x1E01}, "Esc then ^A"},
      {"\x1b[12;40R", {}, "a cursor position report is not a key"},
      {"\x1b[200~x\x1b[201~", {0x2D78}, "bracketed paste marks dropped, text kept"},
      {"\x1b[I\x1b[O", {}, "focus reports"},
      {"\x1b[?1;2c", {}, "device attributes reply"},
      {"\x1b[99~", {}, "unknown VT220 code"},
      {"\x1b[1\x1b[A", {0x4800}, "a sequence broken by Esc is dropped"},
      {"\x1b[\r", {0x1A00, 0x1C0D}, "Alt-[ then Enter: no sequence begins with a control code"},
      {"\x1bO\x1b", {0x1800, 0x011B}, "Alt-O then Esc"},
      {"\x1b[\xc3\xa9", {0x1A00, 0x0082}, "Alt-[ then a UTF-8 letter"},
      {"\x80\xbfq", {0x1071}, "stray continuation bytes are dropped"},
      {"\xc3(", {0x0A28}, "a broken UTF-8 lead is dropped"},
      {"\xe2\x98\xba", {}, "the smiley glyph would be ^A: dropped"},
      {"\xe2\x82\xac", {}, "no code for the euro"},
      {"\xed\xa0\x80", {}, "a surrogate is dropped"},
      {"\xe0\x80\xaf", {}, "an overlong form is dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeysOf(Decode(c.bytes)), c.keys);
  }
}

// The byte that the terminal settings name as erase is Backspace, 0E08h, and the other of the pair
// becomes Ctrl-Backspace, 0E7Fh. Swapping the setting and the bytes together must therefore give
// the same two words.
TEST(TerminalInput, BackspaceFollowsTheTtyEraseCharacter) {
  EXPECT_EQ(KeysOf(Decode("\x7f\x08", 0x7F)), (std::vector<Word>{0x0E08, 0x0E7F}));
  EXPECT_EQ(KeysOf(Decode("\x08\x7f", 0x08)), (std::vector<Word>{0x0E08, 0x0E7F}));
}

// E9h would open a three-byte sequence in UTF-8 mode. Here it is a letter at once and gives 0082h,
// its code page 437 code with no scan code.
TEST(TerminalInput, Latin1TerminalBytes) {
  // Without UTF-8 a byte above 7Fh is a Latin-1 character.
  EXPECT_EQ(KeysOf(Decode("\xe9\xa0", 0x7F, false)), (std::vector<Word>{0x0082, 0x00FF}));
}

TEST(TerminalInput, EndlessSequenceCannotOverflow) {
  std::string s = "\x1b[";
  // Far more digits than a real report has, and a value too large for any integer type.
  s += std::string(500, '1');
  s += "A";
  std::vector<Word> got = KeysOf(Decode(s + "\x1b[B"));
  ASSERT_FALSE(got.empty());
  // What the long sequence itself gives is left open; the Down after it must still decode.
  EXPECT_EQ(got.back(), 0x5000);
}

// The expected events read conditions, buttons held, column, row. Condition 01h is movement; 02h
// and 04h are left press and release, 08h and 10h right, 20h and 40h middle. The buttons are 1
// left, 2 right and 4 middle, so a left press that also moved is 03h with buttons 1.
struct MouseCase {
  const char* bytes;
  std::vector<DriverEvent> events;  // after TrackMouse
  const char* what;
};


// Columns and rows count from 1, and a new tracker stands at 1,1: a press at 10,5 has the moved
// bit (03h), one clamped to 1,1 has not (02h). X10 reports add 32 to each value, so in ESC [ M # !
// ! the # (35) is 3, a release that names no button, and each ! (33) is coordinate 1. Report 35 is
// motion (32) with no button (3), which is why it can end a press whose release was lost.
TEST(TerminalInput, SgrMouseReportsBecomeDriverEvents) {
  const MouseCase cases[] = {
      {"\x1b[<0;10;5M\x1b[<0;10;5m", {{0x03, 1, 10, 5}, {0x04, 0, 10, 5}}, "left click"},
      {"\x1b[<2;3;4M\x1b[<2;3;4m", {{0x09, 2, 3, 4}, {0x10, 0, 3, 4}}, "right click"},
      {"\x1b[<1;7;7M\x1b[<1;7;7m", {{0x21, 4, 7, 7}, {0x40, 0, 7, 7}}, "middle click"},
      {"\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<2;5;5m\x1b[<0;5;5m",
       {{0x03, 1, 5, 5}, {0x08, 3, 5, 5}, {0x10, 1, 5, 5}, {0x04, 0, 5, 5}},
       "both buttons: press L, press R, release R, release L"},
      {"\x1b[<35;20;10M\x1b[<35;21;10M\x1b[<35;21;10M",
       {{0x01, 0, 20, 10}, {0x01, 0, 21, 10}, {0x00, 0, 21, 10}},
       "motion without buttons, then a repeat at the same cell"},
      {"\x1b[<0;2;2M\x1b[<32;3;2M\x1b[<0;3;2m", {{0x03, 1, 2, 2}, {0x01, 1, 3, 2}, {0x04, 0, 3, 2}},
       "drag with the left button"},
      {"\x1b[<0;0;-3M", {{0x02, 1, 1, 1}}, "zero and negative coordinates are clamped"},
      {"\x1b[<64;5;5M\x1b[<65;5;5M", {}, "wheel is ignored"},
      {"\x1b[<128;5;5M\x1b[<128;5;5m\x1b[<129;5;5M\x1b[<129;5;5m\x1b[<130;5;5M\x1b[<130;5;5m", {},
       "the side buttons 8-10 are none of the driver's three"},
      {"\x1b[<0;5;5M\x1b[<144;5;5M\x1b[<144;5;5m\x1b[<0;5;5m", {{0x03, 1, 5, 5}, {0x04, 0, 5, 5}},
       "a side button with Ctrl inside a left click"},
      {"\x1b[M\xa0!!\x1b[M\xa1!!", {}, "X10 side buttons"},
      {"\x1b[<0;2;2M\x1b[<35;2;2M", {{0x03, 1, 2, 2}, {0x04, 0, 2, 2}},
       "motion without buttons mends a lost release"},
      {"\x1b[M !!\x1b[M#!!", {{0x02, 1, 1, 1}, {0x04, 0, 1, 1}}, "X10 press and release"},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The tracker remembers position and buttons, so each case needs its own.
    MouseTracker t;
    std::vector<DriverEvent> got;
    for (const InputEvent& e : Decode(c.bytes)) {
      ASSERT_EQ(e.kind, InputEvent::Mouse);
      // Each decoded report gives one driver event, even a repeat that changes nothing (conditions
      // 00h). The wheel and side buttons expect an empty list, so the decoder itself has to drop
      // them.
      got.push_back(TrackMouse(t, e.mouse));
    }
    EXPECT_EQ(got, c.events);
  }
}

TEST(TerminalInput, KeysAndMouseInterleave) {
  std::vector<InputEvent> ev = Decode("a\x1b[<0;1;1M\x1b[A");
  // Fatal, because the lines below index the list.
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].key, 0x1E61);
  EXPECT_EQ(ev[1].kind, InputEvent::Mouse);
  EXPECT_EQ(ev[2].key, 0x4800);
}

TEST(Cp437, EveryCodeRoundTripsThroughItsGlyph) {
  // Code 0 is left out: it shows as a space, and a space comes back as 20h.
  for (int c = 1; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(Byte(c))), c);
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(Cp437, KnownGlyphsAndAsciiStandIns) {
  struct Case {
    Byte code;
    const char* utf8;
    char ascii;
  };
  const Case cases[] = {
      {0x01, "☺", 'o'}, {0x04, "♦", '*'}, {0x7F, "⌂", '^'}, {0x80, "Ç", 'C'},
      {0x82, "é", 'e'}, {0xB0, "░", '.'}, {0xB3, "│", '|'}, {0xBA, "║", '|'},
      {0xC4, "─", '-'}, {0xCD, "═", '-'}, {0xC9, "╔", '+'}, {0xD5, "╒", '+'},
      {0xBE, "╛", '+'}, {0xC5, "┼", '+'}, {0xDB, "█", '#'}, {0xDF, "▀", '#'},
      {0xE1, "ß", 'B'}, {0xE3, "π", 'p'}, {0xF8, "°", 'o'}, {0xFB, "√", 'v'},
      {0xFE, "■", '#'}, {0xFF, "\u00a0", ' '}, {'A', "A", 'A'}, {' ', " ", ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    // The glyph is appended, so the string starts empty for each code.
    std::string s;
    AppendCp437Utf8(c.code, s);
    EXPECT_EQ(s, c.utf8);
    EXPECT_EQ(Cp437ToAscii(c.code), c.ascii);
  }
  for (int c = 0; c < 256; ++c) {
    char a = Cp437ToAscii(Byte(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
  }
}

// Word 0000h has a name of its own, Ctrl-Break, and is not treated as missing; a word without a
// name gives "?". The last three checks go the other way, from key to word: F(3) is 3Bh + 2 in the
// high byte, 3D00h.
TEST(KeyNames, NamesOfTypicalWords) {
  struct Case {
    Word w;
    const char* name;
  };
  const Case cases[] = {
      {0x011B, "Esc"},      {0x1C0D, "Enter"},      {0x3B00, "F1"},
      {0x4400, "F10"},      {0x5400, "Shift-F1"},   {0x6700, "Ctrl-F10"},
      {0x6800, "Alt-F1"},   {0x7300, "Ctrl-Left"},  {0x7700, "Ctrl-Home"},
      {0x2D00, "Alt-X"},    {0x1000, "Alt-Q"},      {0x7800, "Alt-1"},
      {0x8100, "Alt-0"},    {0x1E01, "^A"},         {0x0E7F, "Ctrl-Backspace"},
      {0x0E08, "Backspace"}, {0x1E61, "'a'"},       {0xEF00, "Mouse left"},
      {0xED00, "Mouse both"}, {0x0000, "Ctrl-Break"}, {0xFF00, "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(keys::Name(c.w), c.name) << std::hex << c.w;
  EXPECT_EQ(keys::Ctrl('q'), 0x1011);
  EXPECT_EQ(keys::Alt('x'), 0x2D00);
  EXPECT_EQ(keys::F(3), 0x3D00);
}

}  // namespace
}  // namespace tdms

namespace tdms {
namespace {

// The seed is fixed, so a failing burst number can be reached again by running the test.
TEST(TerminalInput, RecoversFromAnyJunk) {
  // Random bytes, biased towards the ones that start and shape sequences;
  // after each burst and a timeout a plain key sequence decodes as itself.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of this generator repeat quickly, the lowest one simply alternating, so they
    // are shifted out before use.
    return seed >> 8;
  };
  static const Byte kShapes[] = {0x1B, '[', 'O', '<', ';', 'M', 'm', '~', '1', '5', 0xC3, 0xE2, 0x80};
  // One decoder serves all the bursts, so damage done by one would show in a later one.
  InputDecoder d;
  InitInputDecoder(d, true, 0x7F);
  for (int burst = 0; burst < 2000; ++burst) {
    std::vector<InputEvent> out;
    const int n = 1 + int(next() % 40);
    for (int i = 0; i < n; ++i) {
      // About half the bytes come from the shapes and the rest are arbitrary. Taking sizeof as the
      // number of shapes relies on one-byte elements.
      Byte b = (next() & 1) ? kShapes[next() % sizeof kShapes] : Byte(next());
      DecodeByte(d, b, out);
      // Checked after each byte, so a length past the buffer stops the test at the byte that
      // caused it.
      ASSERT_LE(d.len, sizeof d.buf);
    }
    for (const InputEvent& e : out) {
      if (e.kind == InputEvent::Mouse) {
        // Junk can form a valid report with a zero coordinate; it must still come out clamped to
        // 1.
        EXPECT_GE(e.mouse.col, 1);
        EXPECT_GE(e.mouse.row, 1);
      }
    }
    DecodeTimeout(d, out);
    ASSERT_FALSE(DecodePending(d));
    // Drops whatever the junk gave, so that the count below covers Ctrl-Left alone.
    out.clear();
    const std::string ctrlLeft = "\x1b[1;5D";
    DecodeBytes(d, reinterpret_cast<const Byte*>(ctrlLeft.data()), ctrlLeft.size(), out);
    ASSERT_EQ(out.size(), 1u) << "burst " << burst;
    EXPECT_EQ(out[0].key, 0x7300);
  }
}

}  // namespace
}  // namespace tdms

namespace tdms {
namespace {

// Only F11 and F12 have Shift words of their own here; the editing keys give the same word as
// without Shift.
TEST(TerminalInput, RxvtShiftFormsEndInADollar) {
  // rxvt ends its Shift forms with '$', a byte the CSI grammar reads as an
  // intermediate: the key must come at the '$' and the next byte stay a key.
  const KeyCase cases[] = {
      {"\x1b[23$", keys::kShiftF11, "rxvt Shift-F11"}, {"\x1b[24$", keys::kShiftF12, "rxvt Shift-F12"},
      {"\x1b[2$", keys::kIns, "rxvt Shift-Ins"},       {"\x1b[3$", keys::kDel, "rxvt Shift-Del"},
      {"\x1b[5$", keys::kPgUp, "rxvt Shift-PgUp"},     {"\x1b[6$", keys::kPgDn, "rxvt Shift-PgDn"},
      {"\x1b[7$", keys::kHome, "rxvt Shift-Home"},     {"\x1b[8$", keys::kEnd, "rxvt Shift-End"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.who);
    // The added x is the proof: a decoder still waiting for a final byte after the '$' would
    // swallow it, and 2D78h would be missing.
    EXPECT_EQ(KeysOf(Decode(c.bytes + "x")), (std::vector<Word>{c.key, 0x2D78}));
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      InputDecoder d;
      InitInputDecoder(d, true, 0x7F);
      std::vector<InputEvent> out;
      DecodeBytes(d, reinterpret_cast<const Byte*>(c.bytes.data()), cut, out);
      EXPECT_TRUE(out.empty() && DecodePending(d)) << "cut at " << cut;
      DecodeBytes(d, reinterpret_cast<const Byte*>(c.bytes.data()) + cut, c.bytes.size() - cut, out);
      // No timeout is run here, so the '$' alone must have completed the key.
      EXPECT_FALSE(DecodePending(d)) << "cut at " << cut;
      EXPECT_EQ(KeysOf(out), std::vector<Word>{c.key}) << "cut at " << cut;
    }
  }
  // The Linux console's F1-F5 are followed by keys as typed.
  EXPECT_EQ(KeysOf(Decode("\x1b[[Ex\x1b[[A")), (std::vector<Word>{keys::F(5), 0x2D78, keys::F(1)}));
}

// Function key words count up from the first key of each group: CtrlF(10) is 5Eh + 9 = 67h and
// AltF(5) is 68h + 4 = 6Ch, both in the high byte.
TEST(KeyWords, OneVocabularyForHostsAndDecoder) {
  // What a typist's character gives and what the terminal's byte gives
  // agree wherever the byte means that key.
  for (int c = 0x20; c < 0x7F; ++c) {
    SCOPED_TRACE(c);
    const std::string one(1, char(c));
    EXPECT_EQ(KeysOf(Decode(one)), std::vector<Word>{keys::OfChar(Byte(c))});
    EXPECT_EQ(CharKeyWord(Byte(c)), keys::OfChar(Byte(c)));
  }
  for (int c = 1; c < 0x20; ++c) {
    // With Decode's default erase of 7Fh, byte 08h means Ctrl-Backspace.
    if (c == 0x08 || c == 0x0A || c == 0x1B) continue;  // erase, ^J and Esc differ
    SCOPED_TRACE(c);
    EXPECT_EQ(KeysOf(Decode(std::string(1, char(c)))), std::vector<Word>{keys::OfChar(Byte(c))});
  }
  EXPECT_EQ(keys::ShiftF(1), 0x5400);
  EXPECT_EQ(keys::CtrlF(10), 0x6700);
  EXPECT_EQ(keys::AltF(5), 0x6C00);
  EXPECT_EQ(AltKeyWord('x'), keys::Alt('x'));
}

// The whole text must be a number from 0 to 1000, both ends included; everything else falls back
// to 25. So "12ms" gives 25, not 12, and "0" is a real setting, not a missing one.
TEST(TerminalInput, EscapeDelayComesFromTheSettingText) {
  const std::pair<const char*, int> cases[] = {
      {nullptr, 25}, {"", 25},     {"0", 0},     {"1000", 1000}, {"40", 40},
      {"1001", 25},  {"-1", 25},   {"12ms", 25}, {"x", 25},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(EscapeDelayFrom(text), ms) << (text ? text : "unset");
}

}  // namespace
}  // namespace tdms
