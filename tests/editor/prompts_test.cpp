// The numeric field, the single-key prompt and the yes/no question on the
// emulated screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_fixture.h"
#include "editor/prompts.h"

namespace tdms {
namespace {

using namespace keys;

// Runs the numeric field and the prompts against a headless host, then checks the result, the
// screen cells and the editor's settings. Keys and Check callbacks are queued on the host first,
// because the helpers Number, Prompt and YesNo run the prompt to its end before they return. A
// Check runs when the script reaches it at a wait for input, which is how a test sees the screen
// in the middle of an edit. Loops over cases replace the host for each row, so unread keys cannot
// reach the next one.
Word Ch(char c) { return OfChar(Byte(c)); }

class PromptsTest : public EditorFixture {
 protected:
  inline static const std::string kNumPrompt = "Count: ";  // 7 columns
  // Tied to the length of kNumPrompt: the field starts at column 3 + 7 = 10. Tests that pass
  // another prompt cannot use it.
  static constexpr Byte kNumFieldCol = kCol + 7;

  struct NumberResult {
    LongInt value;
    bool escaped;
  };
  // start goes in through r.value, which also takes the result, so after a cancel the caller finds
  // the start value there. Passing the same number for low and high turns the range check off.
  NumberResult Number(LongInt start, LongInt low, LongInt high, Byte maxLen,
                      const std::string& prompt = kNumPrompt) {
    NumberResult r{start, false};
    Run([&] {
      EditLongInt(prompt, kRow, kCol, maxLen, kPromptAttr, kTextAttr, low,
                  high, r.escaped, r.value);
    });
    return r;
  }

  Byte Prompt(const std::string& prompt, const CharSet& accept) {
    Byte ch = 0;
    Run([&] { PromptChar(prompt, kRow, kCol, kPromptAttr, accept, ch); });
    return ch;
  }

  bool YesNo(Byte defaultAnswer) {
    bool yes = false;
    Run([&] { yes = PromptYesNo("Sure?", kRow, kCol, kPromptAttr, defaultAnswer); });
    return yes;
  }

