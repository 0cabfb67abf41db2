// Item layout, item and box drawing, and erasing that gives the screen back
// exactly, checked on the emulated screen.
#include "engine/menu_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effects/window_effects.h"
#include "engine/menu_choice.h"
#include "engine/menu_model.h"
#include "engine/reset.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "util/heap.h"
#include "util/strings.h"

namespace tdms {
namespace {

constexpr FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
constexpr FrameArray kNoFrame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Frame, header, body, select, selection char, help, disabled, shadow.
constexpr MenuColors kColors = {0x1B, 0x1F, 0x17, 0x70, 0x1E, 0x30, 0x18, 0x08};

std::vector<Word> Screen() {
  std::vector<Word> cells;
  for (int r = 0; r < PcScreenRows(); ++r)
    for (int c = 0; c < PcScreenColumns(); ++c) cells.push_back(PcVisibleCell(r, c));
  return cells;
}
Word Cell(int col, int row) { return PcVisibleCell(row - 1, col - 1); }
Byte AttrAt(int col, int row) { return Byte(Cell(col, row) >> 8); }
std::string TextAt(int col, int row, int n) {
  std::string s;
  for (int c = col; c < col + n; ++c) s += char(Cell(c, row) & 0xFF);
  return s;
}

std::vector<LongInt> gHookKeys;
void RecordHook(LongInt key) { gHookKeys.push_back(key); }

class MenuDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { PowerOn(PcMachine::kVga); }
  void TearDown() override {
    SetActiveHost(nullptr);
    MenuItemHook = nullptr;
  }

  void PowerOn(PcMachine machine) {
    SetActiveHost(&clock_);
    // The mouse driver is there, but left to the tests of the pointer.
    ResetEngine(machine);
    ScreenStartup();
    gHookKeys.clear();
    Patterned();
  }

  // A background where neighbouring cells differ in character and colour,
  // so that any cell put back in the wrong place shows.
  static void Patterned() {
    for (Byte r = 1; r <= ScreenHeight; ++r)
      for (Byte c = 1; c <= ScreenWidth; ++c)
        PutString(std::string(1, char('a' + (r * 7 + c) % 26)), r, c,
                  Byte(1 + (r * 3 + c) % 14));
  }

