/*
 * Drives a menu choice with scripted keys and clicks and checks the item it ends on, the levels
 * left open, the emulated screen, the hooks and the heap. A fixture builds one three-branch menu
 * per test; its key reader pulls from a global script, and the choice must use up that script
 * exactly unless a test expects it to break off. Two tables of cases cover moving by keys and
 * clicks and jumping straight to an item by its key. The last tests work on the key table alone,
 * without a menu. Reader, hooks, flags and key table are globals, so they are set up or put back
 * around the tests.
 */
#include "engine/menu_choice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "effects/window_effects.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "engine/reset.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/heap.h"

namespace tdms {
namespace {

constexpr FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
constexpr MenuColors kColors = {0x1F, 0x1E, 0x17, 0x70, 0x1C, 0x30, 0x18, 0x08};
// F10 as an exit-key character: its scan code 0x44 with the high bit set, as KeyCharacters checks
// through KeyCharOf.
constexpr Byte kF10Char = 0xC4;

// Scripted keys. A click carries the cell it lands on.
struct ScriptKey {
  Word word;
  // One-based screen cell; column 0 marks an ordinary key, for which the reader leaves the click
  // position alone.
  int col = 0, row = 0;
};
std::deque<ScriptKey> gScript;
int gReads = 0;

// Reads the next scripted key. A script that runs dry answers Esc, which
// closes every level and ends the choice, so no test can hang.
Word ScriptReader() {
  // Counted before the empty check, so reads past the end of the script are counted too.
  ++gReads;
  if (gScript.empty()) {
    ADD_FAILURE() << "the choice asked for more keys than the script has";
    return keys::kEsc;
  }
  ScriptKey k = gScript.front();
  gScript.pop_front();
  if (k.col) {
    // The engine keeps clicks relative to the mouse window, so the window's offset is taken off
    // here and the choice has to add it back. With offsets 2 and 1, a click on cell (20, 2) is
    // stored as (18, 1).
    ClickCol = Byte(k.col - MouseColLo);
    ClickRow = Byte(k.row - MouseRowLo);
  }
  return k.word;
}

ScriptKey Click(int col, int row) { return {keys::kMouseLeft, col, row}; }
ScriptKey K(Word w) { return {w}; }
ScriptKey Ch(char c) { return {keys::OfChar(Byte(c))}; }

// Filled by RecordHook in call order. Tests that care about one step clear it just before that
// step.
std::vector<LongInt> gHookKeys;
void RecordHook(LongInt key) { gHookKeys.push_back(key); }

struct HelpCall {
  Byte code;
  void* data;
  Word index;
};
std::vector<HelpCall> gHelpCalls;
void RecordHelp(Byte code, void* data, Word index) {
  gHelpCalls.push_back({code, data, index});
}

// The test menu: a bar across the top with three items.
//   " File " (100) opens a pull-down: Open 101, Save 102 (opens a box with
//   Disk 111 and Net 112), Close 103, "Exit" 104 whose selection character
//   is the 'x'.
//   " Edit " (200) opens nothing.
//   " View " (300) opens Zoom 301 and Full 302.
class MenuChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine(PcMachine::kVga, 25, false);
    StartEngine();
    MenuKeyReader = ScriptReader;
    MenuItemHook = RecordHook;
    gScript.clear();
    gReads = 0;
    gHookKeys.clear();
    gHelpCalls.clear();

    // F10 is the one exit key of this menu. It ends a choice with command 1 and leaves the open
    // levels standing, which lets a test stop at a chosen point and inspect the screen.
    CharSet exits;
    exits.Add(kF10Char);
    m = NewMenu(exits, nullptr);
    // Bar items sit at the box's left column plus their own position: 1 + 2 puts " File " on
    // columns 3 to 8, and 1 + 10 puts " Edit " on 11 to 16.
    SubMenu(1, 1, 25, Horizontal, kDouble, kColors, "");
    MenuItem(" File ", 2, 2, 100, "file help");
    // A submenu hangs from the item defined just before it, and PopSublevel goes back to the level
    // of that item. So Close and Exit, added after the Save box is popped, join Open and Save in
    // the File pull-down.
    SubMenu(2, 3, 25, Vertical, kDouble, kColors, "");
    MenuItem("Open", 1, 1, 101, "open help");
    MenuItem("Save", 2, 1, 102, "save help");
    SubMenu(10, 5, 25, Vertical, kDouble, kColors, "");
    MenuItem("Disk", 1, 1, 111, "");
    MenuItem("Net", 2, 1, 112, "");
    PopSublevel();
    MenuItem("Close", 3, 1, 103, "");
    MenuItem("Exit", 4, 2, 104, "");
    PopSublevel();
    MenuItem(" Edit ", 10, 2, 200, "edit help");
    MenuItem(" View ", 18, 2, 300, "");
    SubMenu(18, 3, 25, Vertical, kDouble, kColors, "");
    MenuItem("Zoom", 1, 1, 301, "");
    MenuItem("Full", 2, 1, 302, "");
    PopSublevel();
    PopSublevel();
    ResetMenu(m);
    // Failures while building are held back until the status is read, so one check after ResetMenu
    // covers every call above.
    ASSERT_EQ(MenuStatus(), 0);
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    // Reading the status also clears it, which drops a failure that a test left pending before the
    // menu is disposed of.
    MenuStatus();
    DisposeMenu(m);
    // The count covers the whole heap, so a test that builds a second menu must dispose of it
    // before it ends.
    EXPECT_EQ(HeapBlocksInUse(), 0) << "a level node or buffer leaked";
    // Some prepare steps change the key table, which this call rebuilds for the next test.
    InitMenuChoiceDefaults();
  }

  // Runs one choice on the fixture's menu and returns its result. Leftover keys fail here and
  // missing keys fail in ScriptReader, so a script has to match the number of reads exactly. Tests
  // in which the choice breaks off early, or that use another menu, call MenuChoice themselves.
  LongInt Choose(std::vector<ScriptKey> script) {
    gScript.assign(script.begin(), script.end());
    LongInt r = MenuChoice(m, selectKey);
    EXPECT_TRUE(gScript.empty()) << gScript.size() << " keys left unread";
    return r;
  }

  // Keys of the first items of the open levels, outermost first, and the
  // current item of the innermost one.
  std::vector<LongInt> OpenLevels() const {
    std::vector<LongInt> out;
    // The list starts at the innermost level, so each key is inserted at the front to turn the
    // order round. A level without items gives 0.
    for (LevelNode* n = m->Levels; n; n = n->Next)
      out.insert(out.begin(), n->Sub->FirstItem ? n->Sub->FirstItem->Key : 0);
    return out;
  }
  // 0 stands for no open level or no current item, so a closed menu can be asked as well.
  LongInt CurrentKey() const {
    return m->Current && m->Current->CurrentItem ? m->Current->CurrentItem->Key : 0;
  }
  ItemDesc* Item(LongInt key) {
    ItemDesc* it = nullptr;
    EXPECT_TRUE(FindMenuItem(m, key, it));
    return it;
  }

