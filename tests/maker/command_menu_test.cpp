// The command menu as built, compared with the expected tree in one walk,
// on colour and monochrome screens; running out of memory while building;
// and the value display beside the command texts.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "maker/maker_state_fixture.h"
#include "util/strings.h"

namespace tdms {
namespace {

constexpr FrameArray kBar{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
// Differs from kBar in the first and third byte alone (0xCB in both places), so the frame
// comparison tells a pull-down from a free-standing box by just these two bytes.
constexpr FrameArray kPullDown{0xCB, 0xC8, 0xCB, 0xBC, 0xCD, 0xBA};

// One row of the expected tables, compared field by field with an ItemDesc. In a vertical submenu
// pos counts rows, and a gap is deliberate: the File items stand at 1, 2, 4 and 5. In the
// horizontal bar it counts columns.
struct ExpectedItem {
  std::string name;
  Byte pos;
  Byte selectPos;
  LongInt key;
  std::string help;
  bool opens;  // the next expected submenu in walk order is its child
};

// The expected state of one submenu. what serves only the failure trace, and an empty header
// stands for a null Header pointer, not for an empty string on the heap.
struct ExpectedSub {
  const char* what;
  Byte left;
  Byte top;
  MenuOrientation orientation;
  FrameArray frame;
  std::string header;
  std::vector<ExpectedItem> items;
};

// The two frame pull-downs share these texts and differ in their keys. The seven items take
// firstKey to firstKey + 6, so 15 gives 15 to 21 and 49 gives 49 to 55, each run ending just
// before the key of the Help row item that follows Frame.
std::vector<ExpectedItem> FrameItems(LongInt firstKey) {
  return {
      {"1 \xC9\xBB\xC8\xBC\xCD\xBA", 1, 1, firstKey, " Select double bar border", false},
      {"2 \xDA\xBF\xC0\xD9\xC4\xB3", 2, 1, firstKey + 1, " Select single bar border", false},
      {"3 none  ", 3, 1, firstKey + 2, " Select no border (Lotus style menus)", false},
      {"4 \xCB\xCB\xC8\xBC\xCD\xBA", 4, 1, firstKey + 3,
       " Select double bar border to attach to pulldown menu", false},
      {"5 \xC2\xC2\xC0\xD9\xC4\xB3", 5, 1, firstKey + 4,
       " Select single bar border to attach to pulldown menu", false},
      {"6 \xD5\xB8\xD4\xBE\xCD\xB3", 6, 1, firstKey + 5, " Select mixed bar border", false},
      {"7 \xD1\xD1\xD4\xBE\xCD\xB3", 7, 1, firstKey + 6,
       " Select mixed bar border to attach to pulldown menu", false},
  };
}

// Every submenu of the command menu, in depth-first order.
std::vector<ExpectedSub> ExpectedTree() {
  // The order of the entries carries the nesting: an item with opens set takes the next entry not
  // yet used, after the whole subtree of any earlier item. So Defaults follows Global, its two
  // children follow it, and only then comes Submenu. Ten items open a submenu, which with the bar
  // makes the eleven entries; a new submenu needs both its entry here, in the right place, and the
  // flag on its item.
  return {
      {"bar", 7, 6, Horizontal, kBar, " Tarnwick Dynamic Menu System",
       {{" Global ", 2, 2, 1,
         " Create a new menu, choose item to edit, or select default settings", true},
        {" Submenu ", 21, 2, 34,
         " Add, move or remove a submenu, or change current submenu settings", true},
        {" Item ", 41, 2, 65, " Add, move, edit or remove a menu item", true},
        {" File ", 61, 2, 74, " Read or write menus to disk, or quit the menu maker", true}}},
      {"Global", 8, 8, Vertical, kPullDown, "",
       {{"Choose ^C", 1, 1, 2, " Browse the menu and select the current item to edit", false},
        {"New    ^N", 2, 1, 3, " Create a new menu. Be sure to save any existing menu first",
         false},
        {"Defaults", 3, 1, 4, " Select default colors, frame, orientation and help row", true},
        {"Redraw", 4, 1, 31, " Redraw screen if it becomes corrupted", false},
        {"Info", 5, 1, 32, " Show information about menu system", false},
        {"Keys", 6, 1, 33, " Sequentially renumber all menu item keys", false}}},
      {"Defaults", 14, 12, Vertical, kBar, "",
       {{"Frame", 1, 1, 14, " Choose default type of frame for submenus", true},
        {"Help row", 2, 1, 22, " Select default row to display help", false},
        {"Orientation  ", 3, 1, 23, " Select default orientation - horizontal or vertical",
         true},
        {"Explode      ", 4, 1, 26, "Select whether menus explode by default", false},
        {"Shadow       ", 5, 1, 27, "Select whether menus are shadowed by default", false},
        {"Delay        ", 6, 1, 28, "Select delay (ms) between explosion stages", false},
        {"Map", 7, 1, 30, "Toggle color mapping", false},
        {"Restore", 8, 1, 29, "Restore default settings to original values", false}}},
      {"Default frames", 22, 13, Vertical, kBar, "", FrameItems(15)},
      {"Default orientation", 22, 17, Vertical, kBar, "",
       {{"Horizontal", 1, 1, 24, " Menus scroll horizontally", false},
        {"Vertical", 2, 1, 25, " Menus scroll vertically", false}}},
      {"Submenu", 27, 8, Vertical, kPullDown, "",
       {{"Add   ^S", 1, 1, 35, " Add a new submenu to the current item", false},
        {"Drag  ^D", 2, 1, 36, " Change screen position of submenu and all descendents",
         false},
        {"Settings", 3, 1, 38, " Change color, frame, orientation, etc. of current submenu",
         true},
        {"Title", 4, 1, 62, " Edit title string for menu", false},
        {"Move", 5, 1, 37, " Change the screen position of a single submenu", false},
        {"Resize", 6, 1, 63, " Change the dimensions of the submenu", false},
        {"Kill", 7, 1, 64, " Delete all descendents of the current item", false}}},
      {"Settings", 34, 12, Vertical, kBar, "",
       {{"Frame", 1, 1, 48, " Choose type of frame for this submenu", true},
        {"Help row", 2, 1, 56, " Select row to display help", false},
        {"Orientation", 3, 1, 57, " Select orientation of menu - horizontal or vertical", true},
        {"Explode", 4, 1, 60, "Toggle whether menu explodes", false},
        {"Shadow", 5, 1, 61, "Toggle whether menu is shadowed", false}}},
      {"Submenu frames", 42, 13, Vertical, kBar, "", FrameItems(49)},
      {"Submenu orientation", 42, 17, Vertical, kBar, "",
       {{"Horizontal", 1, 1, 58, " Menus scroll horizontally", false},
        {"Vertical", 2, 1, 59, " Menus scroll vertically", false}}},
      {"Item", 43, 8, Vertical, kPullDown, "",
       {{"Add       ^I", 1, 1, 66, " Add a new item to the current submenu", false},
        {"Edit      ^E", 2, 1, 67, " Edit the name of the current item", false},
        {"Move      ^A", 3, 1, 69, " Adjust the position of the current item", false},
        {"Order     ^O", 4, 1, 70, " Adjust the order of the current item", false},
        {"Key         ", 5, 1, 68, " Modify numeric key value returned when item is selected",
         false},
        {"Help/Exec Cmd", 6, 1, 71, " Edit the help line or Exec Cmd for the current item",
         false},
        {"Select char", 7, 1, 72, " Change the selection character for the current item",
         false},
        {"Remove", 8, 1, 73, " Remove the current item", false}}},
      {"File", 53, 8, Vertical, kPullDown, "",
       {{"Read lib        ^R", 1, 1, 75, " Read a menu from a menu library", false},
        {"Write lib       ^W", 2, 1, 76, " Write the current menu to a menu library", false},
        {"Pack lib        ^P", 4, 1, 78,
         " Pack an existing menu library, removing obsolete menus", false},
        {"Quit            ^Q", 5, 1, 79, " Quit the Kestrova menu maker", false}}},
  };
}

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

// Compares the subtree at s with expected[next...], advancing next.
void ExpectSubtree(const SubMenuDesc* s, const std::vector<ExpectedSub>& expected,
                   size_t& next, const Screen& screen) {
  // Guards the index below. A failed ASSERT leaves just this call, not the callers up the tree, so
  // the walk goes on with the next item of the parent.
  ASSERT_LT(next, expected.size()) << "more submenus than expected";
  // The entry is taken before any item is visited, and next is shared by the whole recursion. The
  // bar takes entry 0, Global 1, Defaults 2 and its children 3 and 4, so the bar's second item
  // finds Submenu at 5.
  const ExpectedSub& e = expected[next++];
  SCOPED_TRACE(e.what);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Left, e.left);
  EXPECT_EQ(s->Top, e.top);
  EXPECT_EQ(s->HelpRow, screen.rows);
  EXPECT_EQ(s->Orientation, e.orientation);
  EXPECT_EQ(s->Frame, e.frame);
  EXPECT_FALSE(s->NoFrame);
  EXPECT_EQ(s->Colors, screen.colors);
  // Colors is compared with the table as it stands, but the drawing attributes with what MapAttr
  // answers for the same colours, so both the stored choice and the derived values are covered.
  EXPECT_EQ(s->Draw.FrameAttr, MapAttr(screen.colors.FrameColor));
  EXPECT_EQ(s->Draw.HeaderAttr, MapAttr(screen.colors.HeaderColor));
  EXPECT_EQ(s->Draw.WindowAttr, MapAttr(screen.colors.BodyColor));
  EXPECT_EQ(s->Draw.ShadowAttr, MapAttr(screen.colors.ShadowColor));
  if (e.header.empty())
    EXPECT_EQ(s->Header, nullptr);
  else
    EXPECT_EQ(StringFromHeap(s->Header), e.header);
  // Window modes: no explosion, block shadow, silent, 5 ms per stage.
  EXPECT_FALSE(s->Draw.Exploding);
  EXPECT_TRUE(s->Draw.Shadowed);
  EXPECT_FALSE(s->Draw.Noisy);
  EXPECT_EQ(s->Draw.ShadowMode, 0);
  EXPECT_EQ(s->Draw.ExplodeDelay, 5);
  // The first item is current even where it cannot be selected: Global starts on Choose, key 2,
  // which is off while the menu is empty.
  EXPECT_EQ(s->CurrentItem, s->FirstItem);

  size_t i = 0;
  const ItemDesc* prev = nullptr;
  // prev trails one item behind: the loop step saves it before moving to Next. Thus the Prev links
  // are checked against the Next links on the way, the first item needing a null Prev, and after
  // the loop prev is the item LastItem must point to.
  for (const ItemDesc* it = s->FirstItem; it; prev = it, it = it->Next, ++i) {
    ASSERT_LT(i, e.items.size()) << "more items than expected";
    const ExpectedItem& x = e.items[i];
    SCOPED_TRACE(x.name);
    EXPECT_EQ(it->Prev, prev);
    EXPECT_EQ(StringFromHeap(it->Name), x.name);
    EXPECT_EQ(it->Pos, x.pos);
    EXPECT_EQ(it->SelectPos, x.selectPos);
    EXPECT_EQ(it->Key, x.key);
    EXPECT_EQ(StringFromHeap(it->Help), x.help);
    bool off = std::find(kOffWhenEmpty.begin(), kOffWhenEmpty.end(), x.key) !=
               kOffWhenEmpty.end();
    // Being off is a matter of the single item and is not inherited. Submenu on the bar, key 34,
    // is off, yet Add in its pull-down, key 35, is expected to be selectable.
    EXPECT_EQ(it->Selectable, !off);
    EXPECT_EQ(it->Child != nullptr, x.opens);
    // Follows the actual pointer, not the expected flag. If an expected child is missing, its
    // entry stays unused and the submenus after it are compared with the wrong entries, so the
    // first failure reported is the one to look at.
    if (it->Child) ExpectSubtree(it->Child, expected, next, screen);
  }
  EXPECT_EQ(s->LastItem, prev);
  // The ASSERT in the loop catches surplus items; this catches a list that ends early.
  EXPECT_EQ(i, e.items.size()) << "fewer items than expected";
}

TEST_P(CommandMenuTree, EqualsTheCommandTables) {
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
  // Building must neither open nor draw anything: there are no open levels, no current submenu and
  // nothing displayed.
  EXPECT_EQ(CommandMenu->Levels, nullptr);
  EXPECT_EQ(CommandMenu->Current, nullptr);
  EXPECT_FALSE(CommandMenu->Displayed);
  // The default for later submenus ends at 1, although the submenus of the command menu itself are
  // expected to have shadow mode 0.
  EXPECT_EQ(DefaultShadowMode, 1);
  EXPECT_TRUE(MenuEmpty);
  EXPECT_TRUE(MenuWritten);
  // In the empty and written states only Tab, ^P, ^Q and ^R end a choice.
  EXPECT_EQ(Members(CommandMenu->ExitKeys), (std::vector<int>{9, 16, 17, 18}));

  std::vector<ExpectedSub> expected = ExpectedTree();
  size_t next = 0;
  ExpectSubtree(CommandMenu->Root, expected, next, screen);
  // The walk takes one entry for each submenu it meets, so entries left over mean submenus that
  // were not built or not linked to their item.
  EXPECT_EQ(next, expected.size()) << "fewer submenus than expected";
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
  // Set after InitMaker has run in SetUp, since start-up would overwrite them; it turns colour
  // mapping off, for one.
  EditorSettings.HelpRow = s.helpRow;
  EditorSettings.Orientation = s.orientation;
  EditorSettings.Explode = s.explode;
  EditorSettings.Shadow = s.shadow;
  EditorSettings.Delay = s.delay;
  ColorMapping = s.mapping;
  if (s.user != DisplaySetup::NoUserMenu) {
    // SubMenu and MenuItem take no menu argument but add to the one under construction, so NewMenu
    // has to come first and the item after its submenu.
    UserMenu = NewMenu(UserExitKeys(), nullptr);
    if (s.user != DisplaySetup::NoSubmenu) {
      SubMenu(1, 2, 1, Vertical, kBar, kEditorSettingsStart.Colors, "");
      if (s.user == DisplaySetup::WithItem) MenuItem("Item", 1, 1, s.itemKey, "");
      UserMenu->Current->Draw.Exploding = s.subExplodes;
      UserMenu->Current->Draw.Shadowed = s.subShadowed;
    }
    ASSERT_EQ(MenuStatus(), 0);
  }
  // Called directly, without building the command menu: the answer depends on the text, the key
  // and the global state set above.
  std::string shown = CommandDisplay(c.text, c.key);
  EXPECT_EQ(shown, c.shown);
  // Holds even for a value that had to be cut; a text of another length would no longer fit the
  // box laid out for it.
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