  HeadlessHost clock_;  // virtual time: exploding boxes pause without sleeping
};

// A vertical box at (8, 8) holding "Open file", "Save file", "Save all".
Menu ThreeItemBox(const FrameArray& frame, Byte helpRow = 0) {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(8, 8, helpRow, Vertical, frame, kColors, "");
  MenuItem("Open file", 1, 1, 11, "Opens a file");
  MenuItem("Save file", 2, 1, 12, "Saves the file");
  MenuItem("Save all", 3, 6, 13, "Saves every file");
  PopSublevel();
  ResetMenu(m);
  return m;
}

ItemDesc* Nth(SubMenuDesc* s, int n) {
  ItemDesc* i = s->FirstItem;
  while (n-- > 0) i = i->Next;
  return i;
}

TEST_F(MenuDrawTest, ItemLayoutOfEachKindOfBox) {
  struct Case {
    const char* what;
    MenuOrientation orientation;
    FrameArray frame;
    int item;  // index in the box
    std::string text;
    int row, col, sel;
  };
  const std::vector<Case> cases = {
      // Framed box from column 8 to 20: a blank, the name, padded to 11.
      {"framed vertical", Vertical, kDouble, 0, " Open file ", 9, 9, 2},
      {"framed vertical short name", Vertical, kDouble, 2, " Save all  ", 11, 9, 7},
      // No frame: from column Left, no blank, padded to the box width.
      {"unframed vertical", Vertical, kNoFrame, 0, "Open file", 8, 8, 1},
      {"unframed vertical short name", Vertical, kNoFrame, 2, "Save all ", 10, 8, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InitMenuEngine();
    Menu m = ThreeItemBox(c.frame);
    ASSERT_EQ(MenuStatus(), 0);
    std::string text;
    int row = 0, col = 0, sel = 0;
    ItemLayout(*m->Root, *Nth(m->Root, c.item), text, row, col, sel);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(sel, c.sel);
    DisposeMenu(m);
  }

  // Bars: the name unchanged, on the row inside the frame, at Pos.
  struct BarCase {
    FrameArray frame;
    int row, col;
  };
  for (const BarCase& c : {BarCase{kDouble, 7, 9}, BarCase{kNoFrame, 6, 8}}) {
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(7, 6, 0, Horizontal, c.frame, kColors, "");
    MenuItem(" Global ", 2, 2, 1, "");
    MenuItem(" Submenu ", 21, 2, 2, "");
    PopSublevel();
    std::string text;
    int row = 0, col = 0, sel = 0;
    ItemLayout(*m->Root, *m->Root->FirstItem, text, row, col, sel);
    EXPECT_EQ(text, " Global ");
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(sel, 2);
    ItemLayout(*m->Root, *m->Root->LastItem, text, row, col, sel);
    EXPECT_EQ(col, c.col + 19);
    DisposeMenu(m);
  }

  // A name wider than its box is never shortened by the padding.
  Menu m = ThreeItemBox(kDouble);
  m->Root->Right = 12;
  std::string text;
  int row = 0, col = 0, sel = 0;
  ItemLayout(*m->Root, *m->Root->FirstItem, text, row, col, sel);
  EXPECT_EQ(text, " Open file");
  DisposeMenu(m);
}

// The whole screen after opening a box: frame, header, cleared interior,
// items in their colours and the help row; every other cell untouched.
TEST_F(MenuDrawTest, OpenedBoxIsThisPictureCellByCell) {
  struct Paint {
    int col, row;
    std::string text;
    Byte attr;
  };
  // Colour, and mode 7 where every slot used here is mapped.
  for (PcMachine machine : {PcMachine::kVga, PcMachine::kMda}) {
    PowerOn(machine);
    SCOPED_TRACE(machine == PcMachine::kMda ? "mda" : "vga");
    const Byte frame = MapAttr(kColors.FrameColor), header = MapAttr(kColors.HeaderColor);
    const Byte body = MapAttr(kColors.BodyColor), select = MapAttr(kColors.SelectColor);
    const Byte selChar = MapAttr(kColors.SelCharColor), help = MapAttr(kColors.HelpColor);
    if (machine == PcMachine::kMda) {
      ASSERT_NE(frame, kColors.FrameColor);
      ASSERT_NE(body, kColors.BodyColor);
      ASSERT_NE(help, kColors.HelpColor);
    }
    const std::string top11 = "\xC9" + std::string(11, '\xCD') + "\xBB";
    const std::string bar = std::string(67, '\xCD');
    struct Case {
      const char* what;
      bool bar;
      FrameArray frame;
      std::vector<Paint> paint;  // in drawing order; later paint wins
      int cursorCol, cursorRow;
    };
    const std::vector<Case> cases = {
        // Box 8..20 x 8..12, header "Files" at 8 + (13 - 5) div 2 = 12,
        // "Save file" current, help row 25.
        {"framed box",
         false,
         kDouble,
         {{8, 8, top11, frame},
          {12, 8, "Files", header},
          {8, 9, "\xBA", frame}, {9, 9, " ", body}, {10, 9, "O", selChar},
          {11, 9, "pen file ", body}, {20, 9, "\xBA", frame},
          {8, 10, "\xBA", frame}, {9, 10, " Save file ", select}, {20, 10, "\xBA", frame},
          {8, 11, "\xBA", frame}, {9, 11, " Save ", body}, {15, 11, "a", selChar},
          {16, 11, "ll  ", body}, {20, 11, "\xBA", frame},
          {8, 12, "\xC8" + std::string(11, '\xCD') + "\xBC", frame},
          {1, 25, PadRight("Saves the file", 80), help}},
         9, 10},
        // No frame: 8..16 x 8..10, no blank before the names, no header.
        {"unframed box",
         false,
         kNoFrame,
         {{8, 8, "O", selChar}, {9, 8, "pen file", body},
          {8, 9, "Save file", select},
          {8, 10, "Save ", body}, {13, 10, "a", selChar}, {14, 10, "ll ", body},
          {1, 25, PadRight("Saves the file", 80), help}},
         8, 9},
        // Bar 7..75 x 6..8, item at Pos p from column 7 + 1 + p - 1, " Global "
        // current; no help row.
        {"framed bar",
         true,
         kDouble,
         {{7, 6, "\xC9" + bar + "\xBB", frame},
          {7, 7, "\xBA" + std::string(67, ' ') + "\xBA", frame},
          {8, 7, std::string(67, ' '), body},
          {9, 7, " Global ", select},
          {28, 7, " ", body}, {29, 7, "S", selChar}, {30, 7, "ubmenu ", body},
          {48, 7, " ", body}, {49, 7, "I", selChar}, {50, 7, "tem ", body},
          {68, 7, " ", body}, {69, 7, "F", selChar}, {70, 7, "ile ", body},
          {7, 8, "\xC8" + bar + "\xBC", frame}},
         9, 7},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      PowerOn(machine);
      Menu m = NewMenu(CharSet{}, nullptr);
      if (c.bar) {
        SubMenu(7, 6, 0, Horizontal, c.frame, kColors, "");
        MenuItem(" Global ", 2, 2, 1, "Global help");
        MenuItem(" Submenu ", 21, 2, 2, "");
        MenuItem(" Item ", 41, 2, 3, "");
        MenuItem(" File ", 61, 2, 4, "");
      } else {
        SubMenu(8, 8, 25, Vertical, c.frame, kColors, "Files");
        MenuItem("Open file", 1, 1, 11, "Opens a file");
        MenuItem("Save file", 2, 1, 12, "Saves the file");
        MenuItem("Save all", 3, 6, 13, "Saves every file");
      }
      PopSublevel();
      ResetMenu(m);
      ASSERT_EQ(MenuStatus(), 0);
      if (!c.bar) m->Root->CurrentItem = Nth(m->Root, 1);
      std::vector<Word> expected = Screen();
      for (const Paint& p : c.paint)
        for (std::size_t k = 0; k < p.text.size(); ++k)
          expected[std::size_t((p.row - 1) * 80 + p.col - 1) + k] =
              Word(p.attr << 8 | Byte(p.text[k]));
      const std::vector<Word> before = Screen();
      DrawSubMenu(*m->Root, nullptr);
      ASSERT_EQ(MenuStatus(), 0);
      const std::vector<Word> got = Screen();
      for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k], expected[k]) << "column " << k % 80 + 1 << ", row " << k / 80 + 1;
      }
      EXPECT_EQ(CursorColAbs(), c.cursorCol);
      EXPECT_EQ(CursorRowAbs(), c.cursorRow);
      EraseSubMenu(*m->Root);
      EXPECT_EQ(Screen(), before);
      DisposeMenu(m);
    }
  }
}

TEST_F(MenuDrawTest, ItemsDrawInTheirStateWithTheCurrentOneOnTheHelpRow) {
  // Mode 7 with mapping on: every colour but the disabled one is mapped.
  PowerOn(PcMachine::kMda);
  ASSERT_TRUE(ColorMapping);
  Menu m = ThreeItemBox(kDouble, 25);
  SubMenuDesc* s = m->Root;
  DisableMenuItem(m, 12);
  s->CurrentItem = Nth(s, 2);
  DrawSubMenu(*s, nullptr);
  ASSERT_EQ(MenuStatus(), 0);

  // Row 9: ordinary item, selection character (position 1) at column 10.
  EXPECT_EQ(TextAt(9, 9, 11), " Open file ");
  EXPECT_EQ(AttrAt(9, 9), MapAttr(kColors.BodyColor));
  EXPECT_EQ(AttrAt(10, 9), MapAttr(kColors.SelCharColor));
  EXPECT_EQ(AttrAt(11, 9), MapAttr(kColors.BodyColor));
  EXPECT_EQ(AttrAt(19, 9), MapAttr(kColors.BodyColor));
  ASSERT_NE(MapAttr(kColors.SelCharColor), MapAttr(kColors.BodyColor));
  // Row 10: disabled, raw colour across the whole text.
  EXPECT_EQ(TextAt(9, 10, 11), " Save file ");
  for (int c = 9; c <= 19; ++c) EXPECT_EQ(AttrAt(c, 10), kColors.DisabledColor);
  EXPECT_NE(kColors.DisabledColor, MapAttr(kColors.DisabledColor));
  // Row 11: current, one colour, no selection-character colour.
  EXPECT_EQ(TextAt(9, 11, 11), " Save all  ");
  for (int c = 9; c <= 19; ++c) EXPECT_EQ(AttrAt(c, 11), MapAttr(kColors.SelectColor));
  EXPECT_EQ(CursorColAbs(), 9);
  EXPECT_EQ(CursorRowAbs(), 11);
  // Help row: the current item's help over the whole width.
  EXPECT_EQ(TextAt(1, 25, 80), PadRight("Saves every file", 80));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(AttrAt(c, 25), MapAttr(kColors.HelpColor));
  EraseSubMenu(*s);
  DisposeMenu(m);
}