  Menu m = nullptr;
  // Starts at a value that no case expects, so a choice that fails to set it shows up.
  Byte selectKey = 0xEE;
  HeadlessHost screen;  // reads video memory back
};

// ---------------------------------------------------------------------------
// Keys and clicks: each case is a script, the result and the levels left
// open. Cells: the bar items are on row 2 (File 3-8, Edit 11-16, View
// 19-24); the File pull-down has Open to Exit on rows 4 to 7, columns 3-9;
// the Save box has Disk on row 6, columns 11-16; the View pull-down has
// Zoom and Full on rows 4 and 5, columns 19-24.

struct KeyCase {
  const char* name;
  // Runs after the fixture has built the menu and before the choice; null when the case needs no
  // change.
  void (*prepare)(Menu);
  std::vector<ScriptKey> script;
  LongInt result;
  Byte selectKey;
  Byte lastCommand;
  std::vector<LongInt> levels;  // first item keys of the open levels
  LongInt current;              // current item of the innermost level
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class MenuChoiceKeys : public MenuChoiceTest,
                       public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuChoiceKeys, EndsOnTheExpectedItem) {
  const KeyCase& c = GetParam();
  if (c.prepare) c.prepare(m);
  EXPECT_EQ(Choose(c.script), c.result);
  EXPECT_EQ(selectKey, c.selectKey);
  EXPECT_EQ(MenuLastCommand, c.lastCommand);
  EXPECT_EQ(OpenLevels(), c.levels);
  EXPECT_EQ(CurrentKey(), c.current);
  // Ending a choice does not take the menu down, whichever key ended it.
  EXPECT_TRUE(m->Displayed);
}

// Each level is known by the key of its first item: the bar by File, the pull-downs by Open and
// Zoom, the Save box by Disk. Disabling a first item does not change this, since OpenLevels reads
// the list and not the highlight.
constexpr LongInt kBar = 100, kFile = 101, kSave = 111, kView = 301;
const Word kEnter = keys::kEnter, kEsc = keys::kEsc, kUp = keys::kUp,
           kDown = keys::kDown, kLeft = keys::kLeft, kRight = keys::kRight,
           kHome = keys::kHome, kEnd = keys::kEnd;

void NoClickSelect(Menu) { MenuClickSelects = false; }
void AutoOpen(Menu) { MenuAutoOpen = true; }
void DisableSave(Menu m) { DisableMenuItem(m, 102); }
void DisableOpen(Menu m) { DisableMenuItem(m, 101); }
void DisableClose(Menu m) { DisableMenuItem(m, 103); }
void DisableAllButOpen(Menu m) {
  for (LongInt k : {102, 103, 104}) DisableMenuItem(m, k);
}
void DisableExit(Menu m) { DisableMenuItem(m, 104); }
// Exit keys are compared as characters, where Enter is 13. The cases using this show that the exit
// set is looked at before both the key bindings and the selection characters: Enter on the bar
// ends the choice instead of opening File.
void ExitOnEnterAndS(Menu m) {
  CharSet keys;
  keys.Add(13);
  keys.Add('s');
  SetMenuExitKeys(m, keys);
}
// The choice has no action of its own for command 14, so it ends and reports 14 as the last
// command, with F2's character 0xBC as the select key.
void F2IsCommand14(Menu) { ASSERT_TRUE(AddMenuCommand(14, 1, keys::F(2), 0)); }
// Binding a key to command 0 removes it from the table.
void UnbindCtrlE(Menu) { ASSERT_TRUE(AddMenuCommand(0, 1, keys::Ctrl('e'), 0)); }

