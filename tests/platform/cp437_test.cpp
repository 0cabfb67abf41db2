#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace tdms {
namespace {

TEST(Cp437Text, Utf8ToCodePageAndBack) {
  struct Case {
    const char* utf8;
    bool ok;
    const char* cp437;
  };
  const Case cases[] = {
      {"MENU.LIB", true, "MENU.LIB"},
      {"Çé╔═", true, "\x80\x82\xC9\xCD"},
      {"", true, ""},
      {"a\xC3", false, ""},          // cut short inside a character
      {"\xC3\x28", false, ""},       // continuation byte missing
      {"\x80", false, ""},           // stray continuation byte
      {"€", false, ""},              // no such glyph in the code page
      {"\xF0\x9F\x98\x80", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string out = "junk";
    EXPECT_EQ(Utf8ToCp437(c.utf8, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.cp437);
      EXPECT_EQ(Cp437ToUtf8(out), c.utf8);
    }
  }
}

// The glyphs of the IBM PC's character set, 16 codes a row, with the control
// codes as the ROM font draws them and 00h as a blank.
TEST(Cp437Text, EveryCodeShowsThePcGlyph) {
  const char32_t* const rows[16] = {
      U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼", U" !\"#$%&'()*+,-./", U"0123456789:;<=>?",
      U"@ABCDEFGHIJKLMNO", U"PQRSTUVWXYZ[\\]^_", U"`abcdefghijklmno", U"pqrstuvwxyz{|}~⌂",
      U"ÇüéâäàåçêëèïîìÄÅ", U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", U"áíóúñÑªº¿⌐¬½¼¡«»", U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
      U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧", U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", U"αßΓπΣσµτΦΘΩδ∞φε∩", U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
  };
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const std::u32string row = rows[c >> 4];
    ASSERT_EQ(row.size(), 16u);
    EXPECT_EQ(Cp437ToUnicode(Byte(c)), row[std::size_t(c & 15)]);
    std::string utf8;
    AppendUtf8(row[std::size_t(c & 15)], utf8);
    EXPECT_EQ(Cp437ToUtf8(std::string(1, char(c))), utf8);
  }
}

TEST(Cp437Text, ForAMessageControlsAreEscapedAndTheRestShowsItsGlyph) {
  struct Case { std::string cp437, want; } cases[] = {
      {"MENUS.LIB", "MENUS.LIB"},
      {"\x1b]0;PWNED\x07", "\\x1b]0;PWNED\\x07"},
      {"A\nB\r\t", "A\\nB\\r\\t"},
      {"C:\\MENU", "C:\\\\MENU"},
      {"\x82t\x82", "\xc3\xa9t\xc3\xa9"},            // été
      {"\x9b\xc9\xcd\xbb", "\xc2\xa2\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},  // ¢ and a frame, not a CSI
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7f", "\\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ForMessage(c.cp437), c.want) << c.want;
  for (int b = 0; b < 256; ++b) {
    const std::string m = Cp437ForMessage(std::string(1, char(b)));
    for (unsigned char ch : m) EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << "code " << b;
    EXPECT_EQ(m.find("\xc2\x9b"), std::string::npos) << "code " << b;
  }
}

}  // namespace
}  // namespace tdms
