/*
 * Checks the key table functions against a small hand-laid table: matching typed bytes, reading
 * whole sequences, and adding, rebinding and deleting entries. Tests that read keys load a shared
 * queue, reset its position and hand NextTestKey to ReadCommand, then look at the command and
 * mostly also at how many keys were taken. Tests that change bindings work on a copy of a table,
 * and many compare it whole afterwards, so a stray write shows up as well as a missing one. Key
 * mapping is a global setting, so the fixture resets it before and after each test.
 */
#include "util/command_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tdms {
namespace {

// Key words as the keyboard delivers them.
constexpr Word kCtrlB = 0x3002, kCtrlR = 0x1312, kCtrlD = 0x2004, kCtrlE = 0x1205, kCtrlQ = 0x1011;
// The high byte is the scan code, the low byte the character: the D key sends 20h with 64h, 44h
// or, with Ctrl, 04h. After ^Q all three become 04h while mapFollowKeys is set.
constexpr Word kLowerD = 0x2064, kUpperD = 0x2044, kLowerE = 0x1265, kLowerX = 0x2D78;
constexpr Word kEnter = 0x1C0D, kDel = 0x0E7F, kSpace = 0x3920, kCedilla = 0x0080;
constexpr Word kUp = 0x4800, kF5 = 0x3F00, kMouseLeft = 0xEF00;

// A small table in the stored layout; 32 bytes, last index 31.
using Table = std::array<Byte, 32>;
// Entries fill indexes 0 to 21, and std::array zeroes what follows the terminator. An appended
// entry overwrites the terminator at 22, and those zeros then end the longer table.
const Table kTable = {
    2, 0x05, 2,           //  0: ^E        -> 2
    3, 0x00, 0x48, 3,     //  3: Up        -> 3
    3, 0x11, 0x04, 7,     //  7: ^Q ^D     -> 7
    3, 0x11, 0x12, 11,    // 11: ^Q ^R     -> 11
    2, 0x0D, 9,           // 15: Enter     -> 9
    3, 0x00, 0x00, 20,    // 18: key 0000h -> 20
    0,                    // 22: end
};

// Keys fed to ReadCommand.
std::vector<Word> pending;
// KeyReader is a plain function pointer and carries no state, so the queue and this position live
// outside the tests. Both must be set before ReadCommand is called.
std::size_t consumed;
// Past the end it gives FFFFh without advancing consumed, so the count alone cannot show such a
// read. An extra Enter in the queue makes one key too many visible.
Word NextTestKey() { return consumed < pending.size() ? pending[consumed++] : 0xFFFF; }

struct ReadCase {
  const char* what;
  std::vector<Word> keys;
  bool mapFollow;
  Byte command;
  std::size_t consumed;
};

class CommandKeys : public ::testing::Test {
 protected:
  void SetUp() override { InitCommandKeys(); }
  void TearDown() override { InitCommandKeys(); }
};

TEST_F(CommandKeys, ReadCommand) {
  // With mapping, ^Q d gives 11h, a partial match at entry 7, then 11h 04h, a full match with
  // command 7. Without it the second byte stays 64h, nothing matches, and two bytes are typed, so
  // the result is 0 and not 1. Extended keys also give 0 when unbound, since they already count as
  // two bytes.
  const ReadCase cases[] = {
      {"single control key", {kCtrlE}, true, 2, 1},
      {"extended key", {kUp}, true, 3, 1},
      {"key word 0000h is 00 00", {0x0000}, true, 20, 1},
      {"^Q ^D", {kCtrlQ, kCtrlD}, false, 7, 2},
      {"^Q d mapped", {kCtrlQ, kLowerD}, true, 7, 2},
      {"^Q D mapped", {kCtrlQ, kUpperD}, true, 7, 2},
      {"^Q d unmapped", {kCtrlQ, kLowerD}, false, 0, 2},
      {"^Q D unmapped", {kCtrlQ, kUpperD}, false, 0, 2},
      {"^Q then unbound key", {kCtrlQ, kLowerX}, true, 0, 2},
      {"^Q then extended key", {kCtrlQ, kUp}, true, 0, 2},
      {"first key is never mapped", {kLowerE}, true, 1, 1},
      {"unbound control key", {kCtrlB}, true, 0, 1},
      {"unbound extended key", {kF5}, true, 0, 1},
      {"mouse button", {kMouseLeft}, true, 0, 1},
      {"7Fh is no character", {kDel}, true, 0, 1},
      {"blank is a character", {kSpace}, true, 1, 1},
      {"code page character", {kCedilla}, true, 1, 1},
      {"bound character", {kEnter}, true, 9, 1},
  };
  for (const auto& c : cases) {
    pending = c.keys;
    pending.push_back(kEnter);  // must stay unread
    consumed = 0;
    mapFollowKeys = c.mapFollow;
    Word last = 0;
    EXPECT_EQ(ReadCommand(kTable, NextTestKey, last), c.command) << c.what;
    EXPECT_EQ(consumed, c.consumed) << c.what;
    EXPECT_EQ(last, c.keys[c.consumed - 1]) << c.what;
  }
}

// 7Fh is no plain character, but a binding for it is honoured like any other.
TEST_F(CommandKeys, BoundDelReturnsItsCommand) {
  Table t = kTable;
  // The entry 2, 7Fh, 33 goes to indexes 22 to 24. Without it the same key gives 0, as the table
  // of cases above shows.
  ASSERT_TRUE(AddCommandKey(t, 31, 33, 1, kDel, 0));
  EXPECT_EQ(t[22], 2);
  EXPECT_EQ(t[23], 0x7F);
  pending = {kDel, kEnter};
  consumed = 0;
  Word last = 0;
  EXPECT_EQ(ReadCommand(t, NextTestKey, last), 33);
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(last, kDel);
}

TEST_F(CommandKeys, ReadCommandStopsWhenASequenceOutgrowsItsBuffer) {
  // A damaged table whose only entry is eight zero key bytes long: every
  // key word 0000h keeps the match partial.
  std::array<Byte, 12> t = {9, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0};
  // Ten words are queued but three fill the buffer: the count goes 2, 4, 6, and a partial match at
  // 6 is not continued. A fourth read would raise consumed.
  pending.assign(10, 0x0000);
  consumed = 0;
  Word last;
  EXPECT_EQ(ReadCommand(t, NextTestKey, last), 0);
  EXPECT_EQ(consumed, 3u);  // six key bytes
}

// Sequences of five and six key bytes fill the buffer but not beyond it, so
// a patched table may bind them; one byte more is no match.
TEST_F(CommandKeys, ReadCommandTakesSequencesUpToSixKeyBytes) {
  const std::array<Byte, 20> t = {
      7, 0x11, 0x0B, 0x11, 0x0B, 0x11, 0x0B, 30,  // six one-byte keys -> 30
      6, 0x11, 0x00, 0x48, 0x00, 0x50, 31,        // ^Q Up Down -> 31
      0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<Word> keys;
    Byte command;
  } cases[] = {
      {"six one-byte keys", {kCtrlQ, 0x250B, kCtrlQ, 0x250B, kCtrlQ, 0x250B}, 30},
      {"two extended keys after ^Q", {kCtrlQ, kUp, 0x5000}, 31},
      {"an extended key that does not fit", {kCtrlQ, 0x250B, kCtrlQ, 0x250B, kCtrlQ, kUp}, 0},
  };
  for (const auto& c : cases) {
    pending = c.keys;
    pending.push_back(kEnter);  // must stay unread
    consumed = 0;
    Word last = 0;
    EXPECT_EQ(ReadCommand(t, NextTestKey, last), c.command) << c.what;
    EXPECT_EQ(consumed, c.keys.size()) << c.what;
    // The last key is stored before the room check, so the Up that does not fit (five bytes held,
    // two more needed, six allowed) is still reported and counted as consumed.
    EXPECT_EQ(last, c.keys.back()) << c.what;
  }
}

TEST_F(CommandKeys, MatchKeys) {
  struct Case {
    std::vector<Byte> keys;
    MatchResult result;
    Byte command;
    // The first agreeing entry decides, so 11h alone reports entry 7 although entry 11 starts with
    // it too. For 00h 00h, entry 3 (00h 48h) fails on its second byte and the search goes on to
    // 18.
    Word entry;
  } cases[] = {
      {{0x05}, FullMatch, 2, 0},
      {{0x11, 0x12}, FullMatch, 11, 11},
      {{0x11}, PartialMatch, 0, 7},        // typed bytes are a prefix
      {{0x05, 0x01}, PartialMatch, 0, 0},  // the entry is a prefix
      {{0x00}, PartialMatch, 0, 3},
      {{0x00, 0x00}, FullMatch, 20, 18},
      {{0x11, 0x05}, NoMatch, 0, 18},
      {{0x06}, NoMatch, 0, 18},
  };
  for (const auto& c : cases) {
    Byte command = 99;
    Word entry = 999;
    EXPECT_EQ(MatchKeys(kTable, c.keys.data(), Word(c.keys.size()), command, entry), c.result)
        << int(c.keys[0]) << " " << c.keys.size();
    EXPECT_EQ(command, c.command);
    if (c.result != NoMatch) {
      EXPECT_EQ(entry, c.entry);
    }
  }
}

TEST_F(CommandKeys, DamagedTableEndsAtItsLastByte) {
  // No terminator and a last entry running past the end.
  const std::array<Byte, 7> t = {2, 0x05, 2, 4, 0x06, 0x07, 0x08};
  // These equal the three key bytes that are present, so only the command byte, due at index 7 of
  // a 7-byte table, is lacking.
  Byte keys[] = {0x06, 0x07, 0x08};
  Byte command;
  Word entry;
  EXPECT_EQ(MatchKeys(t, keys, 3, command, entry), NoMatch);
  std::array<Byte, 7> w = t;
  EXPECT_FALSE(AddCommandKey(w, 6, 9, 1, 0x0909, 0));
  EXPECT_EQ(w, t);
}

TEST_F(CommandKeys, ControlOfLetter) {
  struct Case { int in, out; } cases[] = {
      {'a', 0x01}, {'A', 0x01}, {'z', 0x1A}, {'Z', 0x1A}, {'@', 0x40}, {'[', 0x1B},
      {'_', 0x1F}, {'`', 0x60}, {'{', 0x7B}, {'1', '1'}, {0x04, 0x04}, {0x84, 0x84}};
  for (auto c : cases) EXPECT_EQ(ControlOfLetter(Byte(c.in)), c.out) << c.in;
}

TEST_F(CommandKeys, AddRefusesPrefixClashes) {
  struct Case {
    const char* what;
    Byte count;
    Word key1, key2;
  } cases[] = {
      {"^Q alone while ^Q ^D is bound", 1, kCtrlQ, 0},
      {"^E ^D while ^E alone is bound", 2, kCtrlE, kCtrlD},
      {"Up ^D while Up alone is bound", 2, kUp, kCtrlD},
  };
  // MatchKeys reports a partial match in all three cases, and AddCommandKey returns before it
  // writes. Were ^E ^D accepted, ReadCommand would still stop at the full match on ^E and not
  // reach it.
  for (const auto& c : cases) {
    Table t = kTable;
    EXPECT_FALSE(AddCommandKey(t, 31, 5, c.count, c.key1, c.key2)) << c.what;
    EXPECT_EQ(t, kTable) << c.what;
  }
}

TEST_F(CommandKeys, AddRefusesBadKeyCounts) {
  for (Byte count : {0, 3, 255}) {
    Table t = kTable;
    EXPECT_FALSE(AddCommandKey(t, 31, 5, count, kCtrlB, kCtrlB)) << int(count);
    EXPECT_EQ(t, kTable);
  }
}

TEST_F(CommandKeys, AddAppendsTheKeyBytesUnconverted) {
  struct Case {
    Byte count;
    Word key1, key2;
    std::vector<Byte> entry;
  } cases[] = {
      {1, kCtrlB, 0, {2, 0x02, 5}},
      {1, kF5, 0, {3, 0x00, 0x3F, 5}},
      {2, kCtrlQ, kLowerX, {3, 0x11, 0x78, 5}},
      {2, kF5, kUp, {5, 0x00, 0x3F, 0x00, 0x48, 5}},
  };
  for (const auto& c : cases) {
    Table t = kTable;
    ASSERT_TRUE(AddCommandKey(t, 31, 5, c.count, c.key1, c.key2));
    Table want = kTable;
    std::copy(c.entry.begin(), c.entry.end(), want.begin() + 22);
    EXPECT_EQ(t, want);
    Byte command;
    Word entry;
    EXPECT_EQ(MatchKeys(t, c.entry.data() + 1, Word(c.entry.size() - 2), command, entry),
              FullMatch);
    EXPECT_EQ(command, 5);
  }
}

TEST_F(CommandKeys, RebindingChangesOnlyTheCommand) {
  Table t = kTable;
  ASSERT_TRUE(AddCommandKey(t, 31, 42, 2, kCtrlQ, kCtrlR));
  Table want = kTable;
  want[14] = 42;
  EXPECT_EQ(t, want);
}

TEST_F(CommandKeys, DeletedEntryIsReusedBySameSizeOnly) {
  Table t = kTable;
  ASSERT_TRUE(AddCommandKey(t, 31, 0, 2, kCtrlQ, kCtrlD));
  Table deleted = kTable;
  // The length byte at 7 stays 3, so a walk through the table still steps on to entry 11.
  deleted[8] = deleted[9] = 0xFF;
  deleted[10] = 0;
  EXPECT_EQ(t, deleted);

  // One key byte: does not fit the 2-byte hole, goes to the end.
  Table t1 = t;
  ASSERT_TRUE(AddCommandKey(t1, 31, 6, 1, kCtrlB, 0));
  EXPECT_EQ(t1[7], 3);
  EXPECT_EQ(t1[22], 2);
  EXPECT_EQ(t1[23], 0x02);

  // Two key bytes: takes the deleted entry's place; the end stays.
  Table t2 = t;
  ASSERT_TRUE(AddCommandKey(t2, 31, 6, 1, kF5, 0));
  Table want = kTable;
  want[8] = 0x00;
  want[9] = 0x3F;
  want[10] = 6;
  EXPECT_EQ(t2, want);
}

TEST_F(CommandKeys, DeletedBindingNoLongerMatchesAndNeverReadsAsFree) {
  Table t = kTable;
  ASSERT_TRUE(AddCommandKey(t, 31, 0, 1, kCtrlE, 0));
  pending = {kCtrlE};
  consumed = 0;
  Word last;
  EXPECT_EQ(ReadCommand(t, NextTestKey, last), 0);
}

// The entry itself takes n + 2 bytes and one more must remain for the terminator: with one key
// byte it fills 22 to 24 and index 25 stays 0, so a last index of 24 is refused.
TEST_F(CommandKeys, FullTableRefusesAtTheBoundary) {
  // Terminator at 22. An entry of n key bytes needs lastIndex - 22 >= n + 2.
  struct Case { Byte count; Word key1, key2; Word lastIndex; bool ok; } cases[] = {
      {1, kCtrlB, 0, 25, true},  {1, kCtrlB, 0, 24, false},
      {1, kF5, 0, 26, true},     {1, kF5, 0, 25, false},
      {2, kF5, kUp, 28, true},   {2, kF5, kUp, 27, false},
  };
  for (const auto& c : cases) {
    Table t = kTable;
    EXPECT_EQ(AddCommandKey(t, c.lastIndex, 5, c.count, c.key1, c.key2), c.ok)
        << int(c.count) << " " << c.lastIndex;
    if (!c.ok) {
      EXPECT_EQ(t, kTable);
    }
    for (std::size_t i = c.lastIndex + 1; i < t.size(); ++i) EXPECT_EQ(t[i], 0) << i;
  }
}

}  // namespace
}  // namespace tdms