std::string WithValue(const std::string& text, LongInt key) {
  return text + "=" + std::to_string(key);
}

TEST_F(MenuDrawTest, DisplayFunctionReplacesTheTextAndTheScreenEdgeCutsIt) {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(70, 3, 0, Horizontal, kNoFrame, kColors, "");
  MenuItem("Abc", 1, 0, 7, "");      // "Abc=7" at columns 70..74
  MenuItem("Defgh", 6, 0, 42, "");   // "Defgh=42" at 75..82, cut to 75..80
  MenuItem("Far", 20, 0, 9, "");     // column 89: not drawn
  PopSublevel();
  SubMenuDesc* s = m->Root;
  s->CurrentItem = s->FirstItem;
  const std::vector<Word> before = Screen();
  for (ItemDesc* i = s->FirstItem; i != nullptr; i = i->Next) DrawItem(*s, *i, WithValue);
  EXPECT_EQ(MenuDisplayProc, &WithValue);
  EXPECT_EQ(TextAt(70, 3, 11), "Abc=7Defgh=");
  EXPECT_EQ(AttrAt(70, 3), kColors.SelectColor);
  EXPECT_EQ(AttrAt(75, 3), kColors.BodyColor);
  // Nothing ran past the edge onto the next row.
  std::vector<Word> after = Screen();
  for (std::size_t k = 0; k < after.size(); ++k) {
    if (k / 80 != 2) {
      EXPECT_EQ(after[k], before[k]) << "cell " << k;
    }
  }
  DisposeMenu(m);
}

TEST_F(MenuDrawTest, LongHelpLineStopsAtTheScreenEdge) {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(1, 2, 24, Vertical, kDouble, kColors, "");
  MenuItem("Alpha", 1, 1, 1, std::string(100, 'h'));
  PopSublevel();
  const std::string row25 = TextAt(1, 25, 80);
  DrawSubMenu(*m->Root, nullptr);
  EXPECT_EQ(TextAt(1, 24, 80), std::string(80, 'h'));
  EXPECT_EQ(TextAt(1, 25, 80), row25);
  EraseSubMenu(*m->Root);
  DisposeMenu(m);
}

TEST_F(MenuDrawTest, SecondLevelOnTheSameHelpRowGivesTheFirstOneBack) {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(1, 2, 25, Vertical, kDouble, kColors, "");
  MenuItem("Alpha", 1, 1, 1, "Alpha help");
  SubMenu(12, 4, 25, Vertical, kDouble, kColors, "");
  MenuItem("Beta", 1, 1, 2, "Beta help");
  PopSublevel();
  PopSublevel();
  ResetMenu(m);
  ASSERT_EQ(MenuStatus(), 0);
  const std::string original = TextAt(1, 25, 80);
  SubMenuDesc* root = m->Root;
  SubMenuDesc* child = root->FirstItem->Child;

  DrawSubMenu(*root, nullptr);
  EXPECT_EQ(TextAt(1, 25, 80), PadRight("Alpha help", 80));
  DrawSubMenu(*child, nullptr);
  EXPECT_EQ(TextAt(1, 25, 80), PadRight("Beta help", 80));
  EraseSubMenu(*child);
  EXPECT_EQ(TextAt(1, 25, 80), PadRight("Alpha help", 80));
  EraseSubMenu(*root);
  EXPECT_EQ(TextAt(1, 25, 80), original);
  DisposeMenu(m);
}

TEST_F(MenuDrawTest, EraseGivesTheScreenBackExactly) {
  struct Case {
    const char* what;
    FrameArray frame;
    Byte helpRow;
    bool explode, shadow;
    Byte shadowMode;
    std::string header;
    Word delay = 3;
  };
  const std::vector<Case> cases = {
      {"plain", kDouble, 0, false, false, 1, ""},
      {"help row and header", kDouble, 24, false, false, 1, "Files"},
      {"exploding", kDouble, 0, true, false, 1, "Files"},
      {"block shadow", kDouble, 20, false, true, 0, ""},
      {"colour shadow, exploding", kDouble, 20, true, true, 1, "A header wider than the box"},
      {"unframed, shadowed, exploding", kNoFrame, 25, true, true, 1, ""},
      // The box is 8..20 x 8..11: help rows across the box and on the shadow
      // row come back only because the help row is put back last.
      {"help row through the box", kDouble, 9, true, true, 1, "Files"},
      {"help row on the shadow row", kDouble, 12, false, true, 0, ""},
      // Exploding without a delay opens and closes at once.
      {"exploding, no delay", kDouble, 0, true, true, 1, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LongInt blocks = HeapBlocksInUse();
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(8, 8, c.helpRow, Vertical, c.frame, kColors, c.header);
    MenuItem("Open file", 1, 1, 11, "Opens a file");
    MenuItem("Save file", 2, 1, 12, "Saves the file");
    PopSublevel();
    DefaultShadowMode = c.shadowMode;
    SetMenuMode(m, c.explode, c.shadow, true);
    SetMenuDelay(m, c.delay);
    ASSERT_EQ(MenuStatus(), 0);
    SubMenuDesc* s = m->Root;
    const bool staged = c.explode && c.delay != 0;

    const std::vector<Word> before = Screen();
    const std::int64_t t0 = clock_.NowMs();
    DrawSubMenu(*s, nullptr);
    EXPECT_EQ(MenuStatus(), 0);
    EXPECT_NE(Screen(), before);
    EXPECT_NE(s->Draw.Covers, nullptr);
    EXPECT_EQ(s->Draw.ShadowCovers != nullptr, c.shadow);
    EXPECT_EQ(s->HelpCovers != nullptr, c.helpRow != 0);
    EXPECT_EQ(clock_.NowMs() > t0, staged);
    EXPECT_EQ(FrameChars, kDefaultFrameChars);  // the box's frame was lent
    if (c.shadow) {
      // The shadow sits below the box: row Bottom + 1 changed.
      EXPECT_NE(Cell(s->Left + 2, s->Bottom + 1), before[std::size_t(s->Bottom * 80 + s->Left + 1)]);
    }

    const std::int64_t t1 = clock_.NowMs();
    EraseSubMenu(*s);
    EXPECT_EQ(clock_.NowMs() > t1, staged);  // imploded in stages
    EXPECT_EQ(FrameChars, kDefaultFrameChars);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(s->Draw.Covers, nullptr);
    EXPECT_EQ(s->Draw.ShadowCovers, nullptr);
    EXPECT_EQ(s->HelpCovers, nullptr);
    EXPECT_FALSE(PcSpeaker().gateOn);
    DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), blocks);
    EXPECT_EQ(HeapBadFrees(), 0);
  }
}