  static CharSet Set(std::initializer_list<Byte> chars) {
    CharSet s;
    for (Byte c : chars) s.Add(c);
    return s;
  }
};

struct NumberCase {
  LongInt low, high;
  const char* typed;  // "" clears the field with ^Y
  bool accepted;
  LongInt value;
};

TEST_F(PromptsTest, EditLongIntTakesOnlyValidNumbersInRange) {
  // Bounds belong to the range and hex is checked like decimal: $64 is 100 and passes in 1..100.
  // The lowest LongInt is taken without a range but refused when low is one above it.
  const NumberCase cases[] = {
      {0, 0, "-5", true, -5},
      {0, 0, "2147483647", true, 2147483647},
      {0, 0, "-2147483647", true, -2147483647},
      {0, 0, "2147483648", false, 0},
      {0, 0, "$1F", true, 31},
      {0, 0, "-$1f", true, -31},
      {0, 0, " 42 ", true, 42},
      {0, 0, "12a", false, 0},
      {0, 0, "", false, 0},
      {1, 100, "0", false, 0},
      {1, 100, "101", false, 0},
      {1, 100, "1", true, 1},
      {1, 100, "100", true, 100},
      {1, 100, "$64", true, 100},
      {1, 100, "-1", false, 0},
      {-2147483647, 0, "-2147483647", true, -2147483647},
      {0, 0, "-2147483648", true, LongInt(-2147483647 - 1)},
      {0, 0, "-2147483649", false, 0},
      {-2147483647, 0, "-2147483648", false, 0},  // below the range
      {5, 5, "7", true, 7},  // equal bounds: no range check
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\" in " + std::to_string(c.low) +
                 ".." + std::to_string(c.high));
    // SetUp() is called again by hand, since gtest runs it once per test and not per row.
    SetUp();
    host = HeadlessHost();
    std::string typed = c.typed;
    // Typing replaces the 77 offered at the start. An empty row has to clear the field with ^Y, as
    // Enter alone would accept the 77.
    if (typed.empty())
      host.Key(Ctrl('Y'));
    else
      host.TypeText(typed);
    host.Key(kEnter);
    std::string message, reopened;
    if (!c.accepted) {
      // A refused row goes through four stops: the message, a key that ends it, the reopened
      // field, and Esc. The callbacks run inside Number() below, so the strings they fill are
      // declared outside this block.
      host.Check([&] { message = Cells(kRow, kCol, 32); });
      host.Key(Ch('q'));  // the key that the message waits for
      host.Check([&] { reopened = Cells(kRow, kNumFieldCol, 12); });
      host.Key(kEsc);
    }
    NumberResult r = Number(77, c.low, c.high, 30);
    EXPECT_TRUE(host.ScriptEmpty());
    if (c.accepted) {
      EXPECT_FALSE(r.escaped);
      EXPECT_EQ(r.value, c.value);
    } else {
      EXPECT_TRUE(r.escaped);
      EXPECT_EQ(r.value, 77);
      EXPECT_EQ(message, InvalidNumberMessage);
      // Offered again as it was typed (trimmed).
      std::string trimmed = typed;
      // The refused texts have no blanks around them, so trimming leaves them as typed. They have
      // to stay within the 12 columns read back, or the subtraction would wrap.
      EXPECT_EQ(reopened, trimmed + std::string(12 - trimmed.size(), ' '));
    }
  }
}

TEST_F(PromptsTest, TheMessageCoversPromptAndFieldAndWaitsForAKey) {
  // The row is filled with # so that the first column left untouched can be seen.
  PutString(std::string(80, '#'), kRow, 1, 0x07);
  std::string row;
  std::vector<Byte> attrs;
  host.TypeText("1x").Key(kEnter).Check([&] {
    row = Cells(kRow, kCol, 40);
    for (int c = kCol; c < kCol + 40; ++c) attrs.push_back(host.AttrAt(c, kRow));
  });
  // The 7 only ends the message; had it reached the field it would have
  // replaced the text.
  host.Key(Ch('7'));
  // Backspace removes the x from the reopened 1x, and the second Enter accepts 1.
  host.Key(kBackspace).Key(kEnter);
  NumberResult r = Number(5, 0, 0, 30);
  // width = 30 + 7 + 1 = 38 columns.
  EXPECT_EQ(row, std::string(InvalidNumberMessage) + std::string(6, ' ') + "##");
  ASSERT_EQ(attrs.size(), 40u);
  for (int i = 0; i < 38; ++i) EXPECT_EQ(attrs[std::size_t(i)], kTextAttr) << i;
  EXPECT_FALSE(r.escaped);
  EXPECT_EQ(r.value, 1);
  // The prompt is back in its own colour.
  EXPECT_EQ(Cells(kRow, kCol, 9), "Count: 1 ");
  EXPECT_EQ(host.AttrAt(kCol, kRow), kPromptAttr);
}

TEST_F(PromptsTest, ANarrowFieldBeepsInsteadAndReopensAtOnce) {
  PutString(std::string(80, '#'), kRow, 1, 0x07);
  const std::uint32_t bellsBefore = PcBellCount();
  std::uint32_t bellsAfterEnter = 0;
  std::string field;
  // The check follows Enter directly, so it sees the bell and the reopened field with no key
  // pressed in between.
  host.TypeText("12a").Key(kEnter).Check([&] {
    bellsAfterEnter = PcBellCount();
    field = Cells(kRow, kCol, 10);
  });
  host.Key(kBackspace).Key(kEnter);
  // width = 5 + 3 + 1 = 9 columns: too narrow for the message.
  NumberResult r = Number(0, 0, 0, 5, "N: ");
  EXPECT_EQ(bellsAfterEnter, bellsBefore + 1);
  EXPECT_EQ(field, "N: 12a   #");
  EXPECT_EQ(r.value, 12);
  EXPECT_FALSE(r.escaped);
}

TEST_F(PromptsTest, TheMessageNeedsThirtyThreeColumns) {
  // width = maxLen + 3 + 1 for the prompt "N: ".
  struct Case {
    Byte maxLen;
    bool message;
  } cases[] = {{29, true}, {28, false}};
  // A maxLen of 29 gives 29 + 3 + 1 = 33 columns and the message; 28 gives 32, as wide as the
  // message text itself, and that is still a bell.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.maxLen));
    SetUp();
    host = HeadlessHost();
    PutString(std::string(80, '#'), kRow, 1, 0x07);
    const std::uint32_t bellsBefore = PcBellCount();
    std::uint32_t bells = 0;
    std::string row;
    host.TypeText("x").Key(kEnter).Check([&] {
      bells = PcBellCount();
      row = Cells(kRow, kCol, 34);
    });
    // Without a message this key would go into the field as text, so it is queued for the message
    // case alone.
    if (c.message) host.Key(Ch('q'));  // ends the message's wait
    host.Key(kBackspace).TypeText("4").Key(kEnter);
    NumberResult r = Number(0, 0, 0, c.maxLen, "N: ");
    EXPECT_EQ(r.value, 4);
    if (c.message) {
      EXPECT_EQ(bells, bellsBefore);
      EXPECT_EQ(row, std::string(InvalidNumberMessage) + " #");
    } else {
      EXPECT_EQ(bells, bellsBefore + 1);
      EXPECT_EQ(row, "N: x" + std::string(std::size_t(c.maxLen), ' ') + "##");
    }
  }
}

