// The mouse layer over the emulated driver: chords, grids, the mouse window,
// show and hide, and reading keys and clicks together.
#include "screen_fixture.h"

namespace tdms {
namespace {

// Bits of the button state handed to PcMouseInputCell, so a chord is an OR: L | R is 3. EventFlags
// has a different layout, where a left press is 0x02 and its release 0x04.
constexpr Word L = 1, R = 2, M = 4;

// Any width but 80 switches to mode 1 before the mouse starts. DetectScreen has to follow the
// switch, or the layer would go on with the 80 columns it found at start-up.
void StartMouse(Byte columns = 80) {
  StartScreenLayer();
  if (columns != 80) {
    PcSetVideoMode(1, columns, 25);
    DetectScreen();
  }
  MouseStartup();
  EnableMouseEvents();
}

// Button states delivered one per idle, all at absolute cell (col0, row0).
void Script(ScriptHost& host, std::initializer_list<Word> states, int col0 = 4,
            int row0 = 2) {
  // The step captures by value because it runs later, from Idle, when the loop variable and the
  // arguments are gone.
  for (Word s : states)
    host.steps.push_back([=] { PcMouseInputCell(col0, row0, s); });
}

// With chords on, the key word comes once all buttons are up and covers each button seen since the
// first press: R, L | R, R, 0 gives MouseBothKey after four idles. With chords off it comes at the
// first press, so in L, L | R, 0 the right button is too late to count.
TEST(MouseChords, KeyWordAndTheStepItArrivesAt) {
  struct Case {
    const char* name;
    bool chords;
    std::vector<Word> states;
    Word key;
    int idles;  // idle calls used up when the key word arrives
  } cases[] = {
      {"left then right, both released", true, {L, L | R, 0}, MouseBothKey, 3},
      {"both, right up, left up", true, {L | R, L, 0}, MouseBothKey, 3},
      {"right, both, left up, right up", true, {R, L | R, R, 0}, MouseBothKey, 4},
      {"left alone", true, {L, 0}, MouseLeftKey, 2},
      {"right alone", true, {R, 0}, MouseRightKey, 2},
      {"middle alone", true, {M, 0}, MouseMiddleKey, 2},
      {"left and middle", true, {L, L | M, M, 0}, 0xEB00, 4},
      {"right and middle", true, {M | R, 0}, 0xEA00, 2},
      {"all three", true, {R, L | R, L | R | M, L, 0}, 0xE900, 5},
      {"without chords on the press", false, {L, L | R, 0}, MouseLeftKey, 1},
      {"without chords both at once", false, {L | R, 0}, MouseBothKey, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartMouse();
    // Set on each pass, so no row depends on the default or on the row before it.
    ButtonChords = c.chords;
    ScriptHost host;
    for (Word s : c.states)
      host.steps.push_back([=] { PcMouseInputCell(4, 2, s); });
    SetActiveHost(&host);
    EXPECT_EQ(NextMouseKey(), c.key);
    // One idle delivers one state, so the count names the state that completed the word. A right
    // word at the wrong moment fails here.
    EXPECT_EQ(host.idles, c.idles);
    SetActiveHost(nullptr);
  }
}

// The buttons gathered for the first word must be forgotten at its release; otherwise the second
// click would come out as MouseBothKey.
TEST(MouseChords, TwoClicksInARowAreTwoKeyWords) {
  StartMouse();
  ScriptHost host;
  Script(host, {L, 0, R, 0});
  SetActiveHost(&host);
  EXPECT_EQ(NextMouseKey(), MouseLeftKey);
  EXPECT_EQ(NextMouseKey(), MouseRightKey);
  EXPECT_EQ(host.idles, 4);
  SetActiveHost(nullptr);
}

TEST(MouseClick, PositionOfTheReleaseRelativeToTheMouseWindow) {
  StartMouse();
  ScriptHost host;
  host.steps.push_back([] { PcMouseInputCell(9, 4, L); });
  host.steps.push_back([] { PcMouseInputCell(12, 6, L); });  // dragged
  host.steps.push_back([] { PcMouseInputCell(12, 6, 0); });
  SetActiveHost(&host);
  EXPECT_EQ(NextMouseKey(), MouseLeftKey);
  // The release at 0-based cell (12, 6) is column 13, row 7. The press at (9, 4) would have given
  // 10 and 5.
  EXPECT_EQ(ClickCol, 13);
  EXPECT_EQ(ClickRow, 7);

  // The window spans columns 11 to 30 and rows 6 to 20, which is 20 by 15 cells.
  SetMouseRect(11, 6, 30, 20);
  Script(host, {L, 0}, 10, 5);  // the window's top-left cell
  EXPECT_EQ(NextMouseKey(), MouseLeftKey);
  EXPECT_EQ(ClickCol, 1);
  EXPECT_EQ(ClickRow, 1);
  // The driver keeps the pointer inside the window's range.
  Script(host, {R, 0}, 70, 24);
  // Cell (70, 24) is pulled back to column 30, row 20 of the screen; less the offsets 10 and 5
  // that is 20 and 15.
  EXPECT_EQ(NextMouseKey(), MouseRightKey);
  EXPECT_EQ(ClickCol, 20);
  EXPECT_EQ(ClickRow, 15);
  SetActiveHost(nullptr);
}

// A cell is 8 pixels high and 8 wide at 80 columns, but 16 wide at 40: x = 312 is 312 / 8 + 1 = 40
// in the first case and 312 / 16 + 1 = 20 in the second.
TEST(MouseGrid, FortyAndEightyColumns) {
  struct Case {
    Byte columns;
    int x, y;
    Byte col, row;
  } cases[] = {
      {80, 312, 0, 40, 1}, {40, 312, 0, 20, 1}, {80, 0, 192, 1, 25},
      {40, 639, 199, 40, 25}, {80, 639, 199, 80, 25}, {80, 8, 8, 2, 2},
      {40, 15, 7, 1, 1}, {40, 16, 8, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.columns) << ": " << c.x << "," << c.y);
    StartMouse(c.columns);
    MouseEvent(0x02, 1, c.x, c.y);
    EXPECT_EQ(EventCol, c.col);
    EXPECT_EQ(EventRow, c.row);
    // Through the driver the same position lands in the same cell.
    PcMouseSetPos(c.x, c.y);
    EXPECT_EQ(MouseColumn(), c.col);
    EXPECT_EQ(MouseRow(), c.row);
  }
}

// Taking the window's offset from the first column would give 1 - 10 = -9. The result has to stay
// at 1.
TEST(MouseGrid, NonPositivePixelsAreTheFirstCell) {
  StartMouse();
  SetMouseRect(11, 6, 30, 20);
  MouseEvent(0x01, 0, 0, -8);
  EXPECT_EQ(EventCol, 1);
  EXPECT_EQ(EventRow, 1);
}

// The pixel range runs from the first cell's left edge to the last cell's left edge: columns 11 to
// 30 give 10 * 8 = 80 and 29 * 8 = 232. A window of one cell has equal ends.
TEST(MouseRect, AcceptedRectanglesSetWindowAndRanges) {
  struct Case {
    Byte columns, l, t, r, b;
    int xMin, xMax, yMin, yMax;
  } cases[] = {
      {80, 1, 1, 80, 25, 0, 632, 0, 192},
      {80, 11, 6, 30, 20, 80, 232, 40, 152},
      {40, 1, 1, 40, 25, 0, 624, 0, 192},
      {40, 5, 2, 5, 2, 64, 64, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.l) << "," << int(c.t) << ","
                                      << int(c.r) << "," << int(c.b));
    StartMouse(c.columns);
    SetMouseRect(c.l, c.t, c.r, c.b);
    // The low edges are stored 0-based and the high edges 1-based, so high minus low is the size
    // in cells.
    EXPECT_EQ(MouseColLo, c.l - 1);
    EXPECT_EQ(MouseRowLo, c.t - 1);
    EXPECT_EQ(MouseColHi, c.r);
    EXPECT_EQ(MouseRowHi, c.b);
    EXPECT_EQ(PcMouse().xMin, c.xMin);
    EXPECT_EQ(PcMouse().xMax, c.xMax);
    EXPECT_EQ(PcMouse().yMin, c.yMin);
    EXPECT_EQ(PcMouse().yMax, c.yMax);
  }
}

TEST(MouseRect, RejectedRectanglesChangeNothing) {
  struct Case {
    Byte l, t, r, b;
  } cases[] = {
      {1, 1, 80, 26}, {1, 1, 81, 25}, {0, 1, 10, 10}, {1, 0, 10, 10},
      {11, 1, 10, 10}, {1, 11, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.l) << "," << int(c.t) << ","
                                      << int(c.r) << "," << int(c.b));
    StartMouse();
    // A window smaller than the screen comes first, so a rejected call that fell back to the whole
    // screen would show.
    SetMouseRect(3, 4, 50, 20);
    const PcMouseState before = PcMouse();
    SetMouseRect(c.l, c.t, c.r, c.b);
    EXPECT_EQ(MouseColLo, 2);
    EXPECT_EQ(MouseRowLo, 3);
    EXPECT_EQ(MouseColHi, 50);
    EXPECT_EQ(MouseRowHi, 20);
    EXPECT_EQ(PcMouse().xMin, before.xMin);
    EXPECT_EQ(PcMouse().xMax, before.xMax);
    EXPECT_EQ(PcMouse().yMin, before.yMin);
    EXPECT_EQ(PcMouse().yMax, before.yMax);
  }
}