TEST_F(MenuDrawTest, HeaderIsCentredOnTheTopLine) {
  Menu m = ThreeItemBox(kDouble);
  ASSERT_EQ(m->Root->Right, 20);  // 13 columns
  m->Root->Header = StringToHeap("Edit");
  DrawSubMenu(*m->Root, nullptr);
  // (13 - 4) div 2 = 4: from column 12.
  EXPECT_EQ(TextAt(8, 8, 13), "\xC9\xCD\xCD\xCD" "Edit" "\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(AttrAt(12, 8), kColors.HeaderColor);
  EXPECT_EQ(AttrAt(11, 8), kColors.FrameColor);
  EraseSubMenu(*m->Root);

  // A header as wide as the box, or wider, is cut to 13 and covers the
  // corners.
  for (const std::string h : {"ABCDEFGHIJKLM", "ABCDEFGHIJKLMNOPQRST"}) {
    DisposeString(m->Root->Header);
    m->Root->Header = StringToHeap(h);
    DrawSubMenu(*m->Root, nullptr);
    EXPECT_EQ(TextAt(8, 8, 13), "ABCDEFGHIJKLM") << h;
    EXPECT_EQ(AttrAt(8, 8), kColors.HeaderColor) << h;
    EXPECT_EQ(AttrAt(20, 8), kColors.HeaderColor) << h;
    EXPECT_NE(TextAt(21, 8, 1), "N") << h;
    EraseSubMenu(*m->Root);
  }
  DisposeMenu(m);
}

TEST_F(MenuDrawTest, OpeningSkipsADisabledCurrentItem) {
  struct Case {
    std::vector<LongInt> disabled;
    int current;   // index before opening
    int expected;  // index after
  };
  const std::vector<Case> cases = {
      {{12}, 1, 2},          // forward to the next selectable one
      {{13}, 2, 0},          // wrapping from the last to the first
      {{11, 12, 13}, 1, 1},  // none selectable: stays
      {{}, 1, 1},            // selectable: stays
  };
  for (const auto& c : cases) {
    Menu m = ThreeItemBox(kDouble);
    for (LongInt k : c.disabled) DisableMenuItem(m, k);
    m->Root->CurrentItem = Nth(m->Root, c.current);
    DrawSubMenu(*m->Root, nullptr);
    EXPECT_EQ(m->Root->CurrentItem, Nth(m->Root, c.expected));
    EraseSubMenu(*m->Root);
    DisposeMenu(m);
  }
}

// Root bar with a pull-down that has a pull-down of its own, all drawn.
Menu ThreeLevels() {
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(1, 1, 25, Horizontal, kDouble, kColors, "");
  MenuItem(" File ", 2, 2, 1, "File menu");
  MenuItem(" Edit ", 9, 2, 2, "Edit menu");
  SubMenu(9, 3, 25, Vertical, kDouble, kColors, "Edit");
  MenuItem("Copy", 1, 1, 21, "Copy it");
  MenuItem("Paste", 2, 1, 22, "Paste it");
  SubMenu(20, 6, 0, Vertical, kDouble, kColors, "");
  MenuItem("Plain", 1, 1, 221, "");
  MenuItem("Fancy", 2, 1, 222, "");
  PopSublevel();
  PopSublevel();
  PopSublevel();
  SetMenuMode(m, true, true, false);
  SetMenuDelay(m, 2);
  return m;
}

TEST_F(MenuDrawTest, LevelsComeBackAfterEraseMenuLevels) {
  const LongInt blocks = HeapBlocksInUse();
  Menu m = ThreeLevels();
  ASSERT_EQ(MenuStatus(), 0);
  SubMenuDesc* root = m->Root;
  SubMenuDesc* edit = root->LastItem->Child;
  SubMenuDesc* paste = edit->LastItem->Child;
  const std::vector<Word> background = Screen();

  // Open the chain through a saved list, outermost first.
  LevelNode* saved = nullptr;
  for (SubMenuDesc* s : {paste, edit, root}) {
    LevelNode* n = nullptr;
    ASSERT_TRUE(GetMemCheck(n, Word(sizeof(LevelNode))));
    *n = LevelNode{s, saved};
    saved = n;
  }
  MenuItemHook = RecordHook;
  RedrawMenuLevels(m, saved);
  EXPECT_EQ(saved, nullptr);
  EXPECT_TRUE(m->Displayed);
  EXPECT_EQ(m->Current, paste);
  ASSERT_NE(m->Levels, nullptr);
  EXPECT_EQ(m->Levels->Sub, paste);
  EXPECT_EQ(gHookKeys, std::vector<LongInt>{222});
  const std::vector<Word> open = Screen();
  EXPECT_EQ(TextAt(1, 25, 9), "Paste it ");  // innermost level with a help row

  EraseMenuLevels(m, saved);
  EXPECT_EQ(Screen(), background);
  EXPECT_FALSE(m->Displayed);
  EXPECT_EQ(m->Levels, nullptr);
  EXPECT_EQ(m->Current, paste);
  std::vector<SubMenuDesc*> order;
  for (LevelNode* n = saved; n != nullptr; n = n->Next) order.push_back(n->Sub);
  EXPECT_EQ(order, (std::vector<SubMenuDesc*>{root, edit, paste}));

  RedrawMenuLevels(m, saved);
  EXPECT_EQ(saved, nullptr);
  EXPECT_EQ(Screen(), open);
  EXPECT_EQ(m->Current, paste);
  EXPECT_EQ(root->CurrentItem, root->LastItem);
  EXPECT_EQ(edit->CurrentItem, edit->LastItem);

  // EraseMenu with a reset: screen back, stack empty, first items current.
  EraseMenu(m, true);
  EXPECT_EQ(Screen(), background);
  EXPECT_EQ(m->Levels, nullptr);
  EXPECT_EQ(m->Current, nullptr);
  EXPECT_FALSE(m->Displayed);
  EXPECT_EQ(root->CurrentItem, root->FirstItem);
  EXPECT_EQ(edit->CurrentItem, edit->FirstItem);
  DisposeMenu(m);
  EXPECT_EQ(HeapBlocksInUse(), blocks);
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(MenuDrawTest, EraseMenuRunsToTheEndWhateverTheStatus) {
  const std::vector<Word> background = Screen();
  Menu m = ThreeLevels();
  ASSERT_EQ(MenuStatus(), 0);
  SubMenuDesc* root = m->Root;
  LevelNode* saved = nullptr;
  for (SubMenuDesc* s : {root->LastItem->Child, root}) {
    LevelNode* n = nullptr;
    ASSERT_TRUE(GetMemCheck(n, Word(sizeof(LevelNode))));
    *n = LevelNode{s, saved};
    saved = n;
  }
  RedrawMenuLevels(m, saved);
  ASSERT_TRUE(m->Displayed);

  // An empty saved list redraws nothing and calls no hook.
  MenuItemHook = RecordHook;
  const std::vector<Word> open = Screen();
  RedrawMenuLevels(m, saved);
  EXPECT_EQ(Screen(), open);
  EXPECT_TRUE(gHookKeys.empty());

  MenuErrorCode = 1;
  EraseMenu(m, true);
  EXPECT_EQ(Screen(), background);
  EXPECT_EQ(m->Levels, nullptr);
  EXPECT_EQ(m->Current, nullptr);
  EXPECT_FALSE(m->Displayed);
  // The reset is a setting call: it waits for the status to be read.
  EXPECT_EQ(root->CurrentItem, root->LastItem);
  EXPECT_EQ(MenuStatus(), 1);
  DisposeMenu(m);
}

TEST_F(MenuDrawTest, RedrawShowsTheLevelsThroughTheMenusDisplayFunction) {
  Menu m = ThreeLevels();
  m->UserProc = WithValue;
  SubMenuDesc* edit = m->Root->LastItem->Child;
  LevelNode* saved = nullptr;
  for (SubMenuDesc* s : {edit, m->Root}) {
    LevelNode* n = nullptr;
    ASSERT_TRUE(GetMemCheck(n, Word(sizeof(LevelNode))));
    *n = LevelNode{s, saved};
    saved = n;
  }
  RedrawMenuLevels(m, saved);
  ASSERT_EQ(MenuStatus(), 0);
  EXPECT_EQ(MenuDisplayProc, &WithValue);
  // Bar items from column 1 + 1 + Pos - 1 on row 2 (" Edit " at column 10
  // covers the "1" of " File =1"); the pull-down's rows are " Copy" padded
  // to its inner width, then "=21".
  EXPECT_EQ(TextAt(3, 2, 7), " File =");
  EXPECT_EQ(TextAt(10, 2, 8), " Edit =2");
  std::string text;
  int row = 0, col = 0, sel = 0;
  ItemLayout(*edit, *edit->FirstItem, text, row, col, sel);
  EXPECT_EQ(TextAt(col, row, int(text.size()) + 3), text + "=21");
  DisposeMenu(m);
}

TEST_F(MenuDrawTest, DisposingADisplayedMenuGivesTheScreenBack) {
  const LongInt blocks = HeapBlocksInUse();
  const std::vector<Word> background = Screen();
  Menu m = ThreeLevels();
  LevelNode* saved = nullptr;
  for (SubMenuDesc* s : {m->Root->LastItem->Child, m->Root}) {
    LevelNode* n = nullptr;
    ASSERT_TRUE(GetMemCheck(n, Word(sizeof(LevelNode))));
    *n = LevelNode{s, saved};
    saved = n;
  }
  RedrawMenuLevels(m, saved);
  ASSERT_TRUE(m->Displayed);
  ASSERT_NE(Screen(), background);
  DisposeMenu(m);
  EXPECT_EQ(Screen(), background);
  EXPECT_EQ(HeapBlocksInUse(), blocks);
  EXPECT_EQ(HeapBadFrees(), 0);
}

TEST_F(MenuDrawTest, BufferThatCannotBeHadStopsTheOpeningAndEraseStillRestores) {
  // A box with a help row and a shadow takes three buffers, in this order:
  // help row, box, shadow. Each one fails in turn.
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE("failing buffer " + std::to_string(failing));
    const LongInt blocks = HeapBlocksInUse();
    Menu m = ThreeItemBox(kDouble, 25);
    SetMenuMode(m, false, true, false);
    ASSERT_EQ(MenuStatus(), 0);
    const std::vector<Word> before = Screen();
    HeapFailAfter(failing);
    DrawSubMenu(*m->Root, nullptr);
    HeapFailAfter(0);
    EXPECT_EQ(MenuStatus(), 1);
    // Nothing past the failure was drawn: no item is on the screen.
    EXPECT_NE(TextAt(9, 9, 11), " Open file ");
    EraseSubMenu(*m->Root);
    EXPECT_EQ(Screen(), before);
    DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), blocks);
  }
}

