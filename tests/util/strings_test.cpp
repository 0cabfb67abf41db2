/*
 * Checks the text helpers: upper-casing, number texts, padding, file name extensions, strings kept
 * on the heap and escaping for messages. Most tests run a table of inputs with their expected
 * results through one helper. The heap string tests share the program-wide heap, so their fixture
 * restarts it before each one, and they judge a helper by the heap's figures as well as by its
 * result. The escaping is tested by table and then with generated bytes, which a small decoder
 * must turn back into the input.
 */
#include "util/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "util/heap.h"

namespace tdms {
namespace {

TEST(Upcase, EveryCodeFollowsTheCodePageRule) {
  // Accented lower-case letters of code page 437 and their capitals.
  const std::map<int, int> accented = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41},
      {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45},
      {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F},
      {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59},
      {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5},
      {0xA6, 0x41}, {0xA7, 0x4F}};
  // The counter is an int because one of byte size could never reach 256. A code in neither rule,
  // such as 0xE1, must come back as itself.
  for (int c = 0; c < 256; ++c) {
    int want = c;
    if (c >= 'a' && c <= 'z') want = c - 'a' + 'A';
    // Several accented letters share one plain capital: 0x83, 0x85, 0xA0 and 0xA6 all give 0x41,
    // so the mapping cannot be undone.
    if (auto it = accented.find(c); it != accented.end()) want = it->second;
    EXPECT_EQ(Upcase(Byte(c)), want) << "code " << std::hex << c;
  }
}

TEST(Upcase, StringKeepsLengthAndArgument) {
  const std::string in = "a\x84z{\xE1\x82\x00 q";
  const std::string copy = in;
  EXPECT_EQ(UpcaseString(in), std::string("A\x8EZ{\xE1\x90\x00 Q"));
  EXPECT_EQ(in, copy);
  EXPECT_EQ(UpcaseString(""), "");
}

TEST(NumberTexts, HexByte) {
  struct Case { int b; const char* want; } cases[] = {
      {0, "00"}, {10, "0A"}, {0x7F, "7F"}, {0xA5, "A5"}, {255, "FF"}, {0x10, "10"}};
  for (auto c : cases) EXPECT_EQ(HexByte(Byte(c.b)), c.want) << c.b;
}

TEST(NumberTexts, LongToText) {
  // INT32_MIN is the hard case: its positive counterpart does not fit in 32 bits, so code that
  // negates first and then takes digits would overflow.
  struct Case { LongInt n; const char* want; } cases[] = {
      {0, "0"}, {7, "7"}, {-1, "-1"}, {10, "10"}, {-105, "-105"},
      {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}, {1000000, "1000000"}};
  for (auto c : cases) EXPECT_EQ(LongToText(c.n), c.want) << c.n;
}

TEST(Padding, PadsButNeverCuts) {
  // The width is a minimum: ten characters at width 8 come back whole.
  struct Case { const char* s; char ch; int width; const char* want; } cases[] = {
      {"abc", '.', 6, "abc..."},
      {"abcdefghij", ' ', 8, "abcdefghij"},
      {"abc", '*', 3, "abc"},
      {"", '-', 2, "--"},
      {"x", ' ', 0, "x"},
  };
  for (auto c : cases) EXPECT_EQ(PadRightWith(c.s, Byte(c.ch), Byte(c.width)), c.want) << c.s;
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("", 255).size(), 255u);
}

TEST(Extensions, HasExtensionAndDotPosition) {
  // dotPos counts from 1 and names the last dot, or is 0 without one. It is set even when the
  // answer is false: in C:\A.B\MENU the last dot is at 5, but a separator follows it, so it
  // belongs to a directory.
  struct Case { const char* name; bool has; int dotPos; } cases[] = {
      {"MENU", false, 0},
      {"MENU.TXT", true, 5},
      {"MENU.", true, 5},
      {"A.B.C", true, 4},
      {"..\\MENUS", false, 2},
      {"C:\\A.B\\MENU", false, 5},
      {"./menus", false, 1},
      {"../work/menus", false, 2},
      {"dir.d/file.txt", true, 11},
      {".profile", true, 1},
      {"", false, 0},
  };
  for (auto c : cases) {
    // No case expects 999, so a call that left dotPos unset would be noticed.
    Word dotPos = 999;
    EXPECT_EQ(HasExtension(c.name, dotPos), c.has) << c.name;
    EXPECT_EQ(dotPos, c.dotPos) << c.name;
  }
}