TEST(MouseShowHide, DoesNotNest) {
  StartMouse();
  EXPECT_FALSE(PcMouse().shown);
  MouseOn();
  MouseOn();
  EXPECT_TRUE(MouseVisible);
  EXPECT_TRUE(PcMouse().shown);
  MouseOff();
  EXPECT_FALSE(MouseVisible);
  EXPECT_FALSE(PcMouse().shown);
  // Two surplus hides: if they were counted, the single MouseOn below could not bring the pointer
  // back.
  MouseOff();
  MouseOff();
  MouseOn();
  EXPECT_TRUE(PcMouse().shown);
  int col = -1, row = -1;
  EXPECT_TRUE(PcPointerCell(col, row));
}

TEST(MouseMoveTo, InsideTheWindowOnlyAndRelativeToIt) {
  StartMouse();
  SetMouseRect(11, 6, 30, 20);
  MouseMoveTo(3, 2);
  // Window column 3 is screen column 10 + 3 = 13, and window row 2 is screen row 5 + 2 = 7.
  EXPECT_EQ(PcMouse().x, (13 - 1) * 8);
  EXPECT_EQ(PcMouse().y, (7 - 1) * 8);
  EXPECT_EQ(EventCol, 3);
  EXPECT_EQ(EventRow, 2);
  MouseMoveTo(21, 2);  // column 31: past the window
  MouseMoveTo(3, 16);  // row 21
  // A target outside is ignored, not moved to the nearest edge: that would have put x at 232.
  EXPECT_EQ(PcMouse().x, (13 - 1) * 8);
  EXPECT_EQ(PcMouse().y, (7 - 1) * 8);
  MouseMoveTo(20, 15);
  EXPECT_EQ(MouseColumn(), 20);
  EXPECT_EQ(MouseRow(), 15);
}

