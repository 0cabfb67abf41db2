// The maker's start-up settings, the empty and written states of the command
// menu, and the map from the character that ends a choice to a command.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "maker/maker_state_fixture.h"
#include "screen/cursor.h"
#include "screen/screen_write.h"

namespace tdms {
namespace {

// ---------------------------------------------------------------------------
// State switches

enum Op { Enter, Leave, Written, Changed };

struct StateCase {
  const char* what;
  std::vector<Op> ops;              // applied after the build
  std::set<LongInt> disabled;       // command items that are off
  std::vector<int> exitKeys;        // the command menu's exit set
  bool empty;
  bool written;
};

const std::set<LongInt> kNeedItem = {2, 3, 33, 34, 67, 68, 69, 70, 71, 72, 73, 76};
const std::set<LongInt> kNeedItemButWrite = {2, 3, 33, 34, 67, 68, 69, 70, 71, 72, 73};
const std::vector<int> kAllExits = {1, 3, 4, 5, 9, 14, 15, 16, 17, 18, 19, 23};
const std::vector<int> kAllButW = {1, 3, 4, 5, 9, 14, 15, 16, 17, 18, 19};
const std::vector<int> kEmptyExits = {9, 16, 17, 18};

const StateCase kStateCases[] = {
    {"as built: empty and written", {}, kNeedItem, kEmptyExits, true, true},
    {"entering the empty state again changes nothing", {Enter}, kNeedItem, kEmptyExits,
     true, true},
    {"first item: write lib comes back although the menu counts as written", {Leave},
     {}, kAllExits, false, true},
    {"leaving twice", {Leave, Leave}, {}, kAllExits, false, true},
    {"written after the first item", {Leave, Written}, {76}, kAllButW, false, true},
    {"leaving a state already left does not give write lib back",
     {Leave, Written, Leave}, {76}, kAllButW, false, true},
    {"changed after written", {Leave, Written, Changed}, {}, kAllExits, false, false},
    {"changed twice", {Leave, Written, Changed, Changed}, {}, kAllExits, false, false},
    {"changed while empty gives write lib and ^W back",
     {Changed}, kNeedItemButWrite, {9, 16, 17, 18, 23}, true, false},
    {"written while changed and empty", {Changed, Written}, kNeedItem, kEmptyExits, true,
     true},
    {"new menu after work", {Leave, Changed, Enter, Written}, kNeedItem, kEmptyExits, true,
     true},
    {"emptied but not written", {Leave, Changed, Enter}, kNeedItem, kEmptyExits, true,
     false},
    {"emptied, unwritten, then an item", {Leave, Changed, Enter, Leave}, {}, kAllExits,
     false, false},
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.what; }

class StateSwitches : public ::testing::TestWithParam<StateCase> {
 protected:
  void SetUp() override {
    StartLayers(PcMachine::kVga);
    ASSERT_TRUE(InitMaker());
    ASSERT_TRUE(BuildCommandMenu());
  }
  void TearDown() override { FreeMakerState(); }
};

TEST_P(StateSwitches, SetItemsAndExitKeys) {
  const StateCase& c = GetParam();
  for (Op op : c.ops) {
    switch (op) {
      case Enter: EnterEmptyState(); break;
      case Leave: LeaveEmptyState(); break;
      case Written: MarkWritten(); break;
      case Changed: MarkChanged(); break;
    }
  }
  std::set<LongInt> disabled;
  int items = 0;
  ForEachItem(CommandMenu->Root, [&](ItemDesc* it) {
    ++items;
    if (!it->Selectable) disabled.insert(it->Key);
  });
  ASSERT_GT(items, 0);
  EXPECT_EQ(disabled, c.disabled);
  EXPECT_EQ(Members(CommandMenu->ExitKeys), c.exitKeys);
  EXPECT_EQ(Members(CommandExitKeys), c.exitKeys);
  EXPECT_EQ(MenuEmpty, c.empty);
  EXPECT_EQ(MenuWritten, c.written);
}

INSTANTIATE_TEST_SUITE_P(Sequences, StateSwitches, ::testing::ValuesIn(kStateCases));

// Without a command menu (before it is built) the switches still keep the
// flags and the exit set, and touch no menu.
TEST(StateSwitchesWithoutMenu, KeepFlagsAndExitSet) {
  StartLayers(PcMachine::kVga);
  ASSERT_TRUE(InitMaker());
  ASSERT_EQ(CommandMenu, nullptr);
  EnterEmptyState();
  MarkWritten();
  EXPECT_TRUE(MenuEmpty);
  EXPECT_TRUE(MenuWritten);
  EXPECT_EQ(Members(CommandExitKeys), kEmptyExits);
  LeaveEmptyState();
  EXPECT_EQ(Members(CommandExitKeys), kAllExits);
  FreeMakerState();
}

// ---------------------------------------------------------------------------
// Exit characters

TEST(ExitCharacters, MapToCommands) {
  const std::map<int, CommandCode> hotKeys = {
      {1, 69}, {3, 2}, {4, 36}, {5, 67}, {9, 66}, {14, 3},
      {15, 70}, {16, 78}, {17, 79}, {18, 75}, {19, 35}, {23, 76}};
  // Enter gives the low byte of the chosen item's key, whatever its other
  // bytes hold.
  const std::map<LongInt, CommandCode> chosen = {
      {66, 66}, {0, 0}, {0x100 + 75, 75}, {-1, 255}, {0x7FFFFF00 + 31, 31}};
  for (const auto& [key, code] : chosen) {
    EXPECT_EQ(CommandForExitChar(13, key), std::optional<CommandCode>(code)) << key;
  }
  for (int c = 0; c < 256; ++c) {
    if (c == 13) continue;
    auto hot = hotKeys.find(c);
    std::optional<CommandCode> expected;
    if (hot != hotKeys.end()) expected = hot->second;
    // The chosen key plays no part for a hot key.
    EXPECT_EQ(CommandForExitChar(Byte(c), 66), expected) << "character " << c;
    EXPECT_EQ(CommandForExitChar(Byte(c), 0), expected) << "character " << c;
  }
}

// The exit set the command menu starts from holds exactly the hot keys;
// the user's menu ends a choice with the space and F1 to F10.
TEST(ExitCharacters, ExitSets) {
  EXPECT_EQ(Members(CommandExitKeysAsBuilt()), kAllExits);
  EXPECT_EQ(Members(UserExitKeys()),
            (std::vector<int>{32, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196}));
}

// ---------------------------------------------------------------------------
// Start-up settings

struct StartCase {
  const char* name;
  PcMachine machine;
  Byte rows;
  bool mouse;
  bool mono;
  MouseCursorMasks masks;  // {0, 0} without a mouse
};

const StartCase kStartCases[] = {
    {"vga", PcMachine::kVga, 25, true, false, {0x00FF, 0x4F00}},
    {"vga43", PcMachine::kVga, 43, true, false, {0x00FF, 0x4F00}},
    {"vga_no_mouse", PcMachine::kVga, 25, false, false, {0, 0}},
    {"mda", PcMachine::kMda, 25, true, true, {0x0000, 0x0F04}},
    {"mda_no_mouse", PcMachine::kMda, 25, false, true, {0, 0}},
    {"hercules_plus", PcMachine::kHerculesPlus, 25, true, true, {0x0000, 0x0F04}},
    {"incolor", PcMachine::kHerculesInColor, 25, true, false, {0x00FF, 0x4F00}},
};

// Feeds a fixed key sequence to ReadCommand.
std::vector<Word> gKeys;
size_t gReads = 0;
Word ScriptedKey() { return gReads < gKeys.size() ? gKeys[gReads++] : (gReads++, 0x011B); }

// The command for the keys, which must be read exactly.
Byte CommandOf(std::vector<Word> keys) {
  gKeys = std::move(keys);
  gReads = 0;
  Word last = 0;
  Byte cmd = ReadCommand(MenuKeyArray, ScriptedKey, last);
  EXPECT_EQ(gReads, gKeys.size()) << "keys read";
  return cmd;
}

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUp : public ::testing::TestWithParam<StartCase> {
 protected:
  void TearDown() override { FreeMakerState(); }
};

TEST_P(StartUp, SetsTheMakerState) {
  const StartCase& c = GetParam();
  StartLayers(c.machine, c.rows, c.mouse);
  ASSERT_EQ(MouseFound, c.mouse);
  // Leftovers of an earlier run must not survive.
  ReadLibraryName = "OLD.LIB";
  WriteLibraryName = "OLD.LIB";
  MenuWritten = true;
  QuitRequested = true;
  CommandExitKeys = CharSet{};
  EditorSettings.Delay = 99;
  EditorSettings.Frame = FrameArray{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ColorMapping = true;
  EditOptions.trimBlanks = true;

  ASSERT_TRUE(InitMaker());

  EXPECT_EQ(MonochromeScreen(), c.mono);
  const MenuColors color{0x17, 0x4E, 0x1B, 0x7E, 0x1E, 0x0E, 0x17, 0x03};
  const MenuColors mono{0x07, 0x70, 0x07, 0x70, 0x09, 0x07, 0x07, 0x07};
  EXPECT_EQ(CommandColors, c.mono ? mono : color);
  EXPECT_EQ(PromptColor, c.mono ? 0x0F : 0x0E);
  EXPECT_EQ(FieldColor, c.mono ? 0x0F : 0x0E);
  EXPECT_EQ(SoftCursorMasks.ScreenMask, c.masks.ScreenMask);
  EXPECT_EQ(SoftCursorMasks.CursorMask, c.masks.CursorMask);
  EXPECT_EQ(CommandHelpRow, c.rows);

  const EditorSettingsRec start{{0x0E, 0x2E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78},
                                false, false, 1, 10, 1, 2,
                                {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA}, Vertical};
  EXPECT_EQ(EditorSettings, start);
  EXPECT_FALSE(ColorMapping);
  EXPECT_FALSE(EditOptions.trimBlanks);
  EXPECT_EQ(UserMenu, nullptr);
  EXPECT_EQ(SavedCommandPath, nullptr);
  EXPECT_EQ(SavedUserPath, nullptr);
  EXPECT_FALSE(MenuWritten);
  EXPECT_FALSE(QuitRequested);
  EXPECT_EQ(ReadLibraryName, "");
  EXPECT_EQ(WriteLibraryName, "");
  EXPECT_EQ(Members(CommandExitKeys), kAllExits);

  ASSERT_NE(HelpLineBuffer, nullptr);
  EXPECT_EQ(HelpLineBufferSize, 2 * ScreenWidth);

  // The keys that move the selection by default now reach the command menu
  // as exit characters; the rest of the table is untouched.
  EXPECT_EQ(CommandOf({0x1205}), 0);          // ^E
  EXPECT_EQ(CommandOf({0x1117}), 0);          // ^W
  EXPECT_EQ(CommandOf({0x1F13}), 0);          // ^S
  EXPECT_EQ(CommandOf({0x2004}), 0);          // ^D
  // ^Q no longer starts a sequence (^Q ^R and ^Q ^C are gone): it ends the
  // reading at once.
  EXPECT_EQ(CommandOf({0x1011}), 0);
  EXPECT_EQ(CommandOf({0x2D18}), 3);          // ^X still moves down
  EXPECT_EQ(CommandOf({0x2C1A}), 3);          // ^Z likewise
  EXPECT_EQ(CommandOf({0x4800}), 2);          // Up
  EXPECT_EQ(CommandOf({0x011B}), 8);          // Esc
  EXPECT_EQ(CommandOf({0x1C0D}), 9);          // Enter
  // Both mouse buttons end a choice with a mouse, ask for help without.
  EXPECT_EQ(CommandOf({MouseBothKey}), c.mouse ? 14 : 10);
}

INSTANTIATE_TEST_SUITE_P(Machines, StartUp, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The black-and-white text mode 2 of a colour adapter counts as a
// monochrome screen like mode 7; mode 3 on the same card does not.
TEST(StartUpColours, Mode2IsMonochrome) {
  const MenuColors mono{0x07, 0x70, 0x07, 0x70, 0x09, 0x07, 0x07, 0x07};
  const MenuColors color{0x17, 0x4E, 0x1B, 0x7E, 0x1E, 0x0E, 0x17, 0x03};
  for (Byte mode : {2, 3}) {
    SCOPED_TRACE(int(mode));
    StartLayers(PcMachine::kCga);
    PcSetVideoMode(mode, 80, 25);
    DetectScreen();
    ASSERT_TRUE(InitMaker());
    EXPECT_EQ(CommandColors, mode == 2 ? mono : color);
    EXPECT_EQ(PromptColor, mode == 2 ? 0x0F : 0x0E);
    EXPECT_EQ(SoftCursorMasks.CursorMask, mode == 2 ? 0x0F04 : 0x4F00);
    FreeMakerState();
  }
}

// Start-up clears the screen, keeps the cursor (home, after the clear) with
// its shape, and hides it when the menu engine hides it anyway.
TEST(StartUpScreen, ClearsAndSavesTheCursor) {
  for (bool hide : {true, false}) {
    SCOPED_TRACE(hide);
    StartLayers(PcMachine::kVga);
    PutString("junk", 10, 20, 0x4F);
    CursorToAbs(30, 12);
    SetCursorLines(6, 7);
    MenuHideCursor = hide;
    ASSERT_TRUE(InitMaker());
    EXPECT_EQ(PcReadCell(VideoSeg, 9 * 80 + 19) & 0xFF, ' ');
    EXPECT_EQ(SavedCursor.Pos, 0x0101);
    EXPECT_EQ(SavedCursor.Lines, 0x0607);
    EXPECT_EQ((CursorStartLine() & 0x20) != 0, hide);
    FreeMakerState();
  }
  MenuHideCursor = true;
}

// A heap too small for the help row buffer is reported, and a later start
// with room gets the buffer.
TEST(StartUpMemory, HelpRowBufferFailureIsReported) {
  StartLayers(PcMachine::kVga);
  HeapFailAfter(1);
  EXPECT_FALSE(InitMaker());
  EXPECT_EQ(HelpLineBuffer, nullptr);
  HeapFailAfter(0);
  LongInt before = HeapBlocksInUse();
  EXPECT_TRUE(InitMaker());
  EXPECT_NE(HelpLineBuffer, nullptr);
  // Starting again frees the old buffer instead of leaking it.
  EXPECT_TRUE(InitMaker());
  EXPECT_EQ(HeapBlocksInUse(), before + 1);
  FreeMakerState();
}

}  // namespace
}  // namespace tdms
