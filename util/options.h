// The command-line reader the three programs share: options and arguments
// in the order given, "--" ending the options, --help/-h and --version/-V
// known to all. Each program words its own messages from what comes back.
//
//   for (const OptionWord& w : ReadOptions(argc, argv, kOptions, false)) {
//     switch (w.kind) { ... }
//   }
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tdms {

struct OptionDef {
  const char* name;         // "--rows"
  bool takesValue = false;  // the value follows as the next word or after '='
};

struct OptionWord {
  enum Kind {
    Argument,      // a word that is no option (also "-" and all after "--")
    Option,        // entry `option` of the table, with its value if it takes one
    Help,          // --help or -h
    Version,       // --version or -V
    Unknown,       // no option of the table
    MissingValue,  // an option that takes a value, at the end of the line
  };
  Kind kind = Argument;
  int option = -1;    // index into the table for Option and MissingValue
  std::string word;   // as written
  std::string name;   // the option's name, without "=value"
  std::string value;  // the argument's text or the option's value
};

// Reads argv[1..argc-1]. A long option may carry its value after '='
// (--rows=43). With lenientFlags an option that takes no value (and --help,
// --version) accepts "=anything" and ignores it, and an unknown word is
// named without its "=value"; otherwise such a word is unknown as written.
std::vector<OptionWord> ReadOptions(int argc, const char* const* argv,
                                    std::span<const OptionDef> table, bool lenientFlags);

}  // namespace tdms

namespace tdms {

// A whole number in decimal, '-' allowed, within lo..hi; false (out left
// alone) for any other text.
bool ParseWholeNumber(const std::string& s, long long lo, long long hi, long long& out);

}  // namespace tdms