TEST(MouseSettings, MasksAndSpeedReachTheDriver) {
  StartMouse();
  SetMouseCursorMask(0x77FF, 0x7F00);
  EXPECT_EQ(PcMouse().screenMask, 0x77FF);
  EXPECT_EQ(PcMouse().cursorMask, 0x7F00);
  SetMouseSpeed(0xFFFF, 0x8010);
  // The top bit of each speed is dropped: 0xFFFF becomes 0x7FFF and 0x8010 becomes 0x0010.
  EXPECT_EQ(PcMouse().mickeyX, 0x7FFF);
  EXPECT_EQ(PcMouse().mickeyY, 0x0010);
}

TEST(MouseEvents, InstalledOnceForAllConditions) {
  StartScreenLayer();
  MouseStartup();
  EXPECT_FALSE(ButtonHeld());
  // Without the event routine no click could ever complete, so the call must return at once
  // instead of waiting.
  EXPECT_EQ(NextMouseKey(), NoMouseKey);  // no event routine yet
  EnableMouseEvents();
  EXPECT_TRUE(MouseEventsOn);
  // Seven condition bits: motion, and press and release for each of three buttons.
  EXPECT_EQ(PcMouse().handlerMask, 0x7F);
  PcMouseInputCell(5, 5, L);
  EXPECT_TRUE(ButtonHeld());
  EXPECT_EQ(EventFlags, 0x03);  // moved and left pressed
  PcMouseInputCell(5, 5, 0);
  EXPECT_FALSE(ButtonHeld());
  // The release happens in the same cell, so the motion bit is absent this time.
  EXPECT_EQ(EventFlags, 0x04);
}