// Leaving a pull-down sideways opens the neighbour's child at once: Enter, Left goes from File to
// View and opens it, so the next Enter chooses Zoom, 301. Edit has no child, so Enter, Right,
// Right lands on a closed View, 300, unless MenuAutoOpen keeps the opening pending across Edit.
// With MenuClickSelects off, a click on another item only moves the highlight and a click on the
// current one chooses it, hence the Up between the clicks on Exit in NoClickSelectFirstClickMoves.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuChoiceKeys,
    ::testing::Values(
        // Moving and choosing with keys.
        KeyCase{"EnterOpensThenChooses", nullptr, {K(kEnter), K(kEnter)}, 101, 13, 9,
                {kBar, kFile}, 101},
        KeyCase{"DownOnBarOpensThenNestedBox", nullptr,
                {K(kDown), K(kDown), K(kEnter), K(kEnter)}, 111, 13, 9,
                {kBar, kFile, kSave}, 111},
        KeyCase{"UpOnBarOpensThenChooses", nullptr, {K(kUp), K(kEnter)}, 101, 13, 9,
                {kBar, kFile}, 101},
        KeyCase{"UpOnFirstWrapsToLast", nullptr, {K(kEnter), K(kUp), K(kEnter)}, 104, 13, 9,
                {kBar, kFile}, 104},
        KeyCase{"DownOnLastWrapsToFirstSelectable", DisableOpen,
                {K(kEnter), K(kEnd), K(kDown), K(keys::F(10))}, 102, kF10Char, 1,
                {kBar, kFile}, 102},
        KeyCase{"UpOnFirstWrapsToLastSelectable", DisableExit,
                {K(kEnter), K(kUp), K(keys::F(10))}, 103, kF10Char, 1, {kBar, kFile}, 103},
        KeyCase{"RightWrapsAlongBar", nullptr, {K(kRight), K(kRight), K(kRight), K(kEsc)}, 100,
                27, 8, {kBar}, 100},
        KeyCase{"DownOnLastWrapsToFirst", nullptr,
                {K(kEnter), K(kEnd), K(kDown), K(kEnter)}, 101, 13, 9, {kBar, kFile}, 101},
        KeyCase{"EndThenHome", nullptr, {K(kEnter), K(kEnd), K(kHome), K(kEnter)}, 101, 13, 9,
                {kBar, kFile}, 101},
        KeyCase{"RightLeavesPullDownForItemWithout", nullptr,
                {K(kEnter), K(kRight), K(kEnter)}, 200, 13, 9, {kBar}, 200},
        KeyCase{"RightOnItemWithChildStillMovesAlongBar", nullptr,
                {K(kEnter), K(kDown), K(kRight), K(kEnter)}, 200, 13, 9, {kBar}, 200},
        KeyCase{"LeftWrapsAlongBarAndOpens", nullptr, {K(kEnter), K(kLeft), K(kEnter)}, 301,
                13, 9, {kBar, kView}, 301},
        KeyCase{"RightInBoxUnderBoxDoesNothing", nullptr,
                {K(kEnter), K(kDown), K(kEnter), K(kRight), K(kEnter)}, 111, 13, 9,
                {kBar, kFile, kSave}, 111},
        KeyCase{"LeftRightOnBarWithoutChildMove", nullptr,
                {K(kRight), K(kDown), K(kUp), K(kRight), K(kLeft), K(kEsc)}, 200, 27, 8,
                {kBar}, 200},
        KeyCase{"EscOnRootEnds", nullptr, {K(kRight), K(kEsc)}, 200, 27, 8, {kBar}, 200},
        KeyCase{"EscClosesOneLevel", nullptr,
                {K(kEnter), K(kDown), K(kEnter), K(kEsc), K(kDown), K(kEnter)}, 103, 13, 9,
                {kBar, kFile}, 103},
        KeyCase{"RightButtonActsAsEsc", nullptr, {K(kEnter), K(keys::kMouseRight), K(kEsc)},
                100, 27, 8, {kBar}, 100},
        KeyCase{"ControlKeysMove", nullptr,
                {K(keys::Ctrl('x')), K(keys::Ctrl('z')), K(keys::Ctrl('z')),
                 K(keys::Ctrl('z')), K(keys::Ctrl('e')), K(kEnter)},
                103, 13, 9, {kBar, kFile}, 103},
        KeyCase{"TwoKeyHomeAndEnd", nullptr,
                {K(kEnter), K(keys::Ctrl('q')), K(keys::Ctrl('c')), K(keys::Ctrl('q')),
                 Ch('r'), K(keys::Ctrl('d')), K(kEnter)},
                200, 13, 9, {kBar}, 200},
        KeyCase{"UnboundKeysIgnored", nullptr,
                {K(keys::kPgDn), K(keys::Ctrl('b')), K(keys::Ctrl('q')), K(keys::Ctrl('b')),
                 Ch(0x7F), K(kEnter), K(kEnter)},
                101, 13, 9, {kBar, kFile}, 101},
        KeyCase{"UnboundCtrlEIgnored", UnbindCtrlE,
                {K(kEnter), K(kDown), K(keys::Ctrl('e')), K(kDown), K(kEnter)}, 103, 13, 9,
                {kBar, kFile}, 103},
        // Selection characters.
        KeyCase{"SelectionCharLower", nullptr, {K(kEnter), Ch('x')}, 104, 13, 9,
                {kBar, kFile}, 104},
        KeyCase{"SelectionCharUpperOnBarOpens", nullptr, {Ch('V'), Ch('f')}, 302, 13, 9,
                {kBar, kView}, 302},
        KeyCase{"UnmatchedCharsIgnored", nullptr,
                {K(kEnter), Ch('q'), Ch('#'), K(keys::OfChar(0x84)), K(kEnter)}, 101, 13, 9,
                {kBar, kFile}, 101},
        KeyCase{"DisabledItemsCharSkipped", DisableClose, {K(kEnter), Ch('c'), Ch('o')}, 101,
                13, 9, {kBar, kFile}, 101},
        // Exit keys and unnamed commands.
        KeyCase{"ExitKeyInPullDown", nullptr, {K(kEnter), K(kDown), K(keys::F(10))}, 102,
                kF10Char, 1, {kBar, kFile}, 102},
        KeyCase{"ExitKeyBeatsBinding", ExitOnEnterAndS, {K(kEnter)}, 100, 13, 1, {kBar}, 100},
        KeyCase{"ExitKeyBeatsSelectionChar", ExitOnEnterAndS,
                {K(kDown), K(kDown), K(kDown), Ch('s')}, 103, 's', 1, {kBar, kFile}, 103},
        KeyCase{"UnnamedCommandEnds", F2IsCommand14, {K(kRight), K(keys::F(2))}, 200, 0xBC,
                14, {kBar}, 200},
        // Disabled items.
        KeyCase{"DownSkipsDisabled", DisableSave, {K(kEnter), K(kDown), K(kEnter)}, 103, 13, 9,
                {kBar, kFile}, 103},
        KeyCase{"OpensOnFirstSelectable", DisableOpen, {K(kEnter), K(kEnter), K(kEnter)}, 111, 13, 9,
                {kBar, kFile, kSave}, 111},
        KeyCase{"HomeStopsOnFirstSelectable", DisableOpen,
                {K(kEnter), K(kEnd), K(kHome), K(kUp), K(kEnter)}, 104, 13, 9, {kBar, kFile},
                104},
        KeyCase{"HomeStaysWhenAllBeforeDisabled", DisableOpen,
                {K(kEnter), K(kHome), K(kEnter), K(kEnter)}, 111, 13, 9, {kBar, kFile, kSave},
                111},
        KeyCase{"EndStopsOnLastSelectable", DisableExit, {K(kEnter), K(kEnd), K(kEnter)}, 103,
                13, 9, {kBar, kFile}, 103},
        KeyCase{"LoneSelectableStays", DisableAllButOpen,
                {K(kEnter), K(kDown), K(kUp), K(kEnter)}, 101, 13, 9, {kBar, kFile}, 101},
        // Auto-open after moving along the bar.
        KeyCase{"WithoutAutoOpenNeighbourStaysClosed", nullptr,
                {K(kEnter), K(kRight), K(kRight), K(kEsc)}, 300, 27, 8, {kBar}, 300},
        KeyCase{"AutoOpenOpensNextChild", AutoOpen, {K(kEnter), K(kRight), K(kRight), K(kEnter)},
                301, 13, 9, {kBar, kView}, 301},
        // Right onto Edit leaves an open pending; the click opens View without
        // using it; Right from View's pull-down reaches File, whose opening
        // uses it up, so Down onto Save does not open Save's box.
        KeyCase{"PendingOpenIsUsedUpByTheMoveAlongTheBar", AutoOpen,
                {K(kEnter), K(kRight), Click(20, 2), K(kRight), K(kDown), K(keys::F(10))}, 102,
                kF10Char, 1, {kBar, kFile}, 102},
        // Clicks.
        KeyCase{"ClickOpensAndChooses", nullptr, {Click(5, 2), Click(5, 5), Click(12, 6)}, 111, 13, 9,
                {kBar, kFile, kSave}, 111},
        KeyCase{"ClickOnBarItemOpens", nullptr, {Click(20, 2), Click(24, 5)}, 302, 13, 9,
                {kBar, kView}, 302},
        KeyCase{"ClickAtBoxEdgeHits", nullptr, {K(kEnter), Click(9, 7)}, 104, 13, 9,
                {kBar, kFile}, 104},
        KeyCase{"ClickOnParentItemWithChild", nullptr, {K(kEnter), Click(19, 2), K(kEnter)}, 301,
                13, 9, {kBar, kView}, 301},
        KeyCase{"ClickOnParentItemWithoutChild", nullptr, {K(kEnter), Click(16, 2), K(kEnter)},
                200, 13, 9, {kBar}, 200},
        KeyCase{"ClickOnOwnParentItemDoesNothing", nullptr,
                {K(kEnter), Click(3, 2), K(kDown), K(kDown), K(kEnter)}, 103, 13, 9,
                {kBar, kFile}, 103},
        KeyCase{"ClickOnNothing", nullptr, {K(kEnter), Click(50, 20), Click(10, 4), K(kEnter)},
                101, 13, 9, {kBar, kFile}, 101},
        KeyCase{"ClickOnDisabledItem", DisableClose, {K(kEnter), Click(4, 6), K(kEnter)}, 101, 13,
                9, {kBar, kFile}, 101},
        KeyCase{"NoClickSelectFirstClickMoves", NoClickSelect,
                {K(kEnter), Click(4, 7), K(kUp), Click(4, 7), Click(4, 7)}, 104, 13, 9,
                {kBar, kFile}, 104},
        KeyCase{"NoClickSelectCurrentChooses", NoClickSelect, {K(kEnter), Click(4, 4)}, 101, 13,
                9, {kBar, kFile}, 101},
        KeyCase{"NoClickSelectParentItemOnlyMoves", NoClickSelect,
                {K(kEnter), Click(20, 2), K(kEnter), K(kEnter)}, 301, 13, 9, {kBar, kView},
                301}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The loop itself.

// A shadowed box at column 70 is cut at column 78; the rest of its long item
// is not drawn, so a click there must not choose the item.
TEST_F(MenuChoiceTest, ClickBesideABoxCutAtTheEdgeMissesTheHiddenText) {
  Menu w = NewMenu(CharSet{}, nullptr);
  SubMenu(70, 10, 25, Vertical, kDouble, kColors, "");
  MenuItem("A long item name", 1, 1, 501, "");
  MenuItem("Short", 2, 1, 502, "");
  PopSublevel();
  // The shadow takes two columns, so on an 80-column screen the box may reach column 78 at most,
  // although its 16-character item asks for more.
  SetMenuMode(w, false, true, false);
  ResetMenu(w);
  ASSERT_EQ(MenuStatus(), 0);

  struct Case {
    std::vector<ScriptKey> script;
    LongInt chosen;
  };
  // Down first moves to Short, so the two outcomes differ: a click that misses leaves Short
  // current for Enter, 502, while a click that hits chooses the long item by itself, 501, and
  // needs no Enter.
  const Case cases[] = {
      {{K(keys::kDown), Click(79, 11), K(keys::kEnter)}, 502},  // beyond the cut
      {{K(keys::kDown), Click(72, 11)}, 501},                   // on the shown text
  };
  for (const Case& c : cases) {
    gScript.assign(c.script.begin(), c.script.end());
    EXPECT_EQ(MenuChoice(w, selectKey), c.chosen);
    EXPECT_TRUE(gScript.empty());
    EXPECT_EQ(w->Root->Right, 78);
    // Puts the highlight back on the first item, from which the next script's Down has to start.
    ResetMenu(w);
  }
  DisposeMenu(w);
}

// Moves between boxes stacked on boxes, and a bar opened from a box:
//   root box: A 1 (opens box VA), B 2
//   VA: X 11 (opens bar HX), Y 12 (opens box VY), W 13
//   HX: P 111, Q 112          VY: Z 121
TEST_F(MenuChoiceTest, MovesInBoxesUnderBoxesAndInABarUnderABox) {
  Menu w = NewMenu(CharSet{}, nullptr);
  SubMenu(1, 1, 25, Vertical, kDouble, kColors, "");
  MenuItem("A", 1, 1, 1, "");
  SubMenu(5, 2, 25, Vertical, kDouble, kColors, "");
  MenuItem("X", 1, 1, 11, "");
  SubMenu(10, 3, 25, Horizontal, kDouble, kColors, "");
  MenuItem("P", 1, 1, 111, "");
  MenuItem("Q", 3, 1, 112, "");
  PopSublevel();
  MenuItem("Y", 2, 1, 12, "");
  SubMenu(10, 4, 25, Vertical, kDouble, kColors, "");
  MenuItem("Z", 1, 1, 121, "");
  PopSublevel();
  MenuItem("W", 3, 1, 13, "");
  PopSublevel();
  MenuItem("B", 2, 1, 2, "");
  PopSublevel();
  ResetMenu(w);
  ASSERT_EQ(MenuStatus(), 0);

  struct Case {
    const char* what;
    std::vector<ScriptKey> script;
    LongInt chosen;
    // Number of levels open when the choice ends, the root included.
    std::size_t levels;
  } cases[] = {
      {"Left in a box under a box opens the child", {K(kEnter), K(kLeft), K(kEnter)}, 111, 3},
      {"Right in a box under a box opens the child", {K(kEnter), K(kRight), K(kEnter)}, 111, 3},
      {"Right on an item without a child does nothing",
       {K(kEnter), K(kUp), K(kRight), K(kEnter)}, 13, 2},
      {"Left in the bar moves along it", {K(kEnter), K(kRight), K(kLeft), K(kEnter)}, 112, 3},
      {"Down in the bar moves the box below and opens", {K(kEnter), K(kRight), K(kDown),
       K(kEnter)}, 121, 3},
      {"Up in the bar moves the box above, wrapping", {K(kEnter), K(kRight), K(kUp),
       K(kEnter)}, 13, 2},
      {"Up on the root box wraps", {K(kUp), K(kEnter)}, 2, 1},
  };
  for (const Case& c : cases) {
    gScript.assign(c.script.begin(), c.script.end());
    EXPECT_EQ(MenuChoice(w, selectKey), c.chosen) << c.what;
    EXPECT_TRUE(gScript.empty()) << c.what;
    std::size_t levels = 0;
    for (LevelNode* n = w->Levels; n; n = n->Next) ++levels;
    EXPECT_EQ(levels, c.levels) << c.what;
    // Erasing closes the levels the case left open and the reset returns the highlights, so each
    // case starts at A with nothing shown.
    EraseMenu(w, false);
    ResetMenu(w);
  }
  DisposeMenu(w);
}

// Turns ASCII lower case into capitals without changing the length, so the columns checked on the
// screen stay the same. The item key is ignored.
std::string ShoutingItems(const std::string& text, LongInt) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 0x20);
  return out;
}

