// Explosion, implosion and shadows, watched on the emulated screen: a host
// that records the screen and the speaker at every pause shows which stage
// rectangles the animations draw and in what order.
#include "effects/window_effects.h"
#include "effects/reset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "util/heap.h"

namespace tdms {
namespace {

constexpr Word kBackground = 0x07FA;  // '·' light grey on black
constexpr Byte kBodyAttr = 0x1F;
constexpr Byte kFrameAttr = 0x1E;

std::vector<Word> Screen() {
  std::vector<Word> cells;
  for (int r = 0; r < PcScreenRows(); ++r)
    for (int c = 0; c < PcScreenColumns(); ++c) cells.push_back(PcVisibleCell(r, c));
  return cells;
}

Word CellAt(const std::vector<Word>& s, int col, int row) {
  return s[std::size_t((row - 1) * PcScreenColumns() + (col - 1))];
}

// The headless host's virtual clock, plus a picture of the screen and the
// speaker each time a stage is presented before its pause.
class StageCamera : public HeadlessHost {
 public:
  struct Shot {
    std::vector<Word> screen;
    PcSpeakerState speaker;
  };
  void Present() override {
    HeadlessHost::Present();
    shots.push_back(Shot{Screen(), PcSpeaker()});
  }

  std::vector<Shot> shots;
};

// Columns and rows of cells that differ from the background.
struct Box {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool operator==(const Box&) const = default;
};
Box Changed(const std::vector<Word>& s) {
  Box b{1000, 1000, -1, -1};
  for (int r = 1; r <= PcScreenRows(); ++r)
    for (int c = 1; c <= PcScreenColumns(); ++c)
      if (CellAt(s, c, r) != kBackground) {
        b.x1 = std::min(b.x1, c);
        b.y1 = std::min(b.y1, r);
        b.x2 = std::max(b.x2, c);
        b.y2 = std::max(b.y2, r);
      }
  return b;
}

class WindowEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveHost(&camera_);
    ResetEffects();
    ScreenStartup();
    Fill(kBackground);
    camera_.shots.clear();
  }
  void TearDown() override { SetActiveHost(nullptr); }

  static void Fill(Word cell) {
    const std::string row(ScreenWidth, char(cell & 0xFF));
    for (Byte r = 1; r <= ScreenHeight; ++r) PutString(row, r, 1, Byte(cell >> 8));
  }

  static WindowDrawRec BoxAt(int left, int top, int w, int h) {
    WindowDrawRec d;
    d.Framed = true;
    d.Noisy = true;
    d.ExplodeDelay = 10;
    d.Left = Byte(left);
    d.Top = Byte(top);
    d.Right = Byte(left + w - 1);
    d.Bottom = Byte(top + h - 1);
    d.FrameAttr = kFrameAttr;
    d.WindowAttr = kBodyAttr;
    d.HeaderAttr = kFrameAttr;
    d.ShadowAttr = 0x08;
    return d;
  }

  // The stage drawn in each shot: its offset along the big axis.
  std::vector<int> StagesSeen(const WindowDrawRec& d) const {
    std::vector<int> seen;
    for (const auto& shot : camera_.shots) {
      const Box b = Changed(shot.screen);
      seen.push_back(std::max(b.x1 - d.Left, b.y1 - d.Top));
    }
    return seen;
  }

  StageCamera camera_;
};

std::vector<int> Range(int from, int to, int step) {
  std::vector<int> v;
  for (int i = from; step > 0 ? i <= to : i >= to; i += step) v.push_back(i);
  return v;
}
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct StageCase {
  int w, h;
  int stages;
  std::vector<int> explode;  // stages drawn by the explosion, in order
  std::vector<int> implode;  // stages drawn by the implosion, in order
};

