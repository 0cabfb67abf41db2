// Two runs in one process start from the same state: after ResetMaker every
// module global has the value it had when the program was loaded, and a
// second run of the same keys shows the same screens as the first.
#include "maker/reset.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editor/line_editor.h"
#include "engine/module_state.h"
#include "maker/command_menu.h"
#include "maker/maker_main.h"
#include "maker/maker_state.h"
#include "maker_fixture.h"
#include "maker_state_fixture.h"
#include "platform/headless_host.h"
#include "platform/terminal_keys.h"

namespace tdms {
namespace {

std::string MakerModuleState() {
  std::string s = state::UpToEngine();
  // line editor
  TDMS_PUT(s, EditOptions);
  TDMS_PUT(s, EditKeyArray);
  TDMS_PUT(s, EditKeyReader);
  TDMS_PUT(s, EditHelpHook);
  TDMS_PUT(s, EditHelpIndex);
  TDMS_PUT(s, EditLastCommand);
  TDMS_PUT(s, EditLastKey);
  TDMS_PUT(s, CommandMenu);
  TDMS_PUT(s, UserMenu);
  TDMS_PUT(s, EditorSettings.Colors);
  TDMS_PUT(s, EditorSettings.Explode);
  TDMS_PUT(s, EditorSettings.Shadow);
  TDMS_PUT(s, EditorSettings.ShadowMode);
  TDMS_PUT(s, EditorSettings.Delay);
  TDMS_PUT(s, EditorSettings.HelpRow);
  TDMS_PUT(s, EditorSettings.RootRow);
  TDMS_PUT(s, EditorSettings.Frame);
  TDMS_PUT(s, EditorSettings.Orientation);
  TDMS_PUT(s, CommandColors);
  TDMS_PUT(s, PromptColor);
  TDMS_PUT(s, FieldColor);
  TDMS_PUT(s, CommandHelpRow);
  TDMS_PUT(s, HelpLineBuffer);
  TDMS_PUT(s, HelpLineBufferSize);
  TDMS_PUT(s, SavedCursor);
  TDMS_PUT(s, MenuWritten);
  TDMS_PUT(s, MenuEmpty);
  TDMS_PUT(s, QuitRequested);
  TDMS_PUT(s, CommandExitKeys);
  TDMS_PUT(s, ReadLibraryName);
  TDMS_PUT(s, WriteLibraryName);
  TDMS_PUT(s, SavedCommandPath);
  TDMS_PUT(s, SavedUserPath);
  TDMS_PUT(s, SavedUserDelay);
  TDMS_PUT(s, SoftCursorMasks);
  return s;
}

// The state as the program is loaded: taken before the first test runs.
std::string gAtLoad;
struct AtLoad : ::testing::Environment {
  void SetUp() override { gAtLoad = MakerModuleState(); }
};
[[maybe_unused]] ::testing::Environment* const kAtLoad =
    ::testing::AddGlobalTestEnvironment(new AtLoad);

// The lines of `now` that differ from `want`, for a message that names the
// globals.
std::string Differences(const std::string& want, const std::string& now) {
  std::istringstream a(want), b(now);
  std::string la, lb, out;
  while (std::getline(a, la) && std::getline(b, lb))
    if (la != lb) out += "  load: " + la + "\n  now:  " + lb + "\n";
  return out;
}

// Settings, the colour mapping and the user's menu changed: Defaults with
// Map, Explode and Shadow, an item added with its help line, then Quit
// abandoning the changes.
void QueueChangingKeys(HeadlessHost& host) {
  host.Key(keys::kEsc).TypeText("gd").TypeText("mes").Key(keys::kEsc);
  host.Key(keys::kTab).TypeText("First").Key(keys::kEnter);
  host.TypeText("Its help").Key(keys::kEnter);
  host.Key(keys::Ctrl('q')).Key(keys::OfChar('y'));
}

bool SameScreen(const ScreenSnapshot& a, const ScreenSnapshot& b) {
  return a.cells == b.cells && a.cursorVisible == b.cursorVisible &&
         a.cursorCol == b.cursorCol && a.cursorRow == b.cursorRow &&
         a.cursorFirst == b.cursorFirst && a.cursorLast == b.cursorLast &&
         a.pointerShown == b.pointerShown && a.pointerCol == b.pointerCol &&
         a.pointerRow == b.pointerRow;
}

std::vector<ScreenSnapshot> RunChanging() {
  HeadlessHost host;
  host.recordSnapshots = true;
  QueueChangingKeys(host);
  HeadlessRun r = RunHeadless(host, [] { return MakerMain({}); });
  EXPECT_TRUE(r.returned) << host.ScreenText();
  EXPECT_TRUE(host.ScriptEmpty());
  if (UserMenu) EraseMenu(UserMenu, false);
  FreeMakerState();
  return host.snapshots;
}

TEST(MakerReset, GivesEveryModuleGlobalItsValueAtLoad) {
  ResetMaker();
  EXPECT_EQ(Differences(gAtLoad, MakerModuleState()), "");
  const std::vector<ScreenSnapshot> first = RunChanging();
  ASSERT_GT(first.size(), 10u);
  // The run left its marks: the settings and the library name it chose.
  EXPECT_FALSE(Differences(gAtLoad, MakerModuleState()).empty());
  EXPECT_TRUE(EditorSettings.Explode);

  ResetMaker();
  EXPECT_EQ(Differences(gAtLoad, MakerModuleState()), "");
  const std::vector<ScreenSnapshot> second = RunChanging();
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE("wait " + std::to_string(i));
    EXPECT_TRUE(SameScreen(first[i], second[i]));
  }
  ResetMaker();
}

}  // namespace
}  // namespace tdms
