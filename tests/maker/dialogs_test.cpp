// The help-row dialogs as the commands use them: the number prompt (through
// Defaults, Delay: 0 to 500), its field on the last row, and the help row
// coming back after each dialog.
#include "maker/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menu_model.h"
#include "maker/maker_state.h"
#include "maker_fixture.h"
#include "platform/pc.h"
#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/strings.h"
#include "user_tree_fixture.h"

namespace tdms {
namespace {

constexpr const char kDelayPrompt[] = "Delay per stage in milliseconds: ";  // 33

class DialogsTest : public MakerTest {
 protected:
  // Defaults, with Delay current (its help on the last row), screen kept.
  void ToDelay() {
    host.Key(keys::kEsc).TypeText("gd");
    for (int i = 0; i < 5; ++i) host.Key(keys::kDown);
    Expect([&] {
      EXPECT_TRUE(HelpRowIs("Select delay (ms) between explosion stages"));
      before = host.Snapshot();
    });
  }
  void ExpectField(const std::string& text, Byte attr = 0x0E) {
    Expect([&, text, attr] {
      EXPECT_TRUE(HelpRowIs(kDelayPrompt + text)) << At(1, 25, 80);
      EXPECT_TRUE(AttrRun(1, 25, 33, attr));  // the prompt
      EXPECT_TRUE(AttrRun(34, 25, 80, attr));  // the field
    });
  }
  void ExpectScreenAsBeforeButTheValue(const std::string& value) {
    Expect([&, value] {
      std::string row = " Delay" + std::string(9 - value.size(), ' ') + value;
      EXPECT_EQ(At(15, 18, 29), row);
      // Only the value's cells may differ from before the prompt.
      for (auto [col, r] : ScreenDiff(before, host.Snapshot())) {
        EXPECT_EQ(r, 18) << col;
        EXPECT_GE(col, 27) << r;
        EXPECT_LE(col, 29) << r;
      }
    });
  }
  ScreenSnapshot before;
};

struct PromptColourCase {
  PcMachine machine;
  Byte attr;
};

class DialogsColours : public DialogsTest,
                       public ::testing::WithParamInterface<PromptColourCase> {};

TEST_P(DialogsColours, NumberPromptAndFieldInThePromptColours) {
  ResetMaker(GetParam().machine);
  ToDelay();
  host.Key(keys::kEnter);
  ExpectField("10", GetParam().attr);
  host.Key(keys::kEsc);
  QuitAndExpectExit();
}

INSTANTIATE_TEST_SUITE_P(ScreenKinds, DialogsColours,
                         ::testing::Values(PromptColourCase{PcMachine::kVga, 0x0E},
                                           PromptColourCase{PcMachine::kMda, 0x0F}));

TEST_F(DialogsTest, EscapeKeepsTheProposedNumberEvenAfterTyping) {
  ToDelay();
  host.Key(keys::kEnter);
  ExpectField("10");
  host.TypeText("7");  // the first key replaces the proposed text
  ExpectField("7");
  host.TypeText("3");
  ExpectField("73");
  host.Key(keys::kEsc);
  ExpectScreenAsBeforeButTheValue("10");
  Expect([&] {
    EXPECT_EQ(EditorSettings.Delay, 10);
    EXPECT_TRUE(ScreenDiff(before, host.Snapshot()).empty());
  });
  QuitAndExpectExit();
}

TEST_F(DialogsTest, RejectedNumbersAreShownAndOfferedAgain) {
  ToDelay();
  host.Key(keys::kEnter);
  for (const char* bad : {"501", "-1", "12a", ""}) {
    for (int i = 0; i < 4; ++i) host.Key(keys::kBackspace);  // empty the field
    host.TypeText(bad).Key(keys::kEnter);
    Expect([&] {
      EXPECT_TRUE(HelpRowIs("Invalid number. Press any key..."));
      EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
    });
    host.Key(keys::kSpace);  // any key
    ExpectField(bad);
  }
  host.TypeText("250").Key(keys::kEnter);
  ExpectScreenAsBeforeButTheValue("250");
  Expect([&] {
    EXPECT_EQ(EditorSettings.Delay, 250);
    // The user's root has it as well.
    EXPECT_EQ(UserMenu->Root->Draw.ExplodeDelay, 250);
  });
  QuitAndExpectExit();
}

TEST_F(DialogsTest, TheBoundsThemselvesAreAccepted) {
  ToDelay();
  for (const char* ok : {"500", "0"}) {
    host.Key(keys::kEnter);
    for (int i = 0; i < 4; ++i) host.Key(keys::kBackspace);
    host.TypeText(ok).Key(keys::kEnter);
    Expect([&, ok] { EXPECT_EQ(EditorSettings.Delay, std::stoi(ok)); });
  }
  QuitAndExpectExit();
}

TEST_F(DialogsTest, TheNumberFieldEndsAtTheLastColumn) {
  const LongInt pastTheRow = 80 * 25;  // the cell after the last one
  ToDelay();
  Expect([&] { PcWriteCell(VideoSeg, pastTheRow, 0x5A5A); });
  host.Key(keys::kEnter);
  // A field as long as it can be: 47 cells, columns 34 to 80.
  host.TypeText(std::string(50, '1'));
  Expect([&] {
    EXPECT_EQ(PcReadCell(VideoSeg, pastTheRow), 0x5A5A);
    EXPECT_TRUE(AttrRun(34, 25, 80, 0x0E));
    EXPECT_EQ(At(34, 25, 79), std::string(46, '1'));
    EXPECT_EQ(host.CursorRow(), 25);
    EXPECT_LE(host.CursorCol(), 80);
  });
  host.Key(keys::kEsc);
  Expect([&] { EXPECT_EQ(PcReadCell(VideoSeg, pastTheRow), 0x5A5A); });
  QuitAndExpectExit();
}

TEST_F(DialogsTest, TheHelpRowComesBackAfterAQuestionAndAMessage) {
  Expect([&] { BuildUserTree(false); });
  Expect([&] { before = host.Snapshot(); });
  host.Key(keys::Ctrl('q')).Key(keys::kEnter);  // asked, answered no
  Expect([&] { EXPECT_TRUE(ScreenDiff(before, host.Snapshot()).empty()); });
  host.Key(keys::kEsc).TypeText("g");
  for (int i = 0; i < 4; ++i) host.Key(keys::kDown);  // Choose to Info
  Expect([&] { before = host.Snapshot(); });
  host.Key(keys::kEnter).Key(keys::kEsc);
  Expect([&] { EXPECT_TRUE(ScreenDiff(before, host.Snapshot()).empty()); });
  AbandonAndExpectExit();
}

// A text answer holds at most 125 characters; the field shows what fits
// before the last column and scrolls to keep the cursor in it.
TEST_F(DialogsTest, ATextAnswerHoldsAtMost125Characters) {
  std::string row80;
  Expect([&] { row80 = At(80, 25, 80); });
  host.Key(keys::Ctrl('i'));
  host.TypeText(std::string(120, 'a') + "bcdefghij");  // 129 typed
  Expect([&] {
    // 80 - 1 - 11 = 68 cells shown: the last 67 characters and the cursor.
    EXPECT_EQ(At(1, 25, 11), "Item name: ");
    EXPECT_EQ(At(12, 25, 79), std::string(62, 'a') + "bcdef ");
    EXPECT_EQ(At(80, 25, 80), row80);
    EXPECT_TRUE(AttrRun(1, 25, 79, 0x0E));
    EXPECT_EQ(host.CursorCol(), 79);
    EXPECT_EQ(host.CursorRow(), 25);
  });
  host.Key(keys::kEnter).Key(keys::kEnter);  // the name, an empty help line
  Expect([&] {
    ASSERT_NE(UserMenu->Root->FirstItem, nullptr);
    EXPECT_EQ(StringFromHeap(UserMenu->Root->FirstItem->Name),
              std::string(120, 'a') + "bcdef");
  });
  AbandonAndExpectExit();
}

// Each text and number prompt of the item and submenu commands, ended with
// Escape after typing: the screen is as before the prompt, the records keep
// their texts, and only Key and Title count as a change (both store the
// old value again).
struct EscapedPrompt {
  const char* name;
  std::vector<Word> toCommand;  // from the Item pull-down to the command's item
  std::vector<Word> toPrompt;   // the command's keys up to the escaped field
  const char* prompt;
  bool marksChanged;
};

void PrintTo(const EscapedPrompt& c, std::ostream* os) { *os << c.name; }

class DialogsEscape : public DialogsTest,
                      public ::testing::WithParamInterface<EscapedPrompt> {};

TEST_P(DialogsEscape, TheScreenComesBackAndNothingIsStored) {
  const EscapedPrompt& c = GetParam();
  Expect([&] { BuildUserTree(true); });
  for (Word k : c.toCommand) host.Key(k);
  Expect([&] { before = host.Snapshot(); });
  for (Word k : c.toPrompt) host.Key(k);
  host.TypeText("zz");
  Expect([&] { EXPECT_EQ(At(1, 25, 80).rfind(c.prompt, 0), 0u) << At(1, 25, 80); });
  host.Key(keys::kEsc);
  Expect([&] {
    EXPECT_TRUE(ScreenDiff(before, host.Snapshot()).empty()) << At(1, 25, 80);
    ItemDesc* a1 = UserMenu->Root->CurrentItem;
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(StringFromHeap(a1->Name), "A1");
    EXPECT_EQ(StringFromHeap(a1->Help), "first");
    EXPECT_EQ(a1->Key, kA1);
    EXPECT_EQ(a1->Next->Key, kB2);  // no item added
    EXPECT_EQ(UserMenu->Root->Header, nullptr);
    EXPECT_EQ(MenuWritten, !c.marksChanged);
  });
  LeaveAndExpectExit(c.marksChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DialogsEscape,
    ::testing::Values(
        EscapedPrompt{"ItemName", {}, {keys::Ctrl('i')}, "Item name: zz", false},
        EscapedPrompt{"ItemHelpLine",
                      {},
                      {keys::Ctrl('i'), keys::OfChar('N'), keys::kEnter},
                      "Help or EXEC CMD for KEY 151+: zz",
                      false},
        EscapedPrompt{"ItemEdit", {}, {keys::Ctrl('e')}, "Item name: zz", false},
        EscapedPrompt{"HelpExecCmd",
                      {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown},
                      {keys::kEnter},
                      "Help or EXEC CMD FOR KEY 151+: zz",
                      false},
        EscapedPrompt{"Key",
                      {keys::kDown, keys::kDown, keys::kDown, keys::kDown},
                      {keys::kEnter},
                      "Key number to return: zz",
                      true},
        EscapedPrompt{"Title",
                      {keys::kLeft, keys::kDown, keys::kDown, keys::kDown},
                      {keys::kEnter},
                      "Title: zz",
                      true}),
    [](const ::testing::TestParamInfo<EscapedPrompt>& i) { return std::string(i.param.name); });

// The guards by the hot keys of the commands that run them: the message
// waits on the help row, and after Esc the screen and the menu are as before
// (Submenu Add counts as a change even when it adds nothing).
enum class UserMenuKind { kNone, kNoRoot, kEmptyRoot, kOnB2 };

struct GuardCase {
  const char* name;
  UserMenuKind kind;
  char hotKey;
  const char* message;
  bool marksChanged = false;  // Submenu Add does whenever there is a menu
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class DialogsGuard : public DialogsTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(DialogsGuard, TheMessageIsShownAndNothingElseHappens) {
  const GuardCase& c = GetParam();
  Expect([&] {
    if (c.kind == UserMenuKind::kOnB2) BuildUserTree(true);
    HideMenus();
    if (c.kind == UserMenuKind::kOnB2) {
      UserMenu->Root->CurrentItem = UserMenu->Root->FirstItem->Next;
    } else if (c.kind != UserMenuKind::kEmptyRoot) {
      DisposeMenu(UserMenu);
      ClearSavedUserPath();
      UserMenu = c.kind == UserMenuKind::kNoRoot ? NewMenu(UserExitKeys(), nullptr) : nullptr;
      ASSERT_EQ(UserMenu == nullptr, c.kind == UserMenuKind::kNone);
    }
    LeaveEmptyState();  // the hot keys of the item commands work
    MarkWritten();
    ShowMenus();
    before = host.Snapshot();
  });
  host.Key(keys::Ctrl(c.hotKey));
  Expect([&] {
    const std::string shown = std::string(c.message) + " Press <Esc> to continue";
    EXPECT_TRUE(HelpRowIs(shown)) << At(1, 25, 80);
    EXPECT_TRUE(AttrRun(1, 25, 80, 0x0E));
    // The thin cursor waits after the text.
    EXPECT_TRUE(host.CursorVisible());
    EXPECT_EQ(host.CursorCol(), int(shown.size()) + 1);
    EXPECT_EQ(host.CursorRow(), 25);
  });
  host.Key(keys::kEsc);
  Expect([&] {
    ScreenSnapshot after = host.Snapshot();
    EXPECT_TRUE(ScreenDiff(before, after).empty());
    // The cursor as the main loop had it.
    EXPECT_EQ(after.cursorVisible, before.cursorVisible);
    EXPECT_EQ(after.cursorFirst, before.cursorFirst);
    EXPECT_EQ(after.cursorLast, before.cursorLast);
    EXPECT_EQ(after.cursorCol, before.cursorCol);
    EXPECT_EQ(after.cursorRow, before.cursorRow);
    EXPECT_EQ(MenuWritten, !c.marksChanged);
    if (c.kind == UserMenuKind::kNoRoot) {
      EXPECT_EQ(UserMenu->Root, nullptr);
    }
    if (c.kind == UserMenuKind::kEmptyRoot) {
      EXPECT_EQ(UserMenu->Root->FirstItem, nullptr);
    }
    if (c.kind == UserMenuKind::kOnB2) {
      EXPECT_EQ(UserMenu->Current, UserMenu->Root);
      EXPECT_EQ(ChildOf(kB2)->FirstItem->Key, kAlpha);
    }
  });
  LeaveAndExpectExit(c.marksChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DialogsGuard,
    ::testing::Values(
        GuardCase{"ChooseWithoutAMenu", UserMenuKind::kNone, 'c', "Create new menu first."},
        GuardCase{"ItemAddWithoutAMenu", UserMenuKind::kNone, 'i', "Create new menu first."},
        GuardCase{"SubmenuAddWithoutAMenu", UserMenuKind::kNone, 's', "Create new menu first."},
        GuardCase{"ItemEditWithoutAMenu", UserMenuKind::kNone, 'e', "Create new menu first."},
        GuardCase{"ChooseWithoutASubmenu", UserMenuKind::kNoRoot, 'c', "Create a submenu first."},
        GuardCase{"ItemAddWithoutASubmenu", UserMenuKind::kNoRoot, 'i',
                  "Create a submenu first."},
        GuardCase{"ItemEditWithoutASubmenu", UserMenuKind::kNoRoot, 'e',
                  "Create a submenu first."},
        GuardCase{"ItemEditWithoutAnItem", UserMenuKind::kEmptyRoot, 'e',
                  "No items on current submenu."},
        GuardCase{"SubmenuAddWithoutAnItem", UserMenuKind::kEmptyRoot, 's',
                  "No items on current submenu.", true},
        GuardCase{"SubmenuAddOnAnItemWithAChild", UserMenuKind::kOnB2, 's',
                  "Submenu already attached.", true}),
    [](const ::testing::TestParamInfo<GuardCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tdms
