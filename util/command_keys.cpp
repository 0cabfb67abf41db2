#include "util/command_keys.h"

namespace tdms {

bool mapFollowKeys = true;

namespace {

constexpr int kTypedMax = 6;  // bytes ReadCommand gathers for one sequence

// Appends the key bytes of one key word; returns the new count.
int PutKeyBytes(Byte* out, int n, Word key) { return n + KeyBytesOf(key, out + n); }

}  // namespace

void InitCommandKeys() { mapFollowKeys = true; }

Byte ControlOfLetter(Byte ch) {
  if (ch >= 'a' && ch <= 'z') ch = Byte(ch - 0x20);
  if (ch >= 0x41 && ch <= 0x5F) return Byte(ch - 0x40);
  return ch;
}

MatchResult MatchKeys(std::span<const Byte> table, const Byte* keys, Word count,
                      Byte& command, Word& entryIndex) {
  command = 0;
  entryIndex = 0;
  std::size_t i = 0;
  while (i < table.size()) {
    Byte len = table[i];
    // An entry needs its command byte inside the table; one that runs off
    // the end (a damaged table) ends it like a terminator.
    if (len == 0 || i + len >= table.size()) return NoMatch;
    entryIndex = Word(i);
    std::size_t n = count < len - 1 ? count : std::size_t(len - 1);
    std::size_t k = 0;
    while (k < n && keys[k] == table[i + 1 + k]) ++k;
    if (k == n) {
      if (std::size_t(len - 1) == count) {
        command = table[i + len];
        return FullMatch;
      }
      return PartialMatch;
    }
    i += std::size_t(len) + 1;
  }
  return NoMatch;
}

Byte ReadCommand(std::span<const Byte> table, KeyReader reader, Word& lastKey) {
  Byte typed[kTypedMax];
  int n = 0;
  lastKey = 0;
  if (reader == nullptr) return 0;
  for (;;) {
    Word key = reader();
    lastKey = key;
    // An extended key needs two bytes; one that no longer fits the buffer
    // ends the sequence as no match.
    if ((key & 0xFF) == 0 && n + 2 > kTypedMax) return 0;
    Byte b;
    if ((key & 0xFF) == 0) {
      typed[n++] = 0;
      b = Byte(key >> 8);
    } else {
      b = Byte(key & 0xFF);
      if (n >= 1 && mapFollowKeys) b = ControlOfLetter(b);
    }
    typed[n++] = b;
    Byte command;
    Word entry;
    MatchResult r = MatchKeys(table, typed, Word(n), command, entry);
    if (r == FullMatch) return command;
    // A partial match with the buffer full (a table whose entries break the
    // prefix rule) counts as no match.
    if (r == PartialMatch && n < kTypedMax) continue;
    return (n == 1 && b >= 0x20 && b != 0x7F) ? 1 : 0;
  }
}

bool AddCommandKey(std::span<Byte> table, Word lastIndex, Byte command,
                   Byte keyCount, Word key1, Word key2) {
  if (keyCount != 1 && keyCount != 2) return false;
  Byte keys[4];
  int n = PutKeyBytes(keys, 0, key1);
  if (keyCount == 2) n = PutKeyBytes(keys, n, key2);

  Byte found;
  Word entry;
  switch (MatchKeys(table, keys, Word(n), found, entry)) {
    case FullMatch: {
      Byte len = table[entry];
      if (command == 0)
        for (int k = 1; k < len; ++k) table[entry + k] = 0xFF;
      table[entry + len] = command;
      return true;
    }
    case PartialMatch:
      return false;
    case NoMatch:
      break;
  }

  // Never write past the table itself, whatever lastIndex claims.
  std::size_t last = lastIndex;
  if (table.empty()) return false;
  if (last > table.size() - 1) last = table.size() - 1;

  std::size_t p = 0;
  while (p <= last && table[p] != 0) {
    Byte len = table[p];
    if (p + len > last) return false;  // damaged: entry runs off the end
    if (table[p + len] == 0 && len == n + 1) break;  // deleted, same size
    p += std::size_t(len) + 1;
  }
  if (p > last || last - p < std::size_t(n + 2)) return false;
  table[p] = Byte(n + 1);
  for (int k = 0; k < n; ++k) table[p + 1 + k] = keys[k];
  table[p + 1 + n] = command;
  return true;
}

}  // namespace tdms