TEST(Extensions, OnlyTheFirst64CharactersAfterTheDotAreLookedAt) {
  // With 64 x's the backslash is the 65th character after the dot and goes unseen, so the dot
  // counts as an extension. With 63 the slash is the 64th and is found.
  std::string name = "A." + std::string(64, 'x') + "\\B";
  Word dotPos;
  EXPECT_TRUE(HasExtension(name, dotPos));
  name = "A." + std::string(63, 'x') + "/B";
  EXPECT_FALSE(HasExtension(name, dotPos));
}

TEST(Extensions, DefaultAndForce) {
  // A trailing dot counts as an extension, though an empty one: the default leaves "MENU." alone,
  // while forcing gives "MENU.BAK".
  struct Case { const char* name; const char* ext; const char* dflt; const char* force; } cases[] = {
      {"MENU", "LIB", "MENU.LIB", "MENU.LIB"},
      {"MENU.TXT", "LIB", "MENU.TXT", "MENU.LIB"},
      {"MENU.TXT", "BAK", "MENU.TXT", "MENU.BAK"},
      {"MENU.", "BAK", "MENU.", "MENU.BAK"},
      {"C:\\A.B\\MENU", "BAK", "C:\\A.B\\MENU.BAK", "C:\\A.B\\MENU.BAK"},
      {"..\\MENUS", "LIB", "..\\MENUS.LIB", "..\\MENUS.LIB"},
      {"./menus", "LIB", "./menus.LIB", "./menus.LIB"},
      {"../work/menus", "LIB", "../work/menus.LIB", "../work/menus.LIB"},
      {"old.d/menus.lib", "$$$", "old.d/menus.lib", "old.d/menus.$$$"},
      {"", "LIB", ".LIB", ".LIB"},
  };
  for (auto c : cases) {
    EXPECT_EQ(DefaultExtension(c.name, c.ext), c.dflt) << c.name;
    EXPECT_EQ(ForceExtension(c.name, c.ext), c.force) << c.name;
  }
}

TEST(Extensions, ResultStaysWithin255Characters) {
  std::string name(254, 'n');
  // 254 characters and the dot already make 255, so nothing of LIB fits.
  EXPECT_EQ(DefaultExtension(name, "LIB"), name + ".");
  EXPECT_EQ(ForceExtension(name + ".X", "LIB").size(), 255u);
}

class HeapStrings : public ::testing::Test {
 protected:
  // Restarting also sets the heap's counters back to zero, which the tests rely on when they
  // compare HeapBadFrees with 0.
  void SetUp() override { InitHeap(1000); }
};

TEST_F(HeapStrings, BlockIsExactlyLengthPlusOne) {
  // The explicit length of 3 keeps the leading zero byte, which would otherwise end the literal at
  // once.
  for (std::string s : {std::string(), std::string("x"), std::string("\x00\xFFz", 3),
                        std::string(255, 'q')}) {
    LongInt before = HeapBytesInUse();
    Byte* p = StringToHeap(s);
    ASSERT_NE(p, nullptr);
    // The extra byte holds the length in front of the text, so 255 characters take 256 bytes and
    // an empty string still takes one.
    EXPECT_EQ(HeapBytesInUse() - before, LongInt(s.size() + 1));
    EXPECT_EQ(p[0], s.size());
    EXPECT_EQ(StringFromHeap(p), s);
    DisposeString(p);
    EXPECT_EQ(HeapBytesInUse(), before);
  }
  // A free with the wrong size still returns the whole block, so the byte figures alone would not
  // show it; this count does.
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(HeapStrings, NilWhenTheLargestBlockIsTooSmall) {
  // "abcdef" needs 7 bytes and fails; "abcde" needs exactly 6 and uses up the budget, so even the
  // empty string, at one byte, is refused next.
  InitHeap(6);
  EXPECT_EQ(StringToHeap("abcdef"), nullptr);
  Byte* p = StringToHeap("abcde");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MemAvail(), 0);
  EXPECT_EQ(StringToHeap(""), nullptr);
  DisposeString(p);
  EXPECT_EQ(MemAvail(), 6);
}

TEST_F(HeapStrings, FailedAllocationGivesNil) {
  // Makes the very next allocation fail although the budget has plenty of room.
  HeapFailAfter(1);
  EXPECT_EQ(StringToHeap("abc"), nullptr);
  EXPECT_EQ(HeapBytesInUse(), 0);
}