// Every choice and every selection draws with its own menu's display
// function, whatever another menu left in effect.
TEST_F(MenuChoiceTest, ItemsAreDrawnWithTheMenusOwnDisplayFunction) {
  m->UserProc = ShoutingItems;
  // Reads columns 3 to 9, the inside of the File pull-down: one blank, the text, then blanks up to
  // seven cells. On row 2 the first six of these cells are the bar's " File ".
  auto rowText = [this](int row) {
    std::string t;
    for (int c = 3; c <= 9; ++c) t += char(screen.CharAt(c, row));
    return t;
  };
  MenuDisplayProc = nullptr;
  Choose({K(kEnter), K(keys::F(10))});
  EXPECT_EQ(rowText(4), " OPEN  ");
  EXPECT_EQ(rowText(5), " SAVE  ");
  EXPECT_EQ(rowText(2).substr(0, 6), " FILE ");

  MenuDisplayProc = nullptr;  // as another menu without one would leave it
  // The pull-down is already on the screen, so Down redraws just the items it leaves and reaches.
  // Both must come out in capitals although the global display function was cleared.
  Choose({K(kDown), K(keys::F(10))});
  EXPECT_EQ(rowText(4), " OPEN  ");
  EXPECT_EQ(rowText(5), " SAVE  ");

  MenuDisplayProc = nullptr;
  // The highlight goes from Save to Close, so rows 5 and 6 are the ones drawn again.
  SelectMenuItem(m, 103);
  EXPECT_EQ(rowText(5), " SAVE  ");
  EXPECT_EQ(rowText(6), " CLOSE ");
}