TEST_F(MenuDrawTest, RedrawThatRunsOutOfMemoryKeepsWhatOpenedErasable) {
  const LongInt blocks = HeapBlocksInUse();
  const std::vector<Word> background = Screen();
  Menu m = NewMenu(CharSet{}, nullptr);
  SubMenu(1, 1, 0, Horizontal, kDouble, kColors, "");
  MenuItem(" File ", 2, 2, 1, "");
  SubMenu(2, 3, 0, Vertical, kDouble, kColors, "");
  MenuItem("Open", 1, 1, 11, "");
  PopSublevel();
  PopSublevel();
  ASSERT_EQ(MenuStatus(), 0);
  LevelNode* saved = nullptr;
  for (SubMenuDesc* s : {m->Root->FirstItem->Child, m->Root}) {
    LevelNode* n = nullptr;
    ASSERT_TRUE(GetMemCheck(n, Word(sizeof(LevelNode))));
    *n = LevelNode{s, saved};
    saved = n;
  }
  // Root: level node, box buffer; then the second level node fails.
  HeapFailAfter(3);
  RedrawMenuLevels(m, saved);
  HeapFailAfter(0);
  EXPECT_EQ(MenuStatus(), 1);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Sub, m->Root->FirstItem->Child);
  // The root is up and the menu says so, so erasing takes it down.
  EXPECT_TRUE(m->Displayed);
  EXPECT_EQ(m->Current, m->Root);
  EraseMenu(m, false);
  EXPECT_EQ(Screen(), background);
  FreeMemCheck(saved, Word(sizeof(LevelNode)));
  DisposeMenu(m);
  EXPECT_EQ(HeapBlocksInUse(), blocks);
}

