/*
 * Turns argv into a list of OptionWord records, with bad options reported as kinds in the list so
 * that the scan goes on. ReadOptions splits each word and has Classify look up its name, then
 * settles the value. ParseWholeNumber stands apart and turns text into a range-checked number.
 */
#include "util/options.h"

#include <cstring>

namespace tdms {
namespace {

int Find(std::span<const OptionDef> table, const std::string& name) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (name == table[i].name) return int(i);
  return -1;
}

// The word's kind by its name alone: help, version, a table option or
// unknown.
OptionWord Classify(std::span<const OptionDef> table, const std::string& name) {
  OptionWord w;
  w.name = name;
  w.option = Find(table, name);
  // Help and version are tested first, so they win over a table entry of the same name.
  w.kind = name == "--help" || name == "-h"         ? OptionWord::Help
           : name == "--version" || name == "-V"    ? OptionWord::Version
           : w.option >= 0                          ? OptionWord::Option
                                                    : OptionWord::Unknown;
  return w;
}

}  // namespace

std::vector<OptionWord> ReadOptions(int argc, const char* const* argv,
                                    std::span<const OptionDef> table, bool lenientFlags) {
  std::vector<OptionWord> out;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // A lone "-" is a plain word too.
    if (optionsEnd || word.size() < 2 || word[0] != '-') {
      OptionWord w;
      w.word = w.value = word;
      out.push_back(w);
      continue;
    }
    // Only "--" words split at "=": "--size=5" gives name "--size", while "-s=5" is looked up
    // whole.
    const std::size_t eq = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    const bool attached = eq != std::string::npos;
    OptionWord w = Classify(table, attached ? word.substr(0, eq) : word);
    w.word = word;
    const bool takesValue = w.kind == OptionWord::Option && table[std::size_t(w.option)].takesValue;
    if (w.name == "--" && (!attached || lenientFlags)) {
      optionsEnd = true;
      continue;
    }
    if (attached && !takesValue && !lenientFlags) {
      w.kind = OptionWord::Unknown;
      w.option = -1;
      w.name = word;
    }
    // The following word is taken even if it starts with "-"; "--out=" gives an empty value, not
    // MissingValue.
    if (takesValue) {
      if (attached)
        w.value = word.substr(eq + 1);
      else if (i + 1 < argc)
        w.value = argv[++i];
      else
        w.kind = OptionWord::MissingValue;
    }
    out.push_back(w);
  }
  return out;
}

}  // namespace tdms

namespace tdms {

bool ParseWholeNumber(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  std::size_t i = s[0] == '-' ? 1 : 0;
  // At most 11 digits, leading zeros included, so stoll cannot overflow. On failure out stays
  // untouched.
  if (i == s.size() || s.size() - i > 11) return false;
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  long long v = std::stoll(s);
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace tdms
