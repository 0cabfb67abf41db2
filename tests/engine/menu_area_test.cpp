// The screen area a menu draws on, checked against what drawing every one of
// its submenus actually changes on the emulated screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/window_effects.h"
#include "engine/menu_choice.h"
#include "engine/menu_draw.h"
#include "engine/menu_model.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "util/heap.h"

namespace tdms {
namespace {

constexpr FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
// Frame, header, body, select, selection char, help, disabled, shadow.
constexpr MenuColors kColors = {0x1B, 0x1F, 0x17, 0x70, 0x1E, 0x30, 0x18, 0x08};

class MenuAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveHost(&clock_);
    PcPowerOn(PcMachine::kVga);
    ResetScreenSettings();
    ScreenStartup();
    InitHeap();
    InitWindowEffects();
    InitMenuEngine();
    InitMenuChoiceDefaults();
  }
  // The host is a member of the fixture, so the pointer to it is dropped before it is destroyed.
  void TearDown() override { SetActiveHost(nullptr); }
  HeadlessHost clock_;
};

// One-based reach of the changed cells, so it equals a count of columns and rows from the top
// left; 0 and 0 mean that nothing changed.
struct Drawn {
  int columns = 0, rows = 0;
};

// Opens every submenu of m, parents first, on a screen of letters on
// magenta (a look no part of a menu has), and returns how far the changed
// cells reach.
Drawn DrawEverySubmenu(Menu m, std::vector<SubMenuDesc*>& opened) {
  for (Byte r = 1; r <= ScreenHeight; ++r)
    for (Byte c = 1; c <= ScreenWidth; ++c)
      PutString(std::string(1, char('a' + (r + c) % 26)), r, c, 0x5D);
  std::vector<Word> before;
  for (int r = 0; r < PcScreenRows(); ++r)
    for (int c = 0; c < PcScreenColumns(); ++c) before.push_back(PcVisibleCell(r, c));
  // The lambda takes itself as an argument because it has no name to recurse by. Parents are
  // recorded before their children, the order the caller walks backwards to erase.
  auto open = [&opened](auto& self, SubMenuDesc* s) -> void {
    if (s == nullptr) return;
    DrawSubMenu(*s, nullptr);
    opened.push_back(s);
    for (ItemDesc* i = s->FirstItem; i != nullptr; i = i->Next) self(self, i->Child);
  };
  open(open, m->Root);
  Drawn d;
  for (int r = 0; r < PcScreenRows(); ++r)
    for (int c = 0; c < PcScreenColumns(); ++c)
      if (PcVisibleCell(r, c) != before[std::size_t(r) * PcScreenColumns() + c]) {
        d.columns = std::max(d.columns, c + 1);
        d.rows = std::max(d.rows, r + 1);
      }
  return d;
}

TEST_F(MenuAreaTest, TheAreaIsWhereDrawingReaches) {
  struct Case {
    const char* what;
    Byte left, top, helpRow;
    Byte childLeft, childTop, childHelpRow;  // childTop 0: no child
    bool shadow;
    Byte shadowMode;
    int columns, rows;
  };
  // A box is its longest text plus two blanks and two frame columns: 15 + 4 = 19 cells from column
  // 5 end at 23, and three items between frame rows end at row 7. Shadow mode 0 adds one column,
  // mode 1 two, both one row. The child's 8 + 4 cells from column 30 end at 41, or 43 with its
  // shadow. A help row takes the full 80 columns, and a box wholly off the screen adds nothing.
  const Case cases[] = {
      {"a box alone", 5, 3, 0, 0, 0, 0, false, 0, 23, 7},
      {"with a shadow of blocks", 5, 3, 0, 0, 0, 0, true, 0, 24, 8},
      {"with a shadow of recoloured cells", 5, 3, 0, 0, 0, 0, true, 1, 25, 8},
      {"a child reaching row 24", 5, 3, 0, 30, 20, 0, true, 1, 43, 24},
      {"a child with help on row 25", 5, 3, 0, 30, 10, 25, false, 0, 80, 25},
      {"the root's help on row 24", 5, 3, 24, 0, 0, 0, false, 0, 80, 24},
      {"a box cut at the screen's corner", 70, 20, 0, 0, 0, 0, true, 1, 80, 25},
      {"a child past the screen's edge", 5, 3, 0, 90, 30, 0, true, 0, 24, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu m = NewMenu(CharSet{}, nullptr);
    SubMenu(c.left, c.top, c.helpRow, Vertical, kDouble, kColors, "");
    MenuItem(" Alpha ", 1, 2, 10, "first");
    MenuItem(" Beta item     ", 2, 2, 20, "second");
    MenuItem(" Sub ", 3, 2, 30, "more");
    if (c.childTop != 0) {
      SubMenu(c.childLeft, c.childTop, c.childHelpRow, Vertical, kDouble, kColors, "");
      MenuItem(" Deep ", 1, 2, 31, "deep");
      MenuItem(" Deeper ", 2, 2, 32, "deeper");
      PopSublevel();
    }
    PopSublevel();
    DefaultShadowMode = c.shadowMode;
    SetMenuMode(m, false, c.shadow, false);
    ResetMenu(m);
    ASSERT_EQ(MenuStatus(), 0);
    // Taken before this case draws anything, so it rests on the menu's description. Comparing it
    // with the drawing and with literal numbers catches the two going wrong together.
    const ScreenArea area = MenuDrawnArea(*m);
    std::vector<SubMenuDesc*> opened;
    const Drawn drawn = DrawEverySubmenu(m, opened);
    EXPECT_EQ(area.columns, drawn.columns);
    EXPECT_EQ(area.rows, drawn.rows);
    EXPECT_EQ(area.columns, c.columns);
    EXPECT_EQ(area.rows, c.rows);
    // Last opened goes first: boxes may overlap, and each must give back the cells it covered
    // before the one beneath does.
    for (auto s = opened.rbegin(); s != opened.rend(); ++s) EraseSubMenu(**s);
    DisposeMenu(m);
  }
  DefaultShadowMode = 1;
}

}  // namespace
}  // namespace tdms
