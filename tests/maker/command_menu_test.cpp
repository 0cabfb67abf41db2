// The command menu as built: its colours, window modes and states on colour
// and monochrome screens (its texts and places are checked on the screen,
// in command_menu_screen_test.cpp); running out of memory while building;
// and the value display beside the command texts.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "maker/maker_state_fixture.h"
#include "util/strings.h"

namespace tdms {
namespace {

// Keys of the commands that need an item: off while the menu is empty.
const std::vector<LongInt> kOffWhenEmpty = {2, 3, 33, 34, 67, 68, 69, 70, 71, 72, 73, 76};

// One parameter of the tree test: the machine and rows to start with, and the colours the maker
// must then choose by itself.
struct Screen {
  const char* name;
  PcMachine machine;
  Byte rows;
  MenuColors colors;
  Byte promptColor;
  Byte fieldColor;
};

// vga and vga50 differ in the rows alone, which shows that the help row follows the screen height.
// The incolor machine must get the same colours as vga, not those of mda and hercules.
const Screen kScreens[] = {
    {"vga", PcMachine::kVga, 25,
     {0x17, 0x4E, 0x1B, 0x7E, 0x1E, 0x0E, 0x17, 0x03}, 0x0E, 0x0E},
    {"vga50", PcMachine::kVga, 50,
     {0x17, 0x4E, 0x1B, 0x7E, 0x1E, 0x0E, 0x17, 0x03}, 0x0E, 0x0E},
    {"mda", PcMachine::kMda, 25,
     {0x07, 0x70, 0x07, 0x70, 0x09, 0x07, 0x07, 0x07}, 0x0F, 0x0F},
    {"hercules", PcMachine::kHercules, 25,
     {0x07, 0x70, 0x07, 0x70, 0x09, 0x07, 0x07, 0x07}, 0x0F, 0x0F},
    {"incolor", PcMachine::kHerculesInColor, 25,
     {0x17, 0x4E, 0x1B, 0x7E, 0x1E, 0x0E, 0x17, 0x03}, 0x0E, 0x0E},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Screen;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

class CommandMenuTree : public ::testing::TestWithParam<Screen> {
 protected:
  // Runs after a failed ASSERT too, so the maker's state is released before the next screen
  // starts.
  void TearDown() override { FreeMakerState(); }
};

// What every submenu of the command menu shares, and which items are off
// in the empty state; the texts, places and help lines are checked on the
// screen (command_menu_screen_test.cpp). Counts the submenus.
void ExpectSubtree(const SubMenuDesc* s, const Screen& screen, int& submenus) {
  ASSERT_NE(s, nullptr);
  ++submenus;
  EXPECT_EQ(s->HelpRow, screen.rows);
  EXPECT_FALSE(s->NoFrame);
  EXPECT_EQ(s->Colors, screen.colors);
  EXPECT_EQ(s->Draw.FrameAttr, MapAttr(screen.colors.FrameColor));
  EXPECT_EQ(s->Draw.HeaderAttr, MapAttr(screen.colors.HeaderColor));
  EXPECT_EQ(s->Draw.WindowAttr, MapAttr(screen.colors.BodyColor));
  EXPECT_EQ(s->Draw.ShadowAttr, MapAttr(screen.colors.ShadowColor));
  // Window modes: no explosion, block shadow, silent, 5 ms per stage.
  EXPECT_FALSE(s->Draw.Exploding);
  EXPECT_TRUE(s->Draw.Shadowed);
  EXPECT_FALSE(s->Draw.Noisy);
  EXPECT_EQ(s->Draw.ShadowMode, 0);
  EXPECT_EQ(s->Draw.ExplodeDelay, 5);
  EXPECT_EQ(s->CurrentItem, s->FirstItem);
  const ItemDesc* prev = nullptr;
  for (const ItemDesc* it = s->FirstItem; it; prev = it, it = it->Next) {
    SCOPED_TRACE(it->Key);
    EXPECT_EQ(it->Prev, prev);
    bool off = std::find(kOffWhenEmpty.begin(), kOffWhenEmpty.end(), it->Key) !=
               kOffWhenEmpty.end();
    EXPECT_EQ(it->Selectable, !off);
    if (it->Child) ExpectSubtree(it->Child, screen, submenus);
  }
  EXPECT_EQ(s->LastItem, prev);
}

TEST_P(CommandMenuTree, TakesTheScreensColoursModesAndStates) {
  const Screen& screen = GetParam();
  StartLayers(screen.machine, screen.rows);
  ColorMapping = true;  // start-up must turn the mapping off
  ASSERT_TRUE(InitMaker());
  EXPECT_FALSE(ColorMapping);
  EXPECT_EQ(CommandHelpRow, screen.rows);
  EXPECT_EQ(PromptColor, screen.promptColor);
  EXPECT_EQ(FieldColor, screen.fieldColor);

  ASSERT_TRUE(BuildCommandMenu());
  ASSERT_NE(CommandMenu, nullptr);
  EXPECT_EQ(MenuStatus(), 0);
  EXPECT_EQ(CommandMenu->UserProc, &CommandDisplay);
  EXPECT_EQ(CommandMenu->Levels, nullptr);
  EXPECT_EQ(CommandMenu->Current, nullptr);
  EXPECT_FALSE(CommandMenu->Displayed);
  EXPECT_EQ(DefaultShadowMode, 1);
  EXPECT_TRUE(MenuEmpty);
  EXPECT_TRUE(MenuWritten);
  // In the empty and written states only Tab, ^P, ^Q and ^R end a choice.
  EXPECT_EQ(Members(CommandMenu->ExitKeys), (std::vector<int>{9, 16, 17, 18}));

  int submenus = 0;
  ExpectSubtree(CommandMenu->Root, screen, submenus);
  EXPECT_EQ(submenus, 11);
}

// The names go into the test names unchanged, so those in kScreens must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Screens, CommandMenuTree, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// The bar spans columns 7 to 75 and rows 6 to 8; the File pull-down is as
// wide as its longest text allows. A wrong position or text shows here too.
TEST(CommandMenuLayout, BoxesFitTheirItems) {
  StartLayers(PcMachine::kVga);
  ASSERT_TRUE(InitMaker());
  ASSERT_TRUE(BuildCommandMenu());
  const SubMenuDesc* bar = CommandMenu->Root;
  EXPECT_EQ(bar->Right, 75);
  EXPECT_EQ(bar->Bottom, 8);
  const SubMenuDesc* file = bar->LastItem->Child;
  // The box is four columns wider than its longest text, the 18 characters of \"Quit
  // ^Q\": columns 53 to 74.
  EXPECT_EQ(file->Right, 53 - 1 + 4 + 18);
  // Two frame rows and five item rows give rows 8 to 14. Five, not four, because Quit stands at
  // position 5 and row 3 is left empty.
  EXPECT_EQ(file->Bottom, 8 - 1 + 2 + 5);
  FreeMakerState();
}

// On the screen, the values stand at the right edge of the Defaults
// pull-down (columns 15 to 29 inside its frame), not after the words.
TEST(CommandMenuOnScreen, ValuesEndAtTheRightEdgeOfTheBox) {
  StartLayers(PcMachine::kVga);
  ASSERT_TRUE(InitMaker());
  ASSERT_TRUE(BuildCommandMenu());
  SelectMenuItem(CommandMenu, 30);  // Map: opens Global and Defaults
  ASSERT_EQ(MenuStatus(), 0);
  // Reads the characters of one row, with both end columns included. Rows and columns count from 1
  // and cells from 0, so on 80 columns row 14, column 14 is cell 13 * 80 + 13 = 1053. The mask
  // drops the attribute in the high byte of the cell.
  auto rowText = [](int row, int from, int to) {
    std::string t;
    for (int col = from; col <= to; ++col)
      t += char(PcReadCell(VideoSeg, (row - 1) * ScreenWidth + col - 1) & 0xFF);
    return t;
  };
  // The pull-down's top is row 12, so the item at position n is on row 12 + n: Help row, at 2, is
  // on 14.
  EXPECT_EQ(rowText(14, 14, 30), "\xBA Help row     1\xBA");
  EXPECT_EQ(rowText(15, 14, 30), "\xBA Orientation  V\xBA");
  EXPECT_EQ(rowText(16, 14, 30), "\xBA Explode    Off\xBA");
  EXPECT_EQ(rowText(18, 14, 30), "\xBA Delay       10\xBA");
  // The item's name is the bare word Map, which CommandDisplay would cover with the value. That
  // word and value both show means the text is padded to the box before the value is put in.
  EXPECT_EQ(rowText(19, 14, 30), "\xBA Map        Off\xBA");
  EXPECT_EQ(rowText(20, 14, 30), "\xBA Restore       \xBA");
  FreeMakerState();
}

// Running out of memory at any allocation of the build leaves no command
// menu, no block behind and a clear status; the next attempt succeeds.
TEST(CommandMenuBuild, OutOfMemoryAtEachAllocationLeavesNothing) {
  StartLayers(PcMachine::kVga);
  ASSERT_TRUE(InitMaker());
  LongInt before = HeapBlocksInUse();
  // The counter keeps running, so the number of allocations in one successful build is the
  // difference around it. That number bounds the loop below and follows changes to the menu by
  // itself.
  LongInt calls = HeapAllocCalls();
  ASSERT_TRUE(BuildCommandMenu());
  LongInt needed = HeapAllocCalls() - calls;
  ASSERT_GT(needed, 100);  // every submenu, item, string and level node
  FreeMakerState();

  for (LongInt n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    StartLayers(PcMachine::kVga);
    ASSERT_TRUE(InitMaker());
    // Taken after InitMaker, so that blocks it may hold are not mistaken for blocks the failed
    // build left behind.
    before = HeapBlocksInUse();
    // Makes the allocation numbered n fail, counted from here. With n from 1 to needed, the
    // failure strikes once at every allocation of the build, the last one included.
    HeapFailAfter(n);
    EXPECT_FALSE(BuildCommandMenu());
    EXPECT_EQ(CommandMenu, nullptr);
    EXPECT_EQ(HeapBlocksInUse(), before);
    EXPECT_EQ(MenuErrorCode, 0);
    // After a successful build both flags are true, as the tree test shows; a failed one must not
    // leave the maker in that state.
    EXPECT_FALSE(MenuEmpty);
    EXPECT_FALSE(MenuWritten);
    // The full set of exit keys, not the four of the empty state. The eight more are ^A, ^C, ^D,
    // ^E, ^N, ^O, ^S and ^W, whose commands are off while the menu is empty, or lie under the
    // Submenu item that is.
    EXPECT_EQ(Members(CommandExitKeys),
              (std::vector<int>{1, 3, 4, 5, 9, 14, 15, 16, 17, 18, 19, 23}));
    // Turns the failure off again. The second build runs in the same state, without a new
    // InitMaker, which proves that the failed one left nothing in its way.
    HeapFailAfter(0);
    EXPECT_TRUE(BuildCommandMenu());
    EXPECT_NE(CommandMenu, nullptr);
    FreeMakerState();
  }
}

// ---------------------------------------------------------------------------
// CommandDisplay

struct DisplaySetup {
  // The defaults for help row, orientation, explosion, delay and mapping are the values the
  // on-screen test finds after start-up, so a case names only what it changes.
  Byte helpRow = 1;
  MenuOrientation orientation = Vertical;
  bool explode = false;
  bool shadow = false;
  Word delay = 10;
  bool mapping = false;
  // Each value adds one layer to the one before: no menu, a menu without submenus, a submenu
  // without items, and one with an item. subExplodes and subShadowed need at least NoItem to take
  // effect, itemKey needs WithItem.
  enum { NoUserMenu, NoSubmenu, NoItem, WithItem } user = WithItem;
  bool subExplodes = false;
  bool subShadowed = false;
  LongInt itemKey = 0;
};

struct DisplayCase {
  const char* what;
  DisplaySetup setup;
  std::string text;
  LongInt key;
  std::string shown;
};

// Takes a plain function pointer, which a lambda without captures converts to, so a case can
// change single fields of the defaults inside the table's initializer.
DisplaySetup With(void (*f)(DisplaySetup&)) {
  DisplaySetup s;
  f(s);
  return s;
}

// The value replaces the end of the text: 60 over the 13 characters of \"Help row     \" gives
// \"Help row   60\". Of the key the low byte counts: 0x100 + 22 acts as 22, while 0x1600 has low
// byte 0 and changes nothing. A value too long keeps its front: -2147483648 over \"Key\" shows
// \"-21\". That number is written as -2147483647 - 1 because 2147483648 does not fit an int.
const DisplayCase kDisplayCases[] = {
    {"help row", {}, "Help row     ", 22, "Help row    1"},
    {"help row of two digits", With([](DisplaySetup& s) { s.helpRow = 60; }),
     "Help row     ", 22, "Help row   60"},
    {"vertical", {}, "Orientation  ", 23, "Orientation V"},
    {"horizontal", With([](DisplaySetup& s) { s.orientation = Horizontal; }),
     "Orientation  ", 23, "Orientation H"},
    {"explode off", {}, "Explode      ", 26, "Explode   Off"},
    {"explode on", With([](DisplaySetup& s) { s.explode = true; }), "Explode      ", 26,
     "Explode    On"},
    {"shadow on", With([](DisplaySetup& s) { s.shadow = true; }), "Shadow       ", 27,
     "Shadow     On"},
    {"delay", With([](DisplaySetup& s) { s.delay = 500; }), "Delay        ", 28,
     "Delay     500"},
    {"map at the right edge of a padded text", With([](DisplaySetup& s) { s.mapping = true; }),
     "Map          ", 30, "Map        On"},
    {"map over the bare word", {}, "Map", 30, "Off"},
    {"key taken by its low byte", {}, "Help row     ", 0x100 + 22, "Help row    1"},
    {"item without a value", {}, "Restore      ", 29, "Restore      "},
    {"key without a value whose low byte is 0", {}, "Keys   ", 0x1600, "Keys   "},
    {"submenu explode", With([](DisplaySetup& s) { s.subExplodes = true; }),
     "Explode    ", 60, "Explode  On"},
    {"submenu shadow", {}, "Shadow     ", 61, "Shadow  Off"},
    {"submenu explode without a user's menu",
     With([](DisplaySetup& s) { s.user = DisplaySetup::NoUserMenu; }), "Explode    ", 60,
     "Explode    "},
    {"submenu shadow without a current submenu",
     With([](DisplaySetup& s) { s.user = DisplaySetup::NoSubmenu; }), "Shadow     ", 61,
     "Shadow     "},
    {"submenu shadow of a submenu without items",
     With([](DisplaySetup& s) {
       // The shadow value needs a current submenu but no item in it, unlike the item key, which
       // stays blank in the same state.
       s.user = DisplaySetup::NoItem;
       s.subShadowed = true;
     }),
     "Shadow     ", 61, "Shadow   On"},
    {"item key", With([](DisplaySetup& s) { s.itemKey = 1234; }), "Key            ", 68,
     "Key        1234"},
    {"negative item key", With([](DisplaySetup& s) { s.itemKey = -42; }), "Key            ",
     68, "Key         -42"},
    {"item key without an item", With([](DisplaySetup& s) { s.user = DisplaySetup::NoItem; }),
     "Key            ", 68, "Key            "},
    {"item key without a user's menu",
     With([](DisplaySetup& s) { s.user = DisplaySetup::NoUserMenu; }), "Key            ", 68,
     "Key            "},
    {"longest key fills the text but the first character",
     With([](DisplaySetup& s) { s.itemKey = -2147483647 - 1; }), "Key         ", 68,
     "K-2147483648"},
    // A value longer than the text is cut to the text's length.
    {"key longer than the text", With([](DisplaySetup& s) { s.itemKey = -2147483647 - 1; }),
     "Key", 68, "-21"},
    {"delay longer than the text", With([](DisplaySetup& s) { s.delay = 500; }), "D", 28,
     "5"},
    {"empty text", {}, "", 26, ""},
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.what; }

class CommandDisplayTest : public ::testing::TestWithParam<DisplayCase> {
 protected:
  // The settings under test are globals, so each case starts the maker anew. If the ASSERT fails
  // here, GoogleTest skips the test body.
  void SetUp() override {
    StartLayers(PcMachine::kVga);
    ASSERT_TRUE(InitMaker());
  }
  void TearDown() override { FreeMakerState(); }
};

TEST_P(CommandDisplayTest, ShowsTheValueRightAligned) {
  const DisplayCase& c = GetParam();
  const DisplaySetup& s = c.setup;
  EditorSettings.HelpRow = s.helpRow;
  EditorSettings.Orientation = s.orientation;
  EditorSettings.Explode = s.explode;
  EditorSettings.Shadow = s.shadow;
  EditorSettings.Delay = s.delay;
  ColorMapping = s.mapping;
  if (s.user != DisplaySetup::NoUserMenu) {
    UserMenu = NewMenu(UserExitKeys(), nullptr);
    if (s.user != DisplaySetup::NoSubmenu) {
      SubMenu(1, 2, 1, Vertical, kCommandBarFrame, kEditorSettingsStart.Colors, "");
      if (s.user == DisplaySetup::WithItem) MenuItem("Item", 1, 1, s.itemKey, "");
      UserMenu->Current->Draw.Exploding = s.subExplodes;
      UserMenu->Current->Draw.Shadowed = s.subShadowed;
    }
    ASSERT_EQ(MenuStatus(), 0);
  }
  std::string shown = CommandDisplay(c.text, c.key);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(shown.size(), c.text.size());
}

INSTANTIATE_TEST_SUITE_P(Values, CommandDisplayTest, ::testing::ValuesIn(kDisplayCases),
                         [](const auto& info) {
                           // Test names may not hold spaces or quotes, so \"user's menu\" becomes
                           // \"user_s_menu\". Cases must still differ after this, as GoogleTest
                           // refuses duplicate names. The cast is needed because isalnum is
                           // undefined for a negative char.
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

}  // namespace
}  // namespace tdms