TEST_F(PromptsTest, CancelShowsTheOldValueAgain) {
  // A pad character other than a blank tells the columns written on cancel from the one left as it
  // was.
  EditOptions.padChar = '.';
  host.TypeText("123").Key(kEsc);
  NumberResult r = Number(-77, 0, 0, 6);
  EXPECT_TRUE(r.escaped);
  EXPECT_EQ(r.value, -77);
  // Blank-padded to maxLen over the field; the cursor column keeps its pad.
  EXPECT_EQ(Cells(kRow, kNumFieldCol, 7), "-77   .");
}

TEST_F(PromptsTest, EditLongIntRefusesLiteralAndPutsItsSettingsBack) {
  // Both options start as the opposite of what the numeric field uses, so the switch and the
  // return to the caller's values can both be seen.
  EditOptions.trimBlanks = false;
  EditOptions.ctrlAsLetters = false;
  bool trimDuring = false, ctrlDuring = false;
  host.Check([&] {
    trimDuring = EditOptions.trimBlanks;
    ctrlDuring = EditOptions.ctrlAsLetters;
  });
  // ^P is refused; ^A is then WordLeft and the minus goes to the start.
  host.Key(0x1910).Key(Ctrl('A')).Key(Ch('-')).Key(kEnter);
  NumberResult r = Number(12, 0, 0, 10);
  EXPECT_EQ(r.value, -12);
  EXPECT_TRUE(trimDuring);
  EXPECT_TRUE(ctrlDuring);
  EXPECT_FALSE(EditOptions.trimBlanks);
  EXPECT_FALSE(EditOptions.ctrlAsLetters);
}

TEST_F(PromptsTest, TheNumberTextHoldsEightyCharacters) {
  EditOptions.visibleWidth = 20;
  // The 79 zeros and the 1 fill 80 places, so the 2 is dropped although maxLen is 120; had it been
  // taken, the value would be 12. The narrow visible width keeps the field on the row.
  host.TypeText(std::string(79, '0') + "12").Key(kEnter);
  NumberResult r = Number(5, 0, 0, 120, "N: ");
  EXPECT_EQ(r.value, 1);
}

struct YesNoCase {
  const char* name;
  Byte defaultAnswer;
  std::vector<Word> keys;
  bool yes;
  const char* shown;  // the row from the prompt on
};