TEST_F(MenuDrawTest, EraseLevelsThatRunsOutOfMemoryLeavesAConsistentMenu) {
  const std::vector<Word> background = Screen();
  Menu m = ThreeLevels();
  ASSERT_EQ(MenuStatus(), 0);
  SubMenuDesc* root = m->Root;
  SubMenuDesc* edit = root->LastItem->Child;
  SubMenuDesc* paste = edit->LastItem->Child;
  LevelNode* saved = nullptr;
  for (SubMenuDesc* s : {paste, edit, root}) {
    LevelNode* n = nullptr;
    ASSERT_TRUE(GetMemCheck(n, Word(sizeof(LevelNode))));
    *n = LevelNode{s, saved};
    saved = n;
  }
  RedrawMenuLevels(m, saved);
  const std::vector<Word> open = Screen();

  // The innermost level is taken down; the node for the next one fails.
  HeapFailAfter(2);
  EraseMenuLevels(m, saved);
  HeapFailAfter(0);
  EXPECT_EQ(MenuStatus(), 1);
  EXPECT_TRUE(m->Displayed);
  ASSERT_NE(m->Levels, nullptr);
  EXPECT_EQ(m->Levels->Sub, edit);
  EXPECT_EQ(m->Current, edit);  // names a level that is still open
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Sub, paste);
  EXPECT_EQ(saved->Next, nullptr);

  // Putting the saved level back completes the chain as it was.
  RedrawMenuLevels(m, saved);
  EXPECT_EQ(saved, nullptr);
  EXPECT_EQ(Screen(), open);
  EXPECT_EQ(m->Current, paste);
  DisposeMenu(m);
  EXPECT_EQ(Screen(), background);
}

TEST_F(MenuDrawTest, EmptyUnframedBoxCoversNothingAndIsNoFailure) {
  // No frame, no items: Right = Left - 1 and Bottom = Top - 1.
  for (bool shadow : {false, true}) {
    SCOPED_TRACE(shadow ? "shadowed" : "plain");
    const LongInt blocks = HeapBlocksInUse();
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(10, 5, 25, Vertical, kNoFrame, kColors, "");
    PopSublevel();
    SetMenuMode(m, true, shadow, false);
    ASSERT_EQ(MenuStatus(), 0);
    const std::vector<Word> before = Screen();
    DrawSubMenu(*m->Root, nullptr);
    EXPECT_EQ(MenuStatus(), 0);
    EXPECT_EQ(m->Root->Draw.Covers, nullptr);
    EXPECT_EQ(m->Root->Draw.ShadowCovers, nullptr);
    EXPECT_NE(m->Root->HelpCovers, nullptr);  // its help row is still its own
    EraseSubMenu(*m->Root);
    EXPECT_EQ(Screen(), before);
    DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), blocks);
  }
}

TEST_F(MenuDrawTest, DamagedGeometryStaysInsideMemoryAndFreesEverything) {
  // Records as a damaged library could leave them, edited in after
  // construction: corners at 0 or far off the screen, a box turned inside
  // out, a help row below the screen, items at position 0 or far out.
  struct Case {
    const char* what;
    Byte left, top, right, bottom, helpRow, pos;
  };
  const std::vector<Case> cases = {
      {"corner at 0,0", 0, 0, 12, 6, 0, 1},
      {"inside out", 40, 10, 20, 5, 3, 1},
      {"off the screen", 200, 100, 250, 120, 200, 1},
      {"help row below the screen", 5, 5, 20, 10, 60, 1},
      {"item at position 0", 5, 5, 20, 10, 25, 0},
      {"item far out", 5, 5, 20, 10, 25, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LongInt blocks = HeapBlocksInUse();
    Menu m = ThreeItemBox(kDouble);
    SetMenuMode(m, true, true, true);
    SubMenuDesc* s = m->Root;
    s->Left = s->Draw.Left = c.left;
    s->Top = s->Draw.Top = c.top;
    s->Right = c.right;
    s->Bottom = c.bottom;
    s->HelpRow = c.helpRow;
    s->FirstItem->Pos = c.pos;
    DrawSubMenu(*s, WithValue);
    EXPECT_EQ(MenuStatus(), 0);
    EraseSubMenu(*s);
    EXPECT_EQ(s->Draw.Covers, nullptr);
    EXPECT_EQ(s->Draw.ShadowCovers, nullptr);
    EXPECT_EQ(s->HelpCovers, nullptr);
    DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), blocks);
    EXPECT_EQ(HeapBadFrees(), 0);
  }
}

bool gPointerShownWhileDrawing = false;
std::string NotePointer(const std::string& text, LongInt) {
  gPointerShownWhileDrawing = gPointerShownWhileDrawing || MouseVisible;
  return text;
}

TEST_F(MenuDrawTest, PointerIsHiddenWhileDrawingAndShownAgainAfter) {
  MouseReset();
  ASSERT_TRUE(MouseFound);
  Menu m = ThreeItemBox(kDouble);
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "pointer shown" : "pointer hidden");
    if (shown) {
      MouseOn();
    } else {
      MouseOff();
    }
    gPointerShownWhileDrawing = false;
    DrawSubMenu(*m->Root, NotePointer);
    EXPECT_FALSE(gPointerShownWhileDrawing);
    EXPECT_EQ(MouseVisible, shown);
    EraseSubMenu(*m->Root);
    EXPECT_EQ(MouseVisible, shown);
  }
  MouseOff();
  DisposeMenu(m);
}

// The cells a drawn submenu may change: its box, its shadow bands (as the
// box is after the clamp of opening) and its help row.
bool OwnedBy(const SubMenuDesc& s, int col, int row) {
  if (s.HelpRow != 0 && row == s.HelpRow) return true;
  if (s.Right < s.Left || s.Bottom < s.Top) return false;
  if (col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom) return true;
  if (!s.Draw.Shadowed) return false;
  const int k = ShadowOffset[s.Draw.ShadowMode];
  if (col > s.Right && col <= s.Right + k && row >= s.Top && row <= s.Bottom) return true;
  return row == s.Bottom + 1 && col >= s.Left + k && col <= s.Right + k;
}

// Every cell the open submenu does not own is as it was.
void ExpectOnlyOwnedCellsChanged(const SubMenuDesc& s, const std::vector<Word>& before) {
  for (int row = 1; row <= ScreenHeight; ++row)
    for (int col = 1; col <= ScreenWidth; ++col)
      if (!OwnedBy(s, col, row)) {
        EXPECT_EQ(Cell(col, row), before[std::size_t((row - 1) * ScreenWidth + col - 1)])
            << "column " << col << ", row " << row;
      }
}