TEST_F(MenuChoiceTest, SecondChoiceResumesWhereTheFirstEnded) {
  // The first choice ends on Close with the pull-down open. The second needs a single Down to
  // reach Exit, which shows that neither the levels nor the highlight were reset in between.
  EXPECT_EQ(Choose({K(kEnter), K(kDown), K(kDown), K(kEnter)}), 103);
  EXPECT_EQ(Choose({K(kDown), K(kEnter)}), 104);
  EXPECT_EQ(OpenLevels(), (std::vector<LongInt>{kBar, kFile}));
}

TEST_F(MenuChoiceTest, PendingFailureReturnsAtOnceWithoutDrawing) {
  MenuErrorCode = 1;
  // The cell at (1, 1) is the corner of the bar's frame, so it would change if the menu were
  // drawn.
  Byte before = screen.CharAt(1, 1);
  EXPECT_EQ(Choose({}), 0);
  EXPECT_EQ(selectKey, 0);
  EXPECT_EQ(gReads, 0);
  EXPECT_FALSE(m->Displayed);
  EXPECT_EQ(screen.CharAt(1, 1), before);
}

TEST_F(MenuChoiceTest, FailureWhileOpeningEndsTheChoice) {
  // The first read opens the File pull-down; its level node cannot be had.
  gScript.assign({K(kEnter), K(kEnter)});
  // The failure is armed inside the reader, after the bar has opened, so that it hits the
  // allocations made for the first key. An argument of 1 fails the next allocation, here the level
  // node.
  MenuKeyReader = [] {
    Word w = ScriptReader();
    HeapFailAfter(1);
    return w;
  };
  EXPECT_EQ(MenuChoice(m, selectKey), 0);
  EXPECT_EQ(selectKey, 0);
  // The second Enter stays unread because the failure ends the choice first. That is why the
  // script is loaded by hand: Choose would report the leftover key.
  EXPECT_EQ(gReads, 1);
  // 0 turns the forced failure off again, so later allocations succeed.
  HeapFailAfter(0);
  EXPECT_EQ(MenuStatus(), 1);
  EraseMenu(m, false);
}

// The File pull-down's help row or box cannot be saved: the choice ends at
// its next pass with 0 and character 0, and what did open stays open.
TEST_F(MenuChoiceTest, SaveBufferFailureWhileOpeningEndsTheChoice) {
  Choose({K(keys::F(10))});
  const std::string barOnly = screen.ScreenText();
  for (LongInt failing : {2, 3}) {  // after the level node: help row, box
    // The reader is a plain function pointer, so its lambda cannot capture. A static can be used
    // without capturing, and it is assigned anew on each pass because its initialiser would run
    // just once.
    static LongInt fail;
    fail = failing;
    gScript.assign({K(kEnter), K(kEnter)});
    gReads = 0;
    MenuKeyReader = [] {
      Word w = ScriptReader();
      HeapFailAfter(fail);
      return w;
    };
    EXPECT_EQ(MenuChoice(m, selectKey), 0) << failing;
    EXPECT_EQ(selectKey, 0) << failing;
    EXPECT_EQ(gReads, 1) << failing;
    HeapFailAfter(0);
    // This read also clears the failure; if it stayed pending, the Choose further down would
    // return at once.
    EXPECT_EQ(MenuStatus(), 1) << failing;
    EXPECT_TRUE(m->Displayed);
    EXPECT_NE(screen.Row(2).find(" File "), std::string::npos) << failing;
    EraseMenu(m, false);
    // Opens the bar afresh after the failed attempt. An identical screen shows that the
    // half-opened pull-down left nothing behind.
    Choose({K(keys::F(10))});
    EXPECT_EQ(screen.ScreenText(), barOnly) << failing;
    EXPECT_EQ(OpenLevels(), (std::vector<LongInt>{kBar})) << failing;
  }
}

TEST_F(MenuChoiceTest, ItemHookFollowsEveryMove) {
  // With Open the only selectable item, Down has nowhere to go. The second 101 below shows that
  // the hook is called even when the highlight stays put.
  DisableAllButOpen(m);
  Choose({K(kEnter), K(kDown), K(kEsc), K(kRight), K(kEsc)});
  // Root opens on File; File's pull-down opens on Open; Down stays on Open;
  // Esc closes it (File again); Right moves to Edit.
  EXPECT_EQ(gHookKeys, (std::vector<LongInt>{100, 101, 101, 100, 200}));
}

TEST_F(MenuChoiceTest, HelpCallsTheHookWithTheCurrentKey) {
  MenuHelpHook = RecordHelp;
  // F1 and both buttons pressed together are bound to the same help command, hence two calls.
  // Neither ends the choice: Down and Enter must still be read afterwards for Choose to pass.
  Choose({K(kEnter), K(kDown), K(keys::F(1)), K(keys::kMouseBoth), K(kDown), K(kEnter)});
  ASSERT_EQ(gHelpCalls.size(), 2u);
  for (const HelpCall& h : gHelpCalls) {
    EXPECT_EQ(h.code, 3);
    EXPECT_EQ(h.data, static_cast<void*>(m));
    // The index handed to the hook is the key of the current item, here Save, and not its position
    // in the box.
    EXPECT_EQ(h.index, 102);
  }
}

