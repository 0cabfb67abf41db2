// The number grammar of the numeric field: sign, decimal or $hex, limits.
#include <gtest/gtest.h>

#include <string>

#include "editor/prompts.h"

namespace tdms {
namespace {

// Runs ParseLongInt over a table of texts, each with its expected verdict and, for a valid text,
// the number it stands for; value is not looked at in the refused rows.
struct ParseCase {
  const char* text;
  bool valid;
  LongInt value;
};

TEST(ParseLongInt, ReadsDecimalAndHexWithinTheirLimits) {
  // Decimals keep to the signed range, so 2147483648 is valid with a minus alone. Hex may fill all
  // 32 bits and wraps to negative: $FFFFFFFF is -1. Leading zeros do not count towards overflow.
  const ParseCase cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"+42", true, 42},
      {"-42", true, -42},
      {"   42", true, 42},
      {"0000000000012", true, 12},
      {"2147483647", true, 2147483647},
      {"-2147483647", true, -2147483647},
      {"2147483648", false, 0},
      {"-2147483648", true, LongInt(-2147483647 - 1)},
      {"-002147483648", true, LongInt(-2147483647 - 1)},
      {"-2147483649", false, 0},
      {"+2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$1F", true, -31},
      {"$7FFFFFFF", true, 2147483647},
      {"$80000000", true, LongInt(-2147483647 - 1)},
      {"$FFFFFFFF", true, -1},
      {"$000000000FF", true, 255},
      {"$100000000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"- 5", false, 0},
      {"$1G", false, 0},
      {"1F", false, 0},
      {"$-1", false, 0},
      {"--1", false, 0},
  };
  for (const ParseCase& c : cases) {
    // No row expects 12345, so a parser that reports success without storing a value is caught.
    LongInt v = 12345;
    bool ok = ParseLongInt(c.text, v);
    EXPECT_EQ(ok, c.valid) << '"' << c.text << '"';
    if (ok && c.valid) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

}  // namespace
}  // namespace tdms