TEST_F(PromptsTest, PromptYesNoWithAndWithoutADefault) {
  // With a default the prompt grows by its bracketed letter and a blank: 5 + 5 columns and one for
  // the answer, so the # starts at the twelfth. Without one it is 5 + 1. A default other than y or
  // n in either case counts as none.
  const YesNoCase cases[] = {
      {"Enter takes the default yes", 'y', {kEnter}, true, "Sure? [Y]  #"},
      {"n answers no", 'y', {Ch('n')}, false, "Sure? [Y]  #"},
      {"Enter takes the default no", 'N', {kEnter}, false, "Sure? [N]  #"},
      {"lower-case y answers yes", 'n', {Ch('y')}, true, "Sure? [N]  #"},
      {"Esc and other keys are ignored", 'n', {kEsc, Ch('q'), F(1), Ch('Y')}, true, "Sure? [N]  #"},
      {"no default: Enter is ignored", ' ', {kEnter, Ch('n')}, false, "Sure? ######"},
      {"no default: Enter is ignored before yes", ' ', {kEnter, Ch('y')}, true, "Sure? ######"},
      {"any other default is none", 'x', {kEnter, Ch('N')}, false, "Sure? ######"},
  };
  for (const YesNoCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    host = HeadlessHost();
    PutString(std::string(80, '#'), kRow, 1, 0x07);
    for (Word k : c.keys) host.Key(k);
    EXPECT_EQ(YesNo(c.defaultAnswer), c.yes);
    EXPECT_TRUE(host.ScriptEmpty());
    EXPECT_EQ(Cells(kRow, kCol, 12), c.shown);
  }
}

TEST_F(PromptsTest, PromptYesNoEchoesTheAnswerAfterTheShownPrompt) {
  EditOptions.echoAnswer = true;
  PutString(std::string(80, '#'), kRow, 1, 0x07);
  host.Key(kEnter);
  // The default is given as n but shown and echoed as N, in the answer column after the prompt.
  EXPECT_FALSE(YesNo('n'));
  EXPECT_EQ(Cells(kRow, kCol, 12), "Sure? [N] N#");
  EXPECT_TRUE(EditOptions.echoAnswer);
}

TEST_F(PromptsTest, LeftButtonAnswersTheDefault) {
  MouseReset();
  MouseFullScreen();
  EnableEditMouse();
  host.Click(kLeftButton, 10, 10);
  EXPECT_TRUE(YesNo('y'));
  EXPECT_TRUE(host.ScriptEmpty());

  host = HeadlessHost();
  // Left acts as Enter and right as Esc. With no default neither is an answer, so the prompt waits
  // on until n.
  host.Click(kLeftButton, 10, 10).Click(kRightButton, 10, 10).Key(Ch('n'));
  EXPECT_FALSE(YesNo(' '));
  EXPECT_TRUE(host.ScriptEmpty());
}

TEST_F(PromptsTest, PromptCharGivesExtendedKeysWithBitSeven) {
  host.Key(Ch('a')).Key(kEsc).Key(F(2)).Key(F(1));
  // An extended key becomes its scan code with bit 7 set: F1 is 0x3B, so 0x3B | 0x80 = 0xBB. The
  // three keys before it are not in the set and are passed over, while EditLastKey keeps the full
  // word of the accepted one.
  EXPECT_EQ(Prompt("Key? ", Set({0xBB})), 0xBB);
  EXPECT_TRUE(host.ScriptEmpty());
  EXPECT_EQ(EditLastKey, F(1));

  host = HeadlessHost();
  host.Key(Ch('y'));
  EXPECT_EQ(Prompt("Key? ", Set({'Y'})), 'Y');
}

