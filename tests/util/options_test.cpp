// The shared command-line reader: every form of word a program meets, in
// the strict reading (menumaker, menulib) and the lenient one (menurun).
#include "util/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tdms {
namespace {

// Leaving out the second field makes --mono a flag, while --rows takes a value. The help and
// version words are not in this table, yet the cases expect them to be recognised.
constexpr OptionDef kTable[] = {{"--rows", true}, {"--mono"}};

// Each word read as kind:name=value, joined by blanks.
std::string Read(std::vector<const char*> words, bool lenient) {
  // The reader takes words the way main gets them, with the program name first, and that name must
  // not show up in the result. The list is a by-value copy, so a case can be read twice.
  words.insert(words.begin(), "prog");
  std::string out;
  for (const OptionWord& w : ReadOptions(int(words.size()), words.data(), kTable, lenient)) {
    // Indexed by w.kind, so the order here must follow the values of the kinds.
    static const char* const kinds[] = {"arg", "opt", "help", "version", "unknown", "missing"};
    if (!out.empty()) out += ' ';
    // An argument has an empty name, so x reads as "arg:=x". A strict unknown word keeps its own
    // '=' in the name, so --mono=1 reads as "unknown:--mono=1=".
    out += std::string(kinds[w.kind]) + ":" + w.name + "=" + w.value;
    if (w.kind == OptionWord::Option || w.kind == OptionWord::MissingValue) {
      EXPECT_EQ(std::string(kTable[w.option].name), w.name);
    }
  }
  return out;
}

TEST(OptionsTest, ReadsEveryFormInOrder) {
  struct Case {
    std::vector<const char*> words;
    const char* strict;
    const char* lenient;
  };
  // In the lenient reading --=1 loses its "=1" and acts as a plain "--", so only x is left.
  const Case cases[] = {
      {{"lib", "-", "menu"}, "arg:=lib arg:=- arg:=menu", "arg:=lib arg:=- arg:=menu"},
      {{"--rows", "43", "x"}, "opt:--rows=43 arg:=x", "opt:--rows=43 arg:=x"},
      {{"--rows=50"}, "opt:--rows=50", "opt:--rows=50"},
      {{"--rows="}, "opt:--rows=", "opt:--rows="},
      // The value is taken whatever it looks like.
      {{"--rows", "--help"}, "opt:--rows=--help", "opt:--rows=--help"},
      {{"--rows"}, "missing:--rows=", "missing:--rows="},
      {{"-h", "--help", "-V", "--version"}, "help:-h= help:--help= version:-V= version:--version=",
       "help:-h= help:--help= version:-V= version:--version="},
      {{"--", "--mono", "-h"}, "arg:=--mono arg:=-h", "arg:=--mono arg:=-h"},
      {{"--mono", "--", "--", "x"}, "opt:--mono= arg:=-- arg:=x", "opt:--mono= arg:=-- arg:=x"},
      {{"--nope", "-x"}, "unknown:--nope= unknown:-x=", "unknown:--nope= unknown:-x="},
      // A flag given a value: unknown as written, or the value ignored.
      {{"--mono=1"}, "unknown:--mono=1=", "opt:--mono="},
      {{"--help=1"}, "unknown:--help=1=", "help:--help="},
      {{"--nope=1"}, "unknown:--nope=1=", "unknown:--nope="},
      {{"--=1", "x"}, "unknown:--=1= arg:=x", "arg:=x"},
      // '=' splits only long options.
      {{"-h=1"}, "unknown:-h=1=", "unknown:-h=1="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.words, false), c.strict) << c.words[0];
    EXPECT_EQ(Read(c.words, true), c.lenient) << c.words[0];
  }
}

TEST(OptionsTest, WholeNumbersWithinBounds) {
  struct Case {
    const char* text;
    long long lo, hi;
    bool ok;
    long long value;
  };
  // Both bounds are inclusive: in 0..10, 10 passes and 11 fails. 999999999999 fails although it
  // lies below 1 << 50, so a text of twelve digits is refused whatever the upper bound.
  const Case cases[] = {
      {"0", 0, 10, true, 0},          {"10", 0, 10, true, 10},
      {"11", 0, 10, false, 0},        {"-1", 0, 10, false, 0},
      {"-2147483648", -2147483648LL, 2147483647LL, true, -2147483648LL},
      {"2147483648", -2147483648LL, 2147483647LL, false, 0},
      {"99999999999", 0, 1LL << 40, true, 99999999999LL},
      {"999999999999", 0, 1LL << 50, false, 0},
      {"", 0, 10, false, 0},          {"-", 0, 10, false, 0},
      {"1x", 0, 10, false, 0},        {" 1", 0, 10, false, 0},
      {"+1", 0, 10, false, 0},
  };
  for (const Case& c : cases) {
    // No case expects -7, so finding it afterwards proves that a refused text leaves out
    // untouched.
    long long out = -7;
    EXPECT_EQ(ParseWholeNumber(c.text, c.lo, c.hi, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : -7) << c.text;
  }
}

}  // namespace
}  // namespace tdms