TEST(NoDriver, EverythingIsQuietAndKeysStillWork) {
  StartScreenLayer();
  // The driver has to be gone before MouseStartup looks for it.
  PcSetMouseInstalled(false);
  MouseStartup();
  EnableMouseEvents();
  EXPECT_FALSE(MouseFound);
  EXPECT_FALSE(MouseEventsOn);
  MouseOn();
  EXPECT_FALSE(MouseVisible);
  EXPECT_EQ(MouseColumn(), 0);
  EXPECT_EQ(MouseRow(), 0);
  EXPECT_EQ(NextMouseKey(), NoMouseKey);
  EXPECT_FALSE(ButtonHeld());
  SetMouseRect(1, 1, 10, 10);
  EXPECT_EQ(MouseColHi, 0);

  ScriptHost host;
  // An idle that brings nothing must not end the wait.
  host.steps.push_back([] {});
  host.steps.push_back([] { PcKeyPush(0x3B00); });
  SetActiveHost(&host);
  EXPECT_EQ(NextKeyOrClick(), 0x3B00);
  EXPECT_EQ(host.idles, 2);
  SetActiveHost(nullptr);
}

TEST(NextKeyOrClick, KeysFirstThenButtons) {
  StartMouse();
  ScriptHost host;
  host.steps.push_back([] {
    PcMouseInputCell(2, 3, L);
    PcKeyPush(0x1C0D);
  });
  host.steps.push_back([] { PcMouseInputCell(2, 3, 0); });
  SetActiveHost(&host);
  EXPECT_EQ(NextKeyOrClick(), 0x1C0D);
  // The press that came together with the key is not lost; this call waits for its release in the
  // second step.
  EXPECT_EQ(NextKeyOrClick(), MouseLeftKey);
  EXPECT_EQ(ClickCol, 3);
  EXPECT_EQ(ClickRow, 4);
  // Motion alone is no key.
  host.steps.push_back([] { PcMouseInputCell(7, 7, 0); });
  host.steps.push_back([] { PcKeyPush(0x011B); });
  EXPECT_EQ(NextKeyOrClick(), 0x011B);
  SetActiveHost(nullptr);
}

TEST(MouseReset, ClearsTheLayerState) {
  StartMouse();
  MouseOn();
  // The reset comes while the button is down, so a held state that survived it would show in
  // EventButtons.
  PcMouseInputCell(1, 1, L);
  MouseReset();
  EXPECT_TRUE(MouseFound);
  EXPECT_FALSE(MouseVisible);
  EXPECT_FALSE(MouseEventsOn);
  EXPECT_EQ(EventButtons, 0);
  EXPECT_FALSE(PcMouse().shown);
  // The handler is gone too, so EnableMouseEvents has to be called again before clicks can be
  // read.
  EXPECT_EQ(PcMouse().handler, nullptr);
}

}  // namespace
}  // namespace tdms