TEST_F(MenuDrawTest, BoxCutAtTheScreenEdgeKeepsItsItemsOnWhatItSavedAndErasesClean) {
  const std::string kLong = "A name far longer than the box";
  struct Case {
    const char* what;
    Byte left, top;
    MenuOrientation orientation;
    FrameArray frame;
    bool shadow;
    Byte shadowMode;
    int items;        // kLong plus this many short ones below or beside it
    Byte right, bottom;  // the box as opened, cut by the screen edge
  };
  const std::vector<Case> cases = {
      // Right edge: the long item reaches past column 80.
      {"right, framed, no shadow", 66, 3, Vertical, kDouble, false, 1, 1, 80, 6},
      {"right, framed, block shadow", 66, 3, Vertical, kDouble, true, 0, 1, 78, 6},
      {"right, framed, colour shadow", 66, 3, Vertical, kDouble, true, 1, 1, 78, 6},
      {"right, unframed, block shadow", 66, 3, Vertical, kNoFrame, true, 0, 1, 78, 4},
      {"right, unframed, colour shadow", 66, 3, Vertical, kNoFrame, true, 1, 1, 78, 4},
      {"right, bar, framed, block shadow", 55, 3, Horizontal, kDouble, true, 0, 1, 78, 5},
      {"right, bar, unframed, colour shadow", 55, 3, Horizontal, kNoFrame, true, 1, 1, 78, 3},
      {"right, bar, unframed, no shadow", 55, 3, Horizontal, kNoFrame, false, 1, 1, 80, 3},
      // Bottom edge: items below the last row of the box.
      {"bottom, framed, no shadow", 5, 20, Vertical, kDouble, false, 1, 7, 38, 25},
      {"bottom, framed, block shadow", 5, 20, Vertical, kDouble, true, 0, 7, 38, 24},
      {"bottom, framed, colour shadow", 5, 20, Vertical, kDouble, true, 1, 7, 38, 24},
      {"bottom, unframed, block shadow", 5, 20, Vertical, kNoFrame, true, 0, 7, 34, 24},
      {"bottom, unframed, colour shadow", 5, 20, Vertical, kNoFrame, true, 1, 7, 34, 24},
      {"bottom, bar, framed, block shadow", 5, 24, Horizontal, kDouble, true, 0, 1, 45, 24},
      {"bottom, bar, framed, colour shadow", 5, 24, Horizontal, kDouble, true, 1, 1, 45, 24},
      // Both edges at once.
      {"corner, framed, block shadow", 66, 20, Vertical, kDouble, true, 0, 7, 78, 24},
      {"corner, unframed, colour shadow", 66, 20, Vertical, kNoFrame, true, 1, 7, 78, 24},
      {"corner, bar, unframed, block shadow", 66, 24, Horizontal, kNoFrame, true, 0, 1, 78, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LongInt blocks = HeapBlocksInUse();
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(c.left, c.top, 0, c.orientation, c.frame, kColors, "Header");
    MenuItem(kLong, 1, 3, 1, "");
    for (int k = 1; k <= c.items; ++k) {
      const Byte pos = Byte(c.orientation == Vertical ? 1 + k : 1 + 32 * k);
      MenuItem("Item " + std::to_string(k), pos, 1, 1 + k, "");
    }
    PopSublevel();
    ResetMenu(m);
    DefaultShadowMode = c.shadowMode;
    SetMenuMode(m, false, c.shadow, false);
    ASSERT_EQ(MenuStatus(), 0);
    SubMenuDesc* s = m->Root;
    // The long item is ordinary: text and selection character both drawn.
    s->CurrentItem = s->LastItem;

    const std::vector<Word> before = Screen();
    DrawSubMenu(*s, nullptr);
    ASSERT_EQ(MenuStatus(), 0);
    ASSERT_EQ(int(s->Right), int(c.right));
    ASSERT_EQ(int(s->Bottom), int(c.bottom));
    ExpectOnlyOwnedCellsChanged(*s, before);

    // Each item shows as far as the screen edge on every cell the box or its
    // shadow saved, and at least one of them reaches past the box.
    const int k = ShadowOffset[c.shadowMode];
    const auto inShadow = [&](int cl, int rw) {
      if (!c.shadow) return false;
      if (cl > s->Right && cl <= s->Right + k && rw >= s->Top && rw <= s->Bottom) return true;
      return rw == s->Bottom + 1 && cl >= s->Left + k && cl <= s->Right + k;
    };
    std::set<std::pair<int, int>> written;  // shadow cells under item text
    bool pastTheBox = false;
    for (ItemDesc* i = s->FirstItem; i != nullptr; i = i->Next) {
      std::string text;
      int row = 0, col = 0, sel = 0;
      ItemLayout(*s, *i, text, row, col, sel);
      const int last = col + int(text.size()) - 1;
      pastTheBox = pastTheBox || row > s->Bottom || last > s->Right;
      if (row > ScreenHeight) continue;
      for (int cl = col; cl <= std::min(last, int(ScreenWidth)); ++cl) {
        const bool inBox = row <= s->Bottom && cl <= s->Right;
        if (!inBox && !inShadow(cl, row)) continue;
        if (!inBox) written.insert({cl, row});
        EXPECT_EQ(char(Cell(cl, row) & 0xFF), text[std::size_t(cl - col)])
            << "column " << cl << ", row " << row;
      }
      if (i == s->FirstItem && col + sel - 1 <= s->Right && row <= s->Bottom) {
        EXPECT_EQ(AttrAt(col + sel - 1, row), kColors.SelCharColor);
      }
    }
    EXPECT_TRUE(pastTheBox);

    // The rest of the shadow is whole.
    if (c.shadow) {
      const Byte shadow = s->Draw.ShadowAttr;
      const auto under = [&](int cl, int rw) {
        return Byte(before[std::size_t((rw - 1) * ScreenWidth + cl - 1)] & 0xFF);
      };
      for (int rw = s->Top + 1; rw <= s->Bottom; ++rw) {
        if (c.shadowMode == 0) {
          if (!written.count({s->Right + 1, rw})) {
            EXPECT_EQ(Cell(s->Right + 1, rw), Word(shadow << 8 | 0xDB)) << "row " << rw;
          }
        } else {
          for (int cl = s->Right + 1; cl <= s->Right + 2; ++cl)
            if (!written.count({cl, rw})) {
              EXPECT_EQ(Cell(cl, rw), Word(shadow << 8 | under(cl, rw))) << "row " << rw;
            }
        }
      }
      for (int cl = s->Left + k; cl <= s->Right + k; ++cl) {
        const int rw = s->Bottom + 1;
        if (!written.count({cl, rw})) {
          EXPECT_EQ(Cell(cl, rw), Word(shadow << 8 | (c.shadowMode == 0 ? 0xDF : under(cl, rw))))
              << "column " << cl;
        }
      }
    }

    EraseSubMenu(*s);
    EXPECT_EQ(Screen(), before);
    DisposeMenu(m);
    EXPECT_EQ(HeapBlocksInUse(), blocks);
  }
}

TEST_F(MenuDrawTest, ItemTextRunsOverTheShadowUpToTheScreenEdge) {
  // A shadowed box cut at column 78: item text goes on to the screen edge
  // over the shadow, whose saved cells put the screen back on erase. A cell
  // nothing saved (column 80 beside a one-column block shadow) stays as it
  // was, so the erase leaves no text behind.
  const std::string kLong = "A name far longer than the box";
  struct Case {
    const char* what;
    Byte left, top;
    MenuOrientation orientation;
    Byte shadowMode;
    int row, col;         // where the long item starts
    int firstShown, lastShown;  // the columns that show its text
  };
  const std::vector<Case> cases = {
      {"right, colour shadow", 66, 3, Vertical, 1, 4, 67, 67, 80},
      {"right, block shadow", 66, 3, Vertical, 0, 4, 67, 67, 79},
      {"bar on the shadow row, block shadow", 5, 24, Horizontal, 0, 25, 6, 6, 35},
      {"bar on the shadow row, colour shadow", 5, 24, Horizontal, 1, 25, 6, 7, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(c.left, c.top, 0, c.orientation, kDouble, kColors, "");
    MenuItem(kLong, 1, 3, 1, "");
    PopSublevel();
    ResetMenu(m);
    DefaultShadowMode = c.shadowMode;
    SetMenuMode(m, false, true, false);
    SubMenuDesc* s = m->Root;
    const std::vector<Word> before = Screen();
    DrawSubMenu(*s, nullptr);
    ASSERT_EQ(MenuStatus(), 0);
    std::string text;
    int row = 0, col = 0, sel = 0;
    ItemLayout(*s, *s->FirstItem, text, row, col, sel);
    ASSERT_EQ(row, c.row);
    ASSERT_EQ(col, c.col);
    const int last = std::min(80, col + int(text.size()) - 1);
    for (int cl = c.col; cl <= last; ++cl) {
      const Word was = before[std::size_t((row - 1) * 80 + cl - 1)];
      if (cl >= c.firstShown && cl <= c.lastShown) {
        EXPECT_EQ(Cell(cl, row),
                  Word(MapAttr(kColors.SelectColor) << 8 | Byte(text[std::size_t(cl - col)])))
            << "column " << cl;
      } else {
        EXPECT_EQ(Cell(cl, row), was) << "column " << cl;
      }
    }
    EraseSubMenu(*s);
    EXPECT_EQ(Screen(), before);
    DisposeMenu(m);
  }
}

TEST_F(MenuDrawTest, BoxSqueezedToNothingDrawsNoItems) {
  // A shadowed box at column 79 is cut to end at column 78: it has no
  // cells, so its items have nowhere to go.
  for (MenuOrientation o : {Vertical, Horizontal}) {
    SCOPED_TRACE(o == Vertical ? "vertical" : "horizontal");
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(79, 5, 0, o, kNoFrame, kColors, "");
    MenuItem("Wide item", 1, 1, 1, "");
    MenuItem("Next", 2, 1, 2, "");
    PopSublevel();
    SetMenuMode(m, false, true, false);
    const std::vector<Word> before = Screen();
    DrawSubMenu(*m->Root, WithValue);
    EXPECT_EQ(MenuStatus(), 0);
    EXPECT_LT(m->Root->Right, m->Root->Left);
    EXPECT_EQ(Screen(), before);
    EraseSubMenu(*m->Root);
    EXPECT_EQ(Screen(), before);
    DisposeMenu(m);
  }
}

// Small deterministic generator, the same on every platform.
struct Lcg {
  std::uint32_t state;
  int Below(int n) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 8) % std::uint32_t(n));
  }
  bool Chance(int percent) { return Below(100) < percent; }
};