TEST_F(MenuChoiceTest, HelpWithoutHookDoesNothing) {
  // Help with no hook installed still has to read on to the final Enter, which chooses Open.
  EXPECT_EQ(Choose({K(kEnter), K(keys::F(1)), K(keys::kMouseBoth), K(kEnter)}), 101);
}

TEST_F(MenuChoiceTest, EscBackToTheBarRestoresItsHighlightAndHelpLine) {
  // Save's help line is on row 25 while the pull-down is open; closing it
  // must put File's back along with File's highlight on the bar.
  Choose({K(kEnter), K(kDown), K(kEsc), K(keys::F(10))});
  EXPECT_EQ(OpenLevels(), (std::vector<LongInt>{kBar}));
  EXPECT_EQ(screen.Row(25).substr(0, 10), "file help ");
  // Column 3 is where File starts on the bar and column 11 where Edit does, so the pair shows one
  // item lit and its neighbour plain.
  EXPECT_EQ(screen.AttrAt(3, 2), kColors.SelectColor);
  EXPECT_EQ(screen.AttrAt(11, 2), kColors.BodyColor);
  EXPECT_EQ(m->Root->CurrentItem->Key, 100);
}

TEST_F(MenuChoiceTest, MovingTheHighlightShowsOnTheScreen) {
  // Row 4 is Open, row 5 is Save inside the File pull-down.
  Choose({K(kEnter), K(kDown), K(keys::F(10))});
  EXPECT_EQ(screen.AttrAt(3, 4), kColors.BodyColor);
  EXPECT_EQ(screen.AttrAt(3, 5), kColors.SelectColor);
  EXPECT_EQ(screen.AttrAt(9, 5), kColors.SelectColor);  // whole interior width
  EXPECT_EQ(screen.Row(25).substr(0, 9), "save help");
  Choose({K(kUp), K(keys::F(10))});
  EXPECT_EQ(screen.AttrAt(3, 4), kColors.SelectColor);
  EXPECT_EQ(screen.AttrAt(3, 5), kColors.BodyColor);
  // Column 3 is the blank in front of the text, so the S is on column 4 and the a on column 5.
  // Once the highlight leaves the item, its selection character has its own colour again.
  EXPECT_EQ(screen.AttrAt(4, 5), kColors.SelCharColor);  // Save's 'S'
  EXPECT_EQ(screen.AttrAt(5, 5), kColors.BodyColor);
  EXPECT_EQ(screen.Row(25).substr(0, 9), "open help");
}

TEST_F(MenuChoiceTest, LeavingAPullDownRestoresTheScreen) {
  std::string before = screen.ScreenText();
  Choose({K(keys::F(10))});
  std::string barOnly = screen.ScreenText();
  EXPECT_NE(barOnly, before);
  // Right from the pull-down closes it and lands on Edit, which has nothing to open. Left then
  // returns to File without opening it, since auto-open is off, so the screen must equal the one
  // with the bar alone.
  Choose({K(kEnter), K(kRight), K(kLeft), K(keys::F(10))});
  EXPECT_EQ(OpenLevels(), (std::vector<LongInt>{kBar}));
  EXPECT_EQ(screen.ScreenText(), barOnly);
  EraseMenu(m, false);
  // Taking the bar down as well must bring back the text that was there before the menu was first
  // drawn.
  EXPECT_EQ(screen.ScreenText(), before);
}

TEST_F(MenuChoiceTest, CursorComesBackAfterTheChoice) {
  SetCursorLines(6, 7);
  CursorToAbs(40, 12);
  bool hiddenDuring = false;
  MenuItemHook = [](LongInt) {};
  gScript.assign({K(kDown), K(kEnter)});
  // The reader cannot capture the local flag, so a static pointer leads to it.
  static bool* seen;
  seen = &hiddenDuring;
  // On PC hardware, bit 5 (0x20) of the cursor's start line switches the cursor off, which makes
  // hiding visible from inside a read.
  MenuKeyReader = [] {
    *seen = (CursorStartLine() & 0x20) != 0;
    return ScriptReader();
  };
  MenuChoice(m, selectKey);
  EXPECT_TRUE(hiddenDuring);
  EXPECT_EQ(CursorColAbs(), 40);
  EXPECT_EQ(CursorRowAbs(), 12);
  EXPECT_EQ(CursorStartLine(), 6);
  EXPECT_EQ(CursorEndLine(), 7);
}

TEST_F(MenuChoiceTest, CursorStaysShownWhenNotToBeHidden) {
  SetCursorLines(6, 7);
  MenuHideCursor = false;
  static bool hiddenDuring;
  // Starts as true, the opposite of what is expected, so the check passes only if the reader ran
  // and saw the cursor shown.
  hiddenDuring = true;
  MenuKeyReader = [] {
    hiddenDuring = (CursorStartLine() & 0x20) != 0;
    return ScriptReader();
  };
  gScript.assign({K(kDown), K(kEnter)});
  EXPECT_EQ(MenuChoice(m, selectKey), 101);
  EXPECT_FALSE(hiddenDuring);
  EXPECT_EQ(CursorStartLine(), 6);
}

// The pointer and button chords while a choice runs, and what is left after.
bool gVisibleDuring, gChordsDuring;
// Samples both flags at every read, so after a choice they hold what was true at its last key.
Word MouseWatchingReader() {
  gVisibleDuring = MouseVisible;
  gChordsDuring = ButtonChords;
  return ScriptReader();
}

TEST_F(MenuChoiceTest, WithTheMouseOnThePointerShowsAndChordsCountWhileChoosing) {
  PcSetMouseInstalled(true);
  MouseReset();
  ASSERT_TRUE(MouseFound);
  EnableMenuMouse();
  // Enabling the mouse replaces the scripted reader with the engine's own, so the loop below has
  // to install its watching reader afterwards.
  EXPECT_EQ(MenuKeyReader, &NextKeyOrClick);
  EXPECT_TRUE(MenuMouseEnabled);
  EXPECT_TRUE(MouseEventsOn);

  // Runs with the pointer hidden and then shown beforehand, because the choice has to bring back
  // the earlier state and not just hide the pointer.
  for (bool visibleBefore : {false, true}) {
    if (visibleBefore) MouseOn();
    else MouseOff();
    // Chords start off, so the test can see them switched on while choosing and off again
    // afterwards.
    ButtonChords = false;
    gVisibleDuring = gChordsDuring = false;
    MenuKeyReader = MouseWatchingReader;
    EXPECT_EQ(Choose({K(kDown), K(keys::F(10))}), 101);
    EXPECT_TRUE(gVisibleDuring) << visibleBefore;
    EXPECT_TRUE(gChordsDuring) << visibleBefore;
    EXPECT_EQ(MouseVisible, visibleBefore);
    EXPECT_FALSE(ButtonChords);
    EraseMenu(m, false);
  }
  MouseOff();
  ButtonChords = true;
}