TEST_F(HeapStrings, NilIsTheEmptyString) {
  // Since nil reads as empty, a string that could not be stored looks the same here as an empty
  // one.
  EXPECT_EQ(StringFromHeap(nullptr), "");
  EXPECT_EQ(HeapStringLength(nullptr), 0);
  DisposeString(nullptr);  // nothing to free
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST(EscapeForMessage, EachKindOfByte) {
  // Some literals are split, as in "\x9b" "2J", because a hex escape would otherwise swallow the
  // following 2 as another digit. The inputs are std::string so that one can hold a zero byte.
  struct Case { std::string in, want; } cases[] = {
      {"MENUS.LIB", "MENUS.LIB"},
      {"", ""},
      {"a\x1b]0;PWNED\x07z", "a\\x1b]0;PWNED\\x07z"},
      {"two\nlines\r\tend", "two\\nlines\\r\\tend"},
      {"C:\\MENUS\\A.LIB", "C:\\\\MENUS\\\\A.LIB"},
      {"\\x1b", "\\\\x1b"},  // already looks escaped: told apart
      {std::string("nul\0in", 6), "nul\\x00in"},
      {"del\x7f", "del\\x7f"},
      {"\x01\x1f", "\\x01\\x1f"},
      {"caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90 \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90 \xf0\x9f\x99\x82"},
      {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},            // C1 control U+009B
      {"\xc2\x85next", "\\xc2\\x85next"},                 // NEL
      {"\xc2\xa0", "\xc2\xa0"},                             // U+00A0 is printable
      {"a\xe2\x80\xa8" "b", "a\\xe2\\x80\\xa8b"},           // line separator
      {"\xe2\x80\xaetxt.exe", "\\xe2\\x80\\xaetxt.exe"},    // right-to-left override
      {"cp437 \x82\xe9", "cp437 \\x82\\xe9"},               // not UTF-8
      {"\xc3", "\\xc3"},                                    // cut short
      {"\xc3(", "\\xc3("},
      {"\xe2\x82", "\\xe2\\x82"},
      {"\xc0\xaf", "\\xc0\\xaf"},                           // overlong '/'
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},                  // overlong, 3 bytes
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                  // surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},         // past U+10FFFF
      {"\xf8\x88\x80\x80\x80", "\\xf8\\x88\\x80\\x80\\x80"},
      {"\xff\xfe", "\\xff\\xfe"},
  };
  // The label is the expected text, as the input may hold raw control bytes.
  for (const Case& c : cases) EXPECT_EQ(EscapeForMessage(c.in), c.want) << c.want;
}

// Reads the escapes back: every message text stands for one original.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // at() throws if a backslash ends the text, where plain indexing would carry on with no letter
    // to decode.
    const char e = s.at(++i);
    if (e == '\\') out += '\\';
    else if (e == 'n') out += '\n';
    else if (e == 't') out += '\t';
    else if (e == 'r') out += '\r';
    else if (e == 'x') {
      // Here i stands on the x. For \x1b at the start that is index 1, the digits are 2 and 3, and
      // i ends on 3 for the loop to step past.
      out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      ADD_FAILURE() << "unknown escape \\" << e;
    }
  }
  return out;
}

TEST(EscapeForMessage, AnyBytesGiveOneSafeLineThatReadsBack) {
  // A fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so higher ones are taken.
    return Byte(seed >> 16);
  };
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    const int len = next() % 24;
    // Draws below 64 stay as they are, 64..127 become 0x80..0xBF, 128..191 become 0xC0..0xFF, and
    // the rest stay. So 65 gives the continuation byte 0x81 and 130 the lead byte 0xC2.
    for (int k = 0; k < len; ++k) {
      // Mostly bytes that start or continue UTF-8, so that valid and broken
      // sequences both turn up.
      const Byte r = next();
      in += char(r < 64 ? r : r < 128 ? 0x80 | (r & 0x3F) : r < 192 ? 0xC0 | (r & 0x3F) : r);
    }
    const std::string out = EscapeForMessage(in);
    // Read as unsigned, since bytes from 0x80 up would be negative in a signed char and fail the
    // comparison.
    for (unsigned char c : out) ASSERT_TRUE(c >= 0x20 && c != 0x7F) << "raw byte " << int(c);
    ASSERT_EQ(Unescape(out), in);
    // Both bytes of this control character pass the bytewise check above, so the pair is looked
    // for separately.
    ASSERT_EQ(out.find("\xc2\x9b"), std::string::npos);
  }
}

}  // namespace
}  // namespace tdms
