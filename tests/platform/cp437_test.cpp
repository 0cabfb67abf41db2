#include "platform/cp437.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tdms