TEST_F(MenuChoiceTest, WithTheMouseOffTheChoiceLeavesPointerAndChordsAlone) {
  PcSetMouseInstalled(true);
  MouseReset();
  ASSERT_TRUE(MouseFound);
  ButtonChords = false;
  // Both start as true so that the reader must have run for the checks below to pass.
  gVisibleDuring = gChordsDuring = true;
  // EnableMenuMouse is not called here: a mouse that is present does not by itself make the choice
  // show the pointer or count chords.
  MenuKeyReader = MouseWatchingReader;
  EXPECT_EQ(Choose({K(kDown), K(keys::F(10))}), 101);
  EXPECT_FALSE(gVisibleDuring);
  EXPECT_FALSE(gChordsDuring);
  EXPECT_FALSE(MouseVisible);
  ButtonChords = true;
}

TEST_F(MenuChoiceTest, EnableMenuMouseWithoutAMouseChangesNothing) {
  ASSERT_FALSE(MouseFound);
  EnableMenuMouse();
  // The reader set by the fixture is still in place; taking it away without a mouse would cut the
  // menu off from its keys.
  EXPECT_EQ(MenuKeyReader, &ScriptReader);
  EXPECT_FALSE(MenuMouseEnabled);
  EXPECT_FALSE(MouseEventsOn);
}

// Click cells are relative to the mouse window; the hit test needs the
// absolute cell, so the window's corner is added back.
TEST_F(MenuChoiceTest, ClickInAnOffsetMouseWindowHitsTheAbsoluteCell) {
  PcSetMouseInstalled(true);
  MouseReset();
  // The window's corner is one-based and the stored offsets are the corner less one: column 3
  // gives 2 and row 2 gives 1.
  SetMouseRect(3, 2, 80, 25);
  ASSERT_EQ(MouseColLo, 2);
  ASSERT_EQ(MouseRowLo, 1);
  EXPECT_EQ(Choose({Click(20, 2), Click(24, 5)}), 302);
  EXPECT_EQ(OpenLevels(), (std::vector<LongInt>{kBar, kView}));
}

// ---------------------------------------------------------------------------
// SelectMenuItem.

TEST_F(MenuChoiceTest, SelectOnTheCurrentLevelOnlyMovesTheHighlight) {
  Choose({K(kEnter), K(keys::F(10))});
  std::string frame = screen.Row(3);
  // Drops the keys recorded while the menu was opening, leaving what SelectMenuItem itself
  // reports.
  gHookKeys.clear();
  SelectMenuItem(m, 103);
  EXPECT_EQ(OpenLevels(), (std::vector<LongInt>{kBar, kFile}));
  EXPECT_EQ(CurrentKey(), 103);
  EXPECT_EQ(screen.AttrAt(3, 6), kColors.SelectColor);
  EXPECT_EQ(screen.AttrAt(3, 4), kColors.BodyColor);
  EXPECT_EQ(gHookKeys, (std::vector<LongInt>{103}));
}

// Reopened along the path, the screen is what the keys that lead there
// would have left: the File pull-down gone, View's open with Full lit.
TEST_F(MenuChoiceTest, SelectIntoAnotherBranchLeavesTheScreenTheKeysWould) {
  auto cells = [this] {
    std::vector<int> out;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) out.push_back(screen.CharAt(c, r) << 8 | screen.AttrAt(c, r));
    return out;
  };
  // Left wraps from File to View, the first Down opens its pull-down and the second reaches Full.
  Choose({K(kLeft), K(kDown), K(kDown), K(keys::F(10))});
  ASSERT_EQ(CurrentKey(), 302);
  const std::vector<int> byKeys = cells();
  // The reset makes File current again, so the second half starts from the first item and not from
  // the branch it is to reach.
  EraseMenu(m, false);
  ResetMenu(m);

  Choose({K(kEnter), K(kDown), K(keys::F(10))});
  gHookKeys.clear();
  SelectMenuItem(m, 302);
  EXPECT_EQ(cells(), byKeys);
  // The hook hears of the final item alone; passing through View on the bar is not reported.
  EXPECT_EQ(gHookKeys, (std::vector<LongInt>{302}));
}

struct SelectCase {
  const char* name;
  void (*prepare)(Menu);
  // Whether a choice first opens the File pull-down, with Open current, before the item is
  // selected.
  bool displayedFirst;
  LongInt key;
  bool displayed;
  std::vector<LongInt> levels;
  LongInt current;  // innermost open level's item, or the root's when closed
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectMenuItemPaths : public MenuChoiceTest,
                            public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectMenuItemPaths, OpensThePath) {
  const SelectCase& c = GetParam();
  if (c.prepare) c.prepare(m);
  if (c.displayedFirst) Choose({K(kEnter), K(keys::F(10))});
  SelectMenuItem(m, c.key);
  EXPECT_EQ(m->Displayed, c.displayed);
  EXPECT_EQ(OpenLevels(), c.levels);
  // With the menu closed there is no innermost level to ask, so the root's own current item is
  // taken.
  LongInt current = m->Displayed ? CurrentKey() : m->Root->CurrentItem->Key;
  EXPECT_EQ(current, c.current);
  // The next choice goes on from there.
  EXPECT_EQ(Choose({K(keys::F(10))}), c.current);
}

void DisableView(Menu m) { DisableMenuItem(m, 300); }