TEST_F(WindowEffectsTest, StagePlansAndTheOrderOfStagesDrawn) {
  const std::vector<StageCase> cases = {
      {20, 10, 9, Range(8, 0, -1), Range(1, 8, 1)},
      {60, 12, 29, Range(28, 0, -2), Join(Range(1, 27, 2), {28})},
      // Ten stages still draw every one; eleven draw every other.
      {22, 6, 10, Range(9, 0, -1), Range(1, 9, 1)},
      {24, 6, 11, Range(10, 0, -2), Join(Range(1, 9, 2), {10})},
      // Tall boxes move one row per stage.
      {10, 24, 11, Range(10, 0, -2), Join(Range(1, 9, 2), {10})},
      {3, 3, 1, {0}, {}},
      {2, 2, 0, {}, {}},
      {1, 1, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    WindowDrawRec d = BoxAt(5, 1, c.w, c.h);
    EXPECT_EQ(PlanStages(d).Stages, c.stages);

    Fill(kBackground);
    camera_.shots.clear();
    ExplodeWindow(d);
    EXPECT_EQ(StagesSeen(d), c.explode);
    if (!c.explode.empty()) {
      // The last stage is the whole box, framed.
      const Box full{d.Left, d.Top, d.Right, d.Bottom};
      EXPECT_EQ(Changed(camera_.shots.back().screen), full);
    }

    // The implosion starts from the drawn box and gives back the screen
    // saved under it band by band.
    Fill(kBackground);
    void* covers = nullptr;
    ASSERT_TRUE(SaveRect(d.Left, d.Top, d.Right, d.Bottom, true, covers));
    d.Covers = static_cast<Byte*>(covers);
    ExplodeWindow(d);
    camera_.shots.clear();
    ImplodeWindow(d);
    EXPECT_EQ(StagesSeen(d), c.implode);
    RestoreRect(d.Left, d.Top, d.Right, d.Bottom, true, covers);
  }
}

TEST_F(WindowEffectsTest, StageRectanglesShrinkTheSmallAxisInProportion) {
  // 20 by 10: the first stage drawn (8) spans columns Left+8..Right-8; the
  // rows move 4.45/9.45 of a row per stage: 8 * 0.4709 = 3.77, cut 3 at the
  // top, rounded 4 at the bottom.
  const WindowDrawRec d = BoxAt(11, 6, 20, 10);  // columns 11..30, rows 6..15
  ExplodeWindow(d);
  ASSERT_EQ(camera_.shots.size(), 9u);
  EXPECT_EQ(Changed(camera_.shots[0].screen), (Box{19, 9, 22, 11}));
  // Stage 4: 4 * 0.4709 = 1.88, cut 1, rounded 2.
  EXPECT_EQ(Changed(camera_.shots[4].screen), (Box{15, 7, 26, 13}));
  // The stage is blank inside and framed with FrameChars.
  const auto& s = camera_.shots[4].screen;
  EXPECT_EQ(CellAt(s, 15, 7), Word(kFrameAttr << 8 | FrameChars[0]));
  EXPECT_EQ(CellAt(s, 15, 13), Word(kFrameAttr << 8 | FrameChars[1]));
  EXPECT_EQ(CellAt(s, 26, 7), Word(kFrameAttr << 8 | FrameChars[2]));
  EXPECT_EQ(CellAt(s, 26, 13), Word(kFrameAttr << 8 | FrameChars[3]));
  EXPECT_EQ(CellAt(s, 20, 7), Word(kFrameAttr << 8 | FrameChars[4]));
  EXPECT_EQ(CellAt(s, 15, 10), Word(kFrameAttr << 8 | FrameChars[5]));
  EXPECT_EQ(CellAt(s, 20, 10), Word(kBodyAttr << 8 | ' '));
}

TEST_F(WindowEffectsTest, BarsOpenAtTheirFullHeight) {
  // A three-row bar: the rows would move by 0.95/29.45 of a row per stage,
  // which rounds to a whole row near the start; below one row the small
  // axis is slowed right down so every stage keeps the full height.
  for (int h : {2, 3}) {
    SCOPED_TRACE("height " + std::to_string(h));
    Fill(kBackground);
    camera_.shots.clear();
    const WindowDrawRec d = BoxAt(3, 4, 60, h);
    ExplodeWindow(d);
    ASSERT_EQ(camera_.shots.size(), 15u);
    for (const auto& shot : camera_.shots) {
      const Box b = Changed(shot.screen);
      EXPECT_EQ(b.y1, 4);
      EXPECT_EQ(b.y2, 3 + h);
    }
  }
}

TEST_F(WindowEffectsTest, OneRowBoxKeepsItsHeightAndImplodesSideways) {
  WindowDrawRec d = BoxAt(10, 12, 30, 1);
  d.Framed = false;
  EXPECT_EQ(PlanStages(d).Stages, 14);
  ExplodeWindow(d);
  EXPECT_EQ(StagesSeen(d), Join(Range(13, 1, -2), {0}));
  for (const auto& shot : camera_.shots) {
    const Box b = Changed(shot.screen);
    EXPECT_EQ(b.y1, 12);
    EXPECT_EQ(b.y2, 12);
  }
  // Save the background under the row, give the row the box's own text,
  // then close the box.
  Fill(kBackground);
  void* covers = nullptr;
  ASSERT_TRUE(SaveRect(d.Left, d.Top, d.Right, d.Bottom, true, covers));
  d.Covers = static_cast<Byte*>(covers);
  PutString(std::string(30, 'X'), 12, 10, kBodyAttr);
  camera_.shots.clear();
  ImplodeWindow(d);
  // Stages 1, 3, ..., 13; each restores the columns up to and
  // including the stage's own edge columns, so the text left standing is
  // one cell narrower than the stage on each side.
  const std::vector<int> stages = Range(1, 13, 2);
  ASSERT_EQ(camera_.shots.size(), stages.size());
  for (std::size_t k = 0; k < stages.size(); ++k) {
    const int i = stages[k];
    EXPECT_EQ(Changed(camera_.shots[k].screen), (Box{10 + i + 1, 12, 39 - i - 1, 12}))
        << "stage " << i;
  }
  RestoreRect(d.Left, d.Top, d.Right, d.Bottom, true, covers);
}

TEST_F(WindowEffectsTest, ToneRisesWhileExplodingFallsWhileImploding) {
  WindowDrawRec d = BoxAt(5, 2, 20, 10);
  auto hz = [](const StageCamera::Shot& s) {
    return s.speaker.gateOn ? 1193180 / s.speaker.divisor : 0;
  };
  ExplodeWindow(d);
  std::vector<int> heard;
  for (const auto& s : camera_.shots) heard.push_back(hz(s));
  // 1320 - 35 i for i = 8 .. 0, up to the divider's precision.
  const std::vector<int> rising = {1040, 1075, 1110, 1145, 1180, 1215, 1250, 1285, 1320};
  ASSERT_EQ(heard.size(), rising.size());
  for (std::size_t k = 0; k < heard.size(); ++k) EXPECT_NEAR(heard[k], rising[k], 2);
  EXPECT_FALSE(PcSpeaker().gateOn);

  void* covers = nullptr;
  ASSERT_TRUE(SaveRect(d.Left, d.Top, d.Right, d.Bottom, true, covers));
  d.Covers = static_cast<Byte*>(covers);
  camera_.shots.clear();
  ImplodeWindow(d);
  heard.clear();
  for (const auto& s : camera_.shots) heard.push_back(hz(s));
  const std::vector<int> falling = {1285, 1250, 1215, 1180, 1145, 1110, 1075, 1040};
  ASSERT_EQ(heard.size(), falling.size());
  for (std::size_t k = 0; k < heard.size(); ++k) EXPECT_NEAR(heard[k], falling[k], 2);
  EXPECT_FALSE(PcSpeaker().gateOn);
  RestoreRect(d.Left, d.Top, d.Right, d.Bottom, true, covers);

  // Quiet boxes never touch the speaker.
  d.Noisy = false;
  camera_.shots.clear();
  ExplodeWindow(d);
  for (const auto& s : camera_.shots) EXPECT_FALSE(s.speaker.gateOn);
}

TEST_F(WindowEffectsTest, ToneOfStagesFromThirtyEightOnWrapsAboveHearing) {
  // 79 columns: wHalf 38.95, 39 stages. Stage 38 asks for 1320 - 1330 Hz,
  // which as a 16-bit word is 65526 Hz: timer divisor 1193180 / 65526.
  WindowDrawRec d = BoxAt(1, 2, 79, 12);
  ASSERT_EQ(PlanStages(d).Stages, 39);
  const Word wrapped = Word(1193180 / 65526);
  ExplodeWindow(d);
  ASSERT_EQ(camera_.shots.size(), 20u);  // 38, 36, ..., 2, 0
  EXPECT_TRUE(camera_.shots[0].speaker.gateOn);
  EXPECT_EQ(camera_.shots[0].speaker.divisor, wrapped);
  // Stage 36 is 60 Hz, audible again.
  EXPECT_EQ(camera_.shots[1].speaker.divisor, Word(1193180 / 60));
  EXPECT_FALSE(PcSpeaker().gateOn);

  void* covers = nullptr;
  ASSERT_TRUE(SaveRect(d.Left, d.Top, d.Right, d.Bottom, true, covers));
  d.Covers = static_cast<Byte*>(covers);
  camera_.shots.clear();
  ImplodeWindow(d);
  // 1, 3, ..., 37, 38: the last stage drawn is 38 again.
  ASSERT_EQ(camera_.shots.size(), 20u);
  EXPECT_EQ(camera_.shots.back().speaker.divisor, wrapped);
  EXPECT_EQ(camera_.shots[18].speaker.divisor, Word(1193180 / 25));  // stage 37
  EXPECT_FALSE(PcSpeaker().gateOn);
  RestoreRect(d.Left, d.Top, d.Right, d.Bottom, true, covers);
}

TEST_F(WindowEffectsTest, AnimationTimeIsStagesDrawnTimesDelay) {
  struct Case {
    int w, h;
    Word delay;
    std::int64_t explodeMs, implodeMs;
  };
  const std::vector<Case> cases = {
      {20, 10, 15, 9 * 15, 8 * 15},
      {60, 12, 5, 15 * 5, 15 * 5},
      {60, 12, 0, 0, 0},  // no delay: stages run without pausing
  };
  for (const auto& c : cases) {
    WindowDrawRec d = BoxAt(2, 2, c.w, c.h);
    d.ExplodeDelay = c.delay;
    const std::int64_t t0 = camera_.NowMs();
    ExplodeWindow(d);
    const std::int64_t t1 = camera_.NowMs();
    void* covers = nullptr;
    ASSERT_TRUE(SaveRect(d.Left, d.Top, d.Right, d.Bottom, true, covers));
    d.Covers = static_cast<Byte*>(covers);
    ImplodeWindow(d);
    EXPECT_EQ(t1 - t0, c.explodeMs);
    EXPECT_EQ(camera_.NowMs() - t1, c.implodeMs);
    RestoreRect(d.Left, d.Top, d.Right, d.Bottom, true, covers);
  }
}

// One expected shadow cell: where, and what it becomes (a character of 0
// keeps the one underneath).
struct ShadowCell {
  int col, row;
  Byte ch;
};

TEST_F(WindowEffectsTest, ShadowGeometryOfBothModes) {
  // Box at columns 10..20, rows 5..8.
  auto cells = [](int fromCol, int toCol, int row, Byte ch) {
    std::vector<ShadowCell> v;
    for (int c = fromCol; c <= toCol; ++c) v.push_back({c, row, ch});
    return v;
  };
  std::vector<ShadowCell> mode0 = cells(11, 21, 9, 0xDF);
  for (int r = 6; r <= 8; ++r) mode0.push_back({21, r, 0xDB});
  std::vector<ShadowCell> mode1 = cells(12, 22, 9, 0);
  for (int r = 6; r <= 8; ++r) {
    mode1.push_back({21, r, 0});
    mode1.push_back({22, r, 0});
  }
  struct Case {
    Byte mode;
    std::vector<ShadowCell> expected;
  };
  const std::vector<Case> cases = {{0, mode0}, {1, mode1}};

  for (const auto& c : cases) {
    SCOPED_TRACE("shadow mode " + std::to_string(c.mode));
    // A background where every cell differs, so a misplaced copy shows.
    for (Byte r = 1; r <= ScreenHeight; ++r)
      for (Byte col = 1; col <= ScreenWidth; ++col)
        PutString(std::string(1, char('A' + (r * 7 + col) % 26)), r, col,
                  Byte(1 + (r + col) % 14));
    const std::vector<Word> before = Screen();

    WindowDrawRec d = BoxAt(10, 5, 11, 4);
    d.ShadowMode = c.mode;
    d.ShadowAttr = 0x08;
    const int k = ShadowOffsetOf(c.mode);
    const int w = 11, h = 4;
    // Exactly the room the bands need, so an overrun is caught.
    std::vector<Byte> room(std::size_t(2 * (w + k * h)));
    d.ShadowCovers = room.data();
    SaveUnderShadow(d);
    DrawShadow(d);

    std::vector<Word> want = before;
    for (const auto& e : c.expected) {
      Word& cell = want[std::size_t((e.row - 1) * ScreenWidth + (e.col - 1))];
      const Byte ch = e.ch != 0 ? e.ch : Byte(cell & 0xFF);
      cell = Word(0x08 << 8 | ch);
    }
    EXPECT_EQ(Screen(), want);

    RestoreUnderShadow(d);
    EXPECT_EQ(Screen(), before);
  }
}

TEST_F(WindowEffectsTest, ShadowCoversHoldTheBottomBandThenTheRightBand) {
  // Box at columns 10..20, rows 5..8; every screen cell its own pair.
  auto cellOf = [](int col, int row) {
    return std::pair<Byte, Byte>(Byte(col), Byte(row));
  };
  for (Byte r = 1; r <= ScreenHeight; ++r)
    for (Byte col = 1; col <= ScreenWidth; ++col)
      PutString(std::string(1, char(cellOf(col, r).first)), r, col,
                cellOf(col, r).second);
  struct Case {
    Byte mode;
    std::vector<std::pair<int, int>> cells;  // (col, row) in buffer order
  };
  auto bands = [](int k) {
    std::vector<std::pair<int, int>> v;
    for (int c = 10 + k; c <= 20 + k; ++c) v.push_back({c, 9});
    for (int r = 5; r <= 8; ++r)
      for (int c = 21; c <= 20 + k; ++c) v.push_back({c, r});
    return v;
  };
  for (const Case& c : {Case{0, bands(1)}, Case{1, bands(2)}}) {
    SCOPED_TRACE("shadow mode " + std::to_string(c.mode));
    WindowDrawRec d = BoxAt(10, 5, 11, 4);
    d.ShadowMode = c.mode;
    std::vector<Byte> room(c.cells.size() * 2, 0xEE);
    d.ShadowCovers = room.data();
    SaveUnderShadow(d);
    std::vector<Byte> want;
    for (const auto& [col, row] : c.cells) {
      want.push_back(cellOf(col, row).first);
      want.push_back(cellOf(col, row).second);
    }
    EXPECT_EQ(room, want);
  }
}

TEST_F(WindowEffectsTest, DefaultsComeBackWithInit) {
  DefaultShadowMode = 0;
  InitWindowEffects();
  EXPECT_EQ(DefaultShadowMode, 1);
  EXPECT_EQ(ShadowOffsetOf(0), 1);
  EXPECT_EQ(ShadowOffsetOf(1), 2);
}

}  // namespace
}  // namespace tdms
