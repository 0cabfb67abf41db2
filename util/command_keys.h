// Command key tables: compact byte tables that bind single keys or key
// sequences to one-byte command codes.
//
// Layout, entries one after another from index 0:
//   L (= number of key bytes + 1), the L - 1 key bytes, the command byte.
// A length byte of 0 ends the table, and every byte after it is 0. A key word
// with a character contributes that one byte; an extended key (character 0)
// contributes 0 and its scan code. Command 0 means none (a deleted entry has
// key bytes FFh and command 0); command 1 is what ReadCommand gives for a
// plain character no entry claims. No entry's keys are a proper prefix of
// another's.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "util/types.h"

namespace tdms {

enum MatchResult : Byte { NoMatch = 0, PartialMatch = 1, FullMatch = 2 };

// The key bytes of one key word into out; answers how many (1 or 2).
constexpr int KeyBytesOf(Word key, Byte* out) {
  if (Byte(key & 0xFF) != 0) {
    out[0] = Byte(key & 0xFF);
    return 1;
  }
  out[0] = 0;
  out[1] = Byte(key >> 8);
  return 2;
}

// One binding of a default table: a key or a two-key sequence, as key
// words, and its command.
struct KeyBinding {
  Word first = 0;
  Word second = 0;
  bool pair = false;
  Byte command = 0;
  constexpr KeyBinding(Word key, Byte cmd) : first(key), command(cmd) {}
  constexpr KeyBinding(Word key1, Word key2, Byte cmd)
      : first(key1), second(key2), pair(true), command(cmd) {}
};

// Never defined: calling it stops a constant evaluation, so a default table
// that does not fit its size fails to compile.
void KeyTableTooSmall();

// A table of Size bytes holding the bindings in order, then zeros (the
// terminator and the free room). Built at compile time.
template <std::size_t Size, std::size_t N>
consteval std::array<Byte, Size> BuildKeyTable(const KeyBinding (&bindings)[N]) {
  std::array<Byte, Size> table{};
  std::size_t at = 0;
  for (const KeyBinding& b : bindings) {
    Byte bytes[4] = {};
    int n = KeyBytesOf(b.first, bytes);
    if (b.pair) n += KeyBytesOf(b.second, bytes + n);
    // Length, keys and command, and the terminator still after them.
    if (at + std::size_t(n) + 2 >= Size) KeyTableTooSmall();
    table[at++] = Byte(n + 1);
    for (int i = 0; i < n; ++i) table[at++] = bytes[i];
    table[at++] = b.command;
  }
  return table;
}

// Waits for one key and returns its key word (scan code high, char low).
using KeyReader = Word (*)();

// When set, a character key typed after the first key byte of a sequence is
// converted by ControlOfLetter, so ^Q then D, d or ^D all give 11h 04h.
extern bool mapFollowKeys;

// Resets the module settings to their start values (mapFollowKeys true).
void InitCommandKeys();

// ASCII upper case; 41h-5Fh then become the control codes 01h-1Fh.
Byte ControlOfLetter(Byte ch);

// Matches the count (>= 1) typed key bytes against the table. The first entry
// that agrees with them decides: FullMatch with its command, or PartialMatch
// when one is a proper prefix of the other. entryIndex is the index of that
// entry (or of the last entry looked at). A table that runs off its end
// without a terminator ends there.
MatchResult MatchKeys(std::span<const Byte> table, const Byte* keys, Word count,
                      Byte& command, Word& entryIndex);

// Reads keys through reader until the typed sequence matches an entry fully
// or matches nothing. Returns the entry's command; for no match, 1 for one
// plain character (20h and up, not 7Fh) and 0 otherwise. lastKey is the key
// word of the last key read. At most 6 key bytes are gathered.
Byte ReadCommand(std::span<const Byte> table, KeyReader reader, Word& lastKey);

// Binds the keyCount (1 or 2) keys key1[, key2] to command; command 0
// deletes the binding. Refuses (false, table unchanged) a bad count, a
// sequence that is a prefix of a bound one or has one as its prefix, and a
// table without room up to lastIndex. A deleted entry of the same size is
// reused.
bool AddCommandKey(std::span<Byte> table, Word lastIndex, Byte command,
                   Byte keyCount, Word key1, Word key2);

}  // namespace tdms
