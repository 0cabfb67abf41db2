// The editor's default key table: its place behind the marker text, its
// size, and what every default key reads as.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/line_editor.h"
#include "util/command_keys.h"

namespace tdms {
namespace {

// Checks the editor's key table twice over: as bytes, against the layout of length, key bytes and
// command, and by feeding key words through ReadCommand. ScriptReader stands in for the keyboard
// and hands out gKeys from gNext on, so a test sets both before a read. The table is global and
// one test changes it, which is why the tests call InitLineEditor() before they look at it.
std::vector<Word> gKeys;
std::size_t gNext = 0;

// Running dry is recorded as a failure, and the Esc word is returned so that ReadCommand gets a
// key that is bound by itself and can finish.
Word ScriptReader() {
  if (gNext < gKeys.size()) return gKeys[gNext++];
  ADD_FAILURE() << "key script ran dry";
  return 0x011B;
}

TEST(EditKeyArray, FollowsItsMarkerInInitialisedData) {
  InitLineEditor();
  const Byte* marker = reinterpret_cast<const Byte*>(&EditKeyData);
  // The marker is a length byte of 16 and its 16 characters, so the table starts at offset 17 with
  // no padding between.
  EXPECT_EQ(marker[0], 16);
  EXPECT_EQ(std::memcmp(marker + 1, "kvedit key array", 16), 0);
  EXPECT_EQ(marker + 17, &EditKeyArray[0]);
  EXPECT_EQ(sizeof(EditKeyArray), 151u);
}

TEST(EditKeyArray, Uses118BytesAndIsZeroFromTheTerminatorOn) {
  InitLineEditor();
  // Walk the entries the way the table reader does.
  int i = 0;
  int entries = 0;
  // The length byte counts the key bytes and the command but not itself, hence the step of length
  // + 1; the smallest entry, one key byte and a command, has length 2. The defaults are 19 entries
  // of 4 bytes and 14 of 3: 76 + 42 = 118 bytes in 33 entries.
  while (i < EditKeyArraySize && EditKeyArray[i] != 0) {
    ASSERT_GE(EditKeyArray[i], 2) << "entry at " << i;
    i += EditKeyArray[i] + 1;
    ++entries;
  }
  EXPECT_EQ(i, 118);
  EXPECT_EQ(entries, 33);
  for (int j = 118; j < EditKeyArraySize; ++j)
    EXPECT_EQ(EditKeyArray[j], 0) << "index " << j;
}

TEST(EditKeyArray, DefaultBytesAreTheStoredLayout) {
  InitLineEditor();
  // Written out by hand: length, key bytes, command; then zeros to index 150.
  const Byte want[151] = {
      3, 0x00, 0x00, 4,   3, 0x00, 0x3B, 19,  3, 0x00, 0x47, 6,   3, 0x00, 0x4B, 8,
      3, 0x00, 0x4D, 9,   3, 0x00, 0x4F, 7,   3, 0x00, 0x52, 18,  3, 0x00, 0x53, 13,
      3, 0x00, 0x73, 10,  3, 0x00, 0x74, 11,  3, 0x00, 0x75, 14,  3, 0x00, 0x77, 15,
      2, 0x01, 10,        2, 0x04, 9,         2, 0x06, 11,        2, 0x07, 13,
      2, 0x08, 12,        2, 0x0D, 3,         2, 0x10, 2,         2, 0x12, 5,
      2, 0x13, 8,         2, 0x14, 17,        2, 0x18, 16,        2, 0x19, 16,
      2, 0x1B, 4,         2, 0x7F, 12,
      3, 0x11, 0x04, 7,   3, 0x11, 0x0C, 5,   3, 0x11, 0x13, 6,   3, 0x11, 0x19, 14,
      3, 0x00, 0xEF, 3,   3, 0x00, 0xEE, 4,   3, 0x00, 0xED, 19,
  };
  for (int i = 0; i < EditKeyArraySize; ++i)
    EXPECT_EQ(int(EditKeyArray[i]), int(want[i])) << "index " << i;
  // The defaults themselves, in initialised data behind their marker.
  EXPECT_EQ(std::memcmp(DefaultEditKeyData.keys, want, sizeof want), 0);
  EXPECT_EQ(std::memcmp(DefaultEditKeyData.marker, "\x10kvedit key array", 17), 0);
}

struct Binding {
  const char* name;
  std::vector<Word> keys;
  Byte command;
};

TEST(EditKeyArray, DefaultKeysReadAsTheirCommands) {
  using C = EditCommand;
  // A key word has the character in its low byte and the scan code in the high one. With a zero
  // low byte both count: F1, 0x3B00, matches the entry 0x00 0x3B. After ^Q a letter works as its
  // control key, so d (0x64) finds the entry stored as 0x04. Unbound characters read as Char,
  // other unbound keys as None.
  const Binding bindings[] = {
      {"Ctrl-Break", {0x0000}, C::Cancel},
      {"F1", {0x3B00}, C::Help},
      {"Home", {0x4700}, C::Home},
      {"Left", {0x4B00}, C::Left},
      {"Right", {0x4D00}, C::Right},
      {"End", {0x4F00}, C::End},
      {"Ins", {0x5200}, C::ToggleInsert},
      {"Del", {0x5300}, C::DeleteChar},
      {"Ctrl-Left", {0x7300}, C::WordLeft},
      {"Ctrl-Right", {0x7400}, C::WordRight},
      {"Ctrl-End", {0x7500}, C::DeleteToEnd},
      {"Ctrl-Home", {0x7700}, C::DeleteToStart},
      {"^A", {0x1E01}, C::WordLeft},
      {"^D", {0x2004}, C::Right},
      {"^F", {0x2106}, C::WordRight},
      {"^G", {0x2207}, C::DeleteChar},
      {"Backspace", {0x0E08}, C::DeleteLeft},
      {"Enter", {0x1C0D}, C::Accept},
      {"^P", {0x1910}, C::Literal},
      {"^R", {0x1312}, C::Restore},
      {"^S", {0x1F13}, C::Left},
      {"^T", {0x1414}, C::DeleteWord},
      {"^X", {0x2D18}, C::DeleteLine},
      {"^Y", {0x1519}, C::DeleteLine},
      {"Esc", {0x011B}, C::Cancel},
      {"Ctrl-Backspace", {0x0E7F}, C::DeleteLeft},
      {"^Q ^D", {0x1011, 0x2004}, C::End},
      {"^Q d", {0x1011, 0x2064}, C::End},
      {"^Q ^L", {0x1011, 0x260C}, C::Restore},
      {"^Q L", {0x1011, 0x264C}, C::Restore},
      {"^Q ^S", {0x1011, 0x1F13}, C::Home},
      {"^Q s", {0x1011, 0x1F73}, C::Home},
      {"^Q ^Y", {0x1011, 0x1519}, C::DeleteToEnd},
      {"^Q y", {0x1011, 0x1579}, C::DeleteToEnd},
      {"left button", {0xEF00}, C::Accept},
      {"right button", {0xEE00}, C::Cancel},
      {"both buttons", {0xED00}, C::Help},
      {"middle button (unbound)", {0xEC00}, C::None},
      {"^B (unbound)", {0x3002}, C::None},
      {"^Q x (unbound)", {0x1011, 0x2D78}, C::None},
      {"a", {0x1E61}, C::Char},
      {"code page letter", {0x0084}, C::Char},
  };
  InitCommandKeys();
  InitLineEditor();
  for (const Binding& b : bindings) {
    gKeys = b.keys;
    gNext = 0;
    // No binding ends in 0xFFFF, so the check of last below fails if ReadCommand leaves it
    // unwritten.
    Word last = 0xFFFF;
    Byte cmd = ReadCommand(EditKeyArray, ScriptReader, last);
    EXPECT_EQ(cmd, b.command) << b.name;
    // An unbound pair such as ^Q x has to use up both keys, or the x would be read as text next.
    EXPECT_EQ(gNext, b.keys.size()) << b.name << ": keys consumed";
    EXPECT_EQ(last, b.keys.back()) << b.name;
  }
}

TEST(EditKeyArray, InitLineEditorBringsBackTheDefaults) {
  InitCommandKeys();
  InitLineEditor();
  // One binding is added and one default is dropped, so the reset has to undo both kinds of
  // change: F10 reads as None again and Esc as Cancel.
  ASSERT_TRUE(AddCommandKey(EditKeyArray, EditKeyArrayLastIndex,
                            EditCommand::Exit0, 1, 0x4400, 0));  // F10
  ASSERT_TRUE(AddCommandKey(EditKeyArray, EditKeyArrayLastIndex,
                            EditCommand::None, 1, 0x011B, 0));  // drop Esc
  InitLineEditor();
  for (Word key : {Word(0x4400), Word(0x011B)}) {
    gKeys = {key};
    gNext = 0;
    Word last = 0;
    Byte cmd = ReadCommand(EditKeyArray, ScriptReader, last);
    EXPECT_EQ(cmd, key == 0x011B ? EditCommand::Cancel : EditCommand::None);
  }
}

}  // namespace
}  // namespace tdms
