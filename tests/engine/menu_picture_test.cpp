// Pictures of library menus: the screen the engine draws with levels opened
// along a path, as text, SGR text and HTML, in colour and on a mono adapter.
#include "engine/menu_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/library_io.h"
#include "engine/menu_model.h"
#include "library_test_util.h"
#include "module_state.h"
#include "screen/screen.h"

namespace tdms {
namespace {

using libtest::Slurp;
using libtest::Spit;

const FrameArray kDouble = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
const FrameArray kSingle = {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
// Frame, header, body, select, selection char, help, disabled, shadow.
const MenuColors kBar = {0x1F, 0x1E, 0x17, 0x70, 0x1E, 0x30, 0x18, 0x08};
const MenuColors kPull = {0x4E, 0x4F, 0x47, 0x2F, 0x4E, 0x3F, 0x48, 0x08};

std::string FixturePath(const std::string& name) {
  return std::string(TDMS_SOURCE_DIR) + "/tests/engine/fixtures/" + name;
}

// Compares with an expected file; TDMS_UPDATE_FIXTURES=1 writes it instead.
void ExpectFixture(const std::string& name, const std::string& got) {
  const std::string path = FixturePath(name);
  if (std::getenv("TDMS_UPDATE_FIXTURES") != nullptr) Spit(path, got);
  const std::string want = Slurp(path);
  ASSERT_FALSE(want.empty()) << "missing fixture " << path;
  EXPECT_EQ(got, want) << "picture differs from " << path;
}

class MenuPictureTest : public libtest::LibraryTest {
 protected:
  // A bar with three items; " Edit " opens a shadowed pull-down with a
  // title whose " Paste special " opens a second, shadowed box. Help on
  // row 25 throughout.
  void WriteFixture() {
    CharSet exits;
    exits.Add(13);
    exits.Add(27);
    Menu m = NewMenu(exits, nullptr);
    SubMenu(1, 1, 25, Horizontal, kDouble, kBar, " Demo ");
    MenuItem(" File ", 2, 2, 1, "Files of the demo");
    MenuItem(" Edit ", 9, 2, 2, "Cut, copy and paste");
    SubMenu(9, 3, 25, Vertical, kSingle, kPull, " Edit ");
    MenuItem("Cut", 1, 1, 21, "Cut the selection");
    MenuItem("Copy", 2, 2, 22, "Copy the selection");
    MenuItem("Paste special", 3, 1, 23, "Paste in another form");
    SubMenu(26, 6, 25, Vertical, kDouble, kBar, "");
    MenuItem("Text <&>", 1, 1, 231, "Paste as plain text");
    MenuItem("Picture", 2, 1, 232, "Paste as a picture");
    PopSublevel();
    PopSublevel();
    MenuItem(" Help ", 16, 2, 3, "");
    PopSublevel();
    m->Root->Draw.Shadowed = true;
    m->Root->FirstItem->Next->Child->Draw.Shadowed = true;
    m->Root->FirstItem->Next->Child->LastItem->Child->Draw.Shadowed = true;
    m->Root->FirstItem->Next->Child->Draw.Exploding = true;
    ResetMenu(m);
    WriteMenu(m, "DEMO.LIB", "100");
    ASSERT_EQ(MenuStatus(), 0);
    DisposeMenu(m);
  }

  ScreenSnapshot Picture(const std::string& path, PictureScreen screen = {}) {
    ScreenSnapshot shot;
    MenuStatusCode status = MenuOk;
    std::string error;
    EXPECT_TRUE(PictureLibraryMenu("DEMO.LIB", "100", screen, path, shot, status, error))
        << error << " status " << int(status);
    return shot;
  }

  std::string PathError(const std::string& path) {
    ScreenSnapshot shot;
    MenuStatusCode status = MenuOk;
    std::string error;
    EXPECT_FALSE(PictureLibraryMenu("DEMO.LIB", "100", {}, path, shot, status, error));
    EXPECT_EQ(status, 0);
    return error;
  }
};

TEST_F(MenuPictureTest, BarWithTwoLevelsOpenMatchesTheExpectedAnsiAndHtml) {
  WriteFixture();
  ScreenSnapshot shot = Picture("2.3");
  ASSERT_EQ(shot.rows, 25);
  ExpectFixture("picture_demo.ansi", PictureAnsi(shot, false));
  ExpectFixture("picture_demo.html", PictureHtml(shot, false, "DEMO.LIB menu 100"));
  ExpectFixture("picture_demo.txt", PictureText(shot));
}

TEST_F(MenuPictureTest, TheOpenLevelsShowAsTheEngineDrawsThem) {
  WriteFixture();
  ScreenSnapshot shot = Picture("2.3");
  // Bar with its title; Edit highlighted on the bar.
  EXPECT_EQ(shot.CharAt(1, 1), 0xC9);
  EXPECT_NE(shot.Row(1).find(" Demo "), std::string::npos);
  EXPECT_EQ(shot.AttrAt(10, 2), kBar.SelectColor);
  EXPECT_EQ(shot.AttrAt(4, 2), kBar.SelCharColor);  // F of " File "
  EXPECT_EQ(shot.AttrAt(5, 2), kBar.BodyColor);
  // The pull-down with the highlight on "Paste special", which opened the
  // second box; the help row shows the innermost current item's help.
  EXPECT_EQ(shot.AttrAt(10, 6), kPull.SelectColor);
  EXPECT_EQ(shot.CharAt(26, 6), 0xC9);
  EXPECT_EQ(shot.Row(25).substr(0, 19), "Paste as plain text");
  EXPECT_EQ(shot.AttrAt(80, 25), kBar.HelpColor);
  // Attribute shadows two columns wide to the right of the second box.
  const int right = 26 + 11;  // " Text <&> " and the frame
  EXPECT_EQ(shot.CharAt(right, 7), 0xBA);
  EXPECT_EQ(shot.AttrAt(right + 1, 7), kBar.ShadowColor);
  EXPECT_EQ(shot.AttrAt(right + 2, 7), kBar.ShadowColor);
  EXPECT_NE(shot.AttrAt(right + 3, 7), kBar.ShadowColor);
}

TEST_F(MenuPictureTest, NumbersAndSelectionCharactersOpenTheSameLevels) {
  WriteFixture();
  const std::string want = PictureText(Picture("2.3"));
  for (const char* path : {"e.p", "E.P", "2.p", "e.3"}) EXPECT_EQ(PictureText(Picture(path)), want) << path;
  // Only the root, its first item current, the help of " File " below.
  ScreenSnapshot root = Picture("");
  EXPECT_EQ(root.Row(25).substr(0, 17), "Files of the demo");
  EXPECT_EQ(root.CharAt(10, 4), ' ');
  // The first level alone.
  ScreenSnapshot one = Picture("2");
  EXPECT_EQ(one.Row(25).substr(0, 17), "Cut the selection");
  EXPECT_EQ(one.CharAt(26, 6), ' ');
}

TEST_F(MenuPictureTest, AStepThatNamesNothingIsRejectedByName) {
  WriteFixture();
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"4", "--open 4: step 1: no item 4 in that submenu"},
      {"0", "--open 0: step 1: no item 0 in that submenu"},
      {"2.9", "--open 2.9: step 2: no item 9 in that submenu"},
      {"2.x", "--open 2.x: step 2: no item with the selection character x"},
      {"1", "--open 1: step 1: \" File \" opens no submenu"},
      {"2.3.1", "--open 2.3.1: step 3: \"Text <&>\" opens no submenu"},
      {"2..1", "--open 2..1: step 2 is empty"},
      {"2.", "--open 2.: step 2 is empty"},
      {"2.ab", "--open 2.ab: step 2 (ab) is neither an item number nor a selection character"},
      {"99999999", "--open 99999999: step 1: no item 99999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathError(c.path), c.message) << c.path;
}

TEST_F(MenuPictureTest, AMissingMenuGivesTheLibraryStatus) {
  WriteFixture();
  ScreenSnapshot shot;
  MenuStatusCode status = MenuOk;
  std::string error;
  EXPECT_FALSE(PictureLibraryMenu("DEMO.LIB", "NONE", {}, "", shot, status, error));
  EXPECT_EQ(status, 4);
  EXPECT_FALSE(PictureLibraryMenu("OTHER.LIB", "100", {}, "", shot, status, error));
  EXPECT_EQ(status, 2);
}

TEST_F(MenuPictureTest, MonoDrawsOnAMonochromeAdapterWithItsLooks) {
  WriteFixture();
  ScreenSnapshot colour = Picture("2.3");
  ScreenSnapshot mono = Picture("2.3", {25, true});
  EXPECT_EQ(PictureText(mono), PictureText(colour));
  // Drawn in mode 7 with the colour mapping: blue-based attributes become
  // plain and bright white, the highlight reverse video.
  for (int col = 1; col <= 80; ++col)
    for (int row = 1; row <= 25; ++row) {
      const Byte a = colour.AttrAt(col, row);
      // The same mapping the engine applies on a mono screen.
      ColorMapping = true;
      EXPECT_EQ(mono.AttrAt(col, row), MapAttr(a)) << col << "," << row;
    }
  EXPECT_EQ(mono.AttrAt(10, 2), 0x70);
  EXPECT_EQ(mono.AttrAt(1, 1), 0x0F);
  // Only black, grey and white in the SGR text, and the mono writer's
  // underline for blue.
  const std::string ansi = PictureAnsi(mono, true);
  std::set<std::string> looks;
  std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(ansi.begin(), ansi.end(), sgr); it != std::sregex_iterator(); ++it)
    looks.insert((*it)[1]);
  for (const std::string& l : looks)
    EXPECT_TRUE(l == "0" || l == "0;37;40" || l == "0;97;40" || l == "0;30;47" || l == "0;30;40" ||
                l == "0;37;40;4" || l == "0;97;40;4")
        << l;
  EXPECT_TRUE(looks.count("0;30;47")) << "no reverse video";
  // 43 and 50 rows come from the 8x8 layouts of a mono EGA and VGA.
  EXPECT_EQ(Picture("", {43, true}).rows, 43);
  EXPECT_EQ(VideoMode & 0x7F, 7);
  EXPECT_EQ(Picture("", {50, false}).rows, 50);
  EXPECT_EQ(VideoMode & 0x7F, 3);
}

TEST_F(MenuPictureTest, TextCutsTrailingBlanksAndKeepsEveryRow) {
  WriteFixture();
  const std::string text = PictureText(Picture(""));
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 25);
  EXPECT_EQ(text.find(" \n"), std::string::npos);
  EXPECT_EQ(PictureText(Picture("", {43, false})).size() - text.size(), 18u);
}

// A picture starts every layer it uses afresh, whatever the one before it
// or the caller left behind.
TEST_F(MenuPictureTest, ASecondPictureStartsFromTheSameStateAsTheFirst) {
  WriteFixture();
  const std::string first = PictureAnsi(Picture("2.3"), false);
  StartPictureScreen({});
  const std::string started = state::UpToEngine();
  ColorMapping = false;
  FrameChars.fill('*');
  CurrentAttr = 0x4F;
  DefaultShadowMode = 0;
  MenuKeyArray.fill(0);
  MenuHideCursor = false;
  ScreenWidth = 40;
  ScreenHeight = 12;
  LibRecordSize = 0;
  StartPictureScreen({});
  EXPECT_EQ(state::UpToEngine(), started);
  EXPECT_EQ(PictureAnsi(Picture("2.3"), false), first);
}

}  // namespace
}  // namespace tdms