TEST_F(MenuDrawTest, OddBoxesTouchOnlyWhatTheyOwnAndEraseClean) {
  Lcg rng{20261223u};
  const std::vector<Word> background = Screen();
  const LongInt blocks = HeapBlocksInUse();
  for (int n = 0; n < 3000; ++n) {
    const Byte left = Byte(1 + rng.Below(80));
    const Byte top = Byte(1 + rng.Below(25));
    const MenuOrientation o = rng.Chance(50) ? Vertical : Horizontal;
    const bool framed = rng.Chance(60);
    const Byte helpRow = Byte(rng.Chance(70) ? 0 : 1 + rng.Below(25));
    std::string header = rng.Chance(30) ? std::string(std::size_t(rng.Below(40)), 'H') : "";
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(left, top, helpRow, o, framed ? kDouble : kNoFrame, kColors, header);
    const int items = rng.Below(5);
    for (int k = 0; k < items; ++k) {
      const int len = rng.Below(35);
      std::string name;
      for (int j = 0; j < len; ++j) name += char('A' + rng.Below(26));
      const Byte pos = Byte(o == Vertical ? rng.Below(12) : rng.Below(70));
      MenuItem(name, pos, Byte(rng.Below(len + 2)), 100 + k, "help " + name);
    }
    PopSublevel();
    ResetMenu(m);
    DefaultShadowMode = Byte(rng.Below(2));
    SetMenuMode(m, rng.Chance(10), rng.Chance(60), false);
    SetMenuDelay(m, 1);
    ASSERT_EQ(MenuStatus(), 0) << "box " << n;
    SubMenuDesc* s = m->Root;
    if (items > 0) {
      for (ItemDesc* i = s->FirstItem; i != nullptr; i = i->Next) i->Selectable = !rng.Chance(20);
      s->CurrentItem = Nth(s, rng.Below(items));
    }
    const ItemDisplayFunc display = rng.Chance(30) ? WithValue : nullptr;

    DrawSubMenu(*s, display);
    ASSERT_EQ(MenuStatus(), 0) << "box " << n;
    {
      SCOPED_TRACE("box " + std::to_string(n));
      ExpectOnlyOwnedCellsChanged(*s, background);
    }
    EraseSubMenu(*s);
    DisposeMenu(m);
    ASSERT_EQ(Screen(), background) << "box " << n << " at " << int(left) << "," << int(top);
  }
  EXPECT_EQ(HeapBlocksInUse(), blocks);
  EXPECT_EQ(HeapBadFrees(), 0);
}

}  // namespace
}  // namespace tdms