TEST_F(PromptsTest, PromptCharMapsMouseButtonsWhenTheMouseIsOn) {
  struct Case {
    Word button;
    Byte withMouse;
    Word keyWord;
  } cases[] = {
      {0xE900, 0x1B, 0x011B}, {0xEA00, 0x1B, 0x011B}, {0xEB00, 0x1B, 0x011B},
      {0xEC00, 0x1B, 0x011B}, {0xED00, 0xBB, 0x3B00}, {0xEE00, 0x1B, 0x011B},
      {0xEF00, 0x0D, 0x1C0D},
  };
  // Accepting every byte lets the first key end the prompt, whatever it is mapped to.
  const CharSet all = [] {
    CharSet s;
    for (int c = 0; c < 256; ++c) s.Add(Byte(c));
    return s;
  }();
  for (bool mouse : {false, true}) {
    EditOptions.mouseEnabled = mouse;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(mouse) + " " + Name(c.button));
      host = HeadlessHost();
      host.Key(c.button);
      // With the mouse off a button word is treated like an extended key: 0xEF00 gives 0xEF, which
      // has bit 7 already.
      EXPECT_EQ(Prompt("? ", all), mouse ? c.withMouse : Byte((c.button >> 8) | 0x80));
      EXPECT_EQ(EditLastKey, mouse ? c.keyWord : c.button);
    }
  }
}

TEST_F(PromptsTest, PromptCharWithRealButtons) {
  MouseReset();
  MouseFullScreen();
  EnableEditMouse();
  struct Case {
    std::vector<MouseButton> buttons;
    Byte ch;
  } cases[] = {
      {{kLeftButton}, 0x0D},
      {{kMiddleButton}, 0x1B},
      {{kLeftButton, kRightButton}, 0xBB},
  };
  for (const Case& c : cases) {
    host = HeadlessHost();
    // The buttons are pressed together before a release, so left and right read as one chord and
    // give the F1 code.
    for (MouseButton b : c.buttons) host.MousePress(b, 4, 4);
    for (MouseButton b : c.buttons) host.MouseRelease(b, 4, 4);
    EXPECT_EQ(Prompt("? ", Set({0x0D, 0x1B, 0xBB})), c.ch);
  }
}

TEST_F(PromptsTest, PromptCharScreenCursorAndSettings) {
  struct Case {
    bool hideCursor;
    bool echo;
    bool cursorVisible;
    const char* row;
  } cases[] = {
      {false, false, true, "Key?_#"},
      {true, true, false, "Key?B#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hideCursor);
    SetUp();
    host = HeadlessHost();
    EditOptions.padChar = '_';
    EditOptions.hideCursorOnPrompt = c.hideCursor;
    EditOptions.echoAnswer = c.echo;
    PutString(std::string(80, '#'), kRow, 1, 0x07);
    // A cursor shape and place unlike the prompt's own, so that the checks at the end can tell
    // whether they were put back.
    SetCursorLines(1, 3);
    CursorToAbs(60, 3);
    // Both flags start as the opposite of what is expected, so a Check that did not run fails the
    // test.
    bool visible = !c.cursorVisible, breakDuring = true;
    int col = 0, row = 0;
    Byte first = 0;
    host.Check([&] {
      visible = host.CursorVisible();
      col = CursorColAbs();
      row = CursorRowAbs();
      first = CursorStartLine();
      breakDuring = BreakEnabled;
    });
    // a is not accepted and must not be echoed; F1 is never echoed.
    host.Key(Ch('a')).Key(F(1));
    EXPECT_EQ(Prompt("Key?", Set({'B', 0xBB})), 0xBB);
    // The row is compared after this second prompt: b is accepted as B, and the echo shows the B
    // in the column where the other case has the pad character.
    host = HeadlessHost();
    host.Key(Ch('b'));
    EXPECT_EQ(Prompt("Key?", Set({'B'})), 'B');
    EXPECT_EQ(Cells(kRow, kCol, 6), c.row);
    EXPECT_EQ(visible, c.cursorVisible);
    if (c.cursorVisible) {
      // The cursor waits right behind the 4-character prompt, at column 3 + 4 = 7.
      EXPECT_EQ(col, kCol + 4);
      EXPECT_EQ(row, kRow);
      EXPECT_EQ(first, 6);  // thin
    }
    EXPECT_FALSE(breakDuring);
    EXPECT_TRUE(BreakEnabled);
    EXPECT_EQ(CursorStartLine(), 1);
    EXPECT_EQ(CursorColAbs(), 60);
    EXPECT_EQ(CursorRowAbs(), 3);
  }
}

}  // namespace
}  // namespace tdms