// The path is followed from the root. For 111 with Save disabled it gets as far as the File
// pull-down and stops there, with Open current. For 302 with View disabled it fails at the bar
// itself, so the menu is left off the screen, with Edit as the root's current item. An unknown or
// disabled target changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectMenuItemPaths,
    ::testing::Values(
        SelectCase{"FromClosedMenu", nullptr, false, 112, true, {kBar, kFile, kSave}, 112},
        SelectCase{"IntoAnotherBranch", nullptr, true, 302, true, {kBar, kView}, 302},
        SelectCase{"BarItem", nullptr, true, 200, true, {kBar}, 200},
        SelectCase{"UnknownKeyDoesNothing", nullptr, true, 999, true, {kBar, kFile}, 101},
        SelectCase{"DisabledKeyDoesNothing", DisableClose, true, 103, true, {kBar, kFile}, 101},
        SelectCase{"DisabledStepEndsPathThere", DisableSave, true, 111, true, {kBar, kFile},
                   101},
        SelectCase{"DisabledRootStepLeavesMenuClosed", DisableView, true, 302, false, {},
                   200}),
    [](const ::testing::TestParamInfo<SelectCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The key table.

TEST(MenuKeyTable, MarkerTextPrecedesTheTable) {
  const Byte* table = MenuKeyArray.data();
  // A length byte and 16 characters sit directly before the table, so the text can be read at
  // negative offsets from its first byte.
  EXPECT_EQ(table[-17], 16);
  EXPECT_EQ(std::memcmp(table - 16, "kvmenu key array", 16), 0);
}

struct BindingCase {
  std::vector<Word> keys;
  Byte command;
};

TEST(MenuKeyTable, DefaultBindings) {
  InitMenuChoiceDefaults();
  InitCommandKeys();
  const std::vector<BindingCase> cases = {
      {{keys::kUp}, 2},          {{keys::kDown}, 3},          {{keys::kLeft}, 6},
      {{keys::kRight}, 7},       {{keys::F(1)}, 10},          {{keys::kHome}, 11},
      {{keys::kEnd}, 12},        {{keys::Ctrl('e')}, 2},      {{keys::Ctrl('w')}, 2},
      {{keys::Ctrl('x')}, 3},    {{keys::Ctrl('z')}, 3},      {{keys::Ctrl('s')}, 6},
      {{keys::Ctrl('d')}, 7},    {{keys::kEsc}, 8},           {{keys::kEnter}, 9},
      {{keys::Ctrl('q'), keys::Ctrl('r')}, 11},               {{keys::Ctrl('q'), keys::Ctrl('c')}, 12},
      {{keys::kMouseLeft}, 13},  {{keys::kMouseRight}, 8},    {{keys::kMouseBoth}, 10},
      {{keys::Ctrl('a')}, 0},    {{keys::F(2)}, 0},           {{keys::OfChar('a')}, 1},
  };
  for (const BindingCase& c : cases) {
    gScript.clear();
    for (Word w : c.keys) gScript.push_back({w});
    Word last = 0;
    // A result of 0 means the key is not bound and 1 means a plain character. For a two-key
    // command, the key handed back is the second one.
    EXPECT_EQ(ReadCommand(std::span<const Byte>(MenuKeyArray), ScriptReader, last), c.command)
        << keys::Name(c.keys[0]);
    EXPECT_TRUE(gScript.empty());
    EXPECT_EQ(last, c.keys.back());
  }
  // Nothing past the 72 bytes of bindings.
  for (std::size_t i = 72; i < MenuKeyArray.size(); ++i) EXPECT_EQ(MenuKeyArray[i], 0) << i;
}

// The length byte counts the key bytes and the command, so an entry is one byte longer than it
// says. Seven extended keys of 4 bytes, eight control keys of 3, two key pairs of 4 and three
// mouse codes of 4 make 28 + 24 + 8 + 12 = 72.
TEST(MenuKeyTable, DefaultBytesAreTheStoredLayout) {
  InitMenuChoiceDefaults();
  // Written out by hand: length, key bytes, command; then zeros to index 89.
  std::array<Byte, 90> want = {
      3, 0x00, 0x48, 2,   3, 0x00, 0x50, 3,   3, 0x00, 0x4B, 6,   3, 0x00, 0x4D, 7,
      3, 0x00, 0x3B, 10,  3, 0x00, 0x47, 11,  3, 0x00, 0x4F, 12,
      2, 0x05, 2,         2, 0x17, 2,         2, 0x18, 3,         2, 0x1A, 3,
      2, 0x13, 6,         2, 0x04, 7,         2, 0x1B, 8,         2, 0x0D, 9,
      3, 0x11, 0x12, 11,  3, 0x11, 0x03, 12,
      3, 0x00, 0xEF, 13,  3, 0x00, 0xEE, 8,   3, 0x00, 0xED, 10,
  };
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(int(MenuKeyArray[i]), int(want[i])) << "index " << i;
}

TEST(MenuKeyTable, AddMenuCommandUsesTheWholeTable) {
  InitMenuChoiceDefaults();
  // The terminator sits at 72 and the last index is 89: four one-byte keys
  // (3 bytes each) and one extended key (4 bytes) fit, with one byte left.
  EXPECT_TRUE(AddMenuCommand(14, 1, keys::Ctrl('a'), 0));
  EXPECT_TRUE(AddMenuCommand(14, 1, keys::Ctrl('b'), 0));
  EXPECT_TRUE(AddMenuCommand(14, 1, keys::Ctrl('f'), 0));
  EXPECT_TRUE(AddMenuCommand(14, 1, keys::Ctrl('g'), 0));
  EXPECT_TRUE(AddMenuCommand(15, 1, keys::F(2), 0));
  // Four entries of 3 bytes move the end from 72 to 84. The F2 entry fills 84 to 87, from its
  // length to its command, and the terminator takes 88. Index 89 alone cannot hold another entry.
  EXPECT_EQ(MenuKeyArray[84], 3);
  EXPECT_EQ(MenuKeyArray[87], 15);
  EXPECT_FALSE(AddMenuCommand(14, 1, keys::Ctrl('h'), 0));  // full
  EXPECT_FALSE(AddMenuCommand(14, 1, keys::Ctrl('q'), 0));  // prefix of ^Q ^R
  // Command 0 frees the entry, and a new key of the same size can take over its place although the
  // end of the table is full.
  EXPECT_TRUE(AddMenuCommand(0, 1, keys::Ctrl('e'), 0));
  EXPECT_TRUE(AddMenuCommand(14, 1, keys::Ctrl('h'), 0));   // reuses ^E's place
  // The seven extended keys take the first 28 bytes, so the entry for ^E starts at 28 and its key
  // byte is at 29.
  EXPECT_EQ(MenuKeyArray[29], 0x08);
  // The second argument is the number of keys in the command. Three is refused, as there are
  // parameters for just two.
  EXPECT_FALSE(AddMenuCommand(14, 3, keys::Ctrl('h'), 0));
  // These tests have no fixture to clean up after them, so the shared table is rebuilt here.
  InitMenuChoiceDefaults();
}

// A key word has the character in its low byte and the scan code in its high byte. A nonzero
// character is returned as it is; otherwise the scan code is returned with its high bit set. Up,
// scan code 0x48, gives 0xC8, while the left button's 0xEF has that bit already and stays 0xEF.
// The word 0 gives 0x80.
TEST(MenuKeyTable, KeyCharacters) {
  const std::pair<Word, Byte> cases[] = {
      {keys::kEnter, 13},      {keys::kEsc, 27},     {keys::F(10), 0xC4},
      {keys::kMouseLeft, 0xEF}, {keys::kUp, 0xC8},   {0x0000, 0x80},
      {0x0084, 0x84},          {keys::F(1), 0xBB},
  };
  for (auto [word, ch] : cases) EXPECT_EQ(KeyCharOf(word), ch) << keys::Name(word);
}

}  // namespace
}  // namespace tdms
