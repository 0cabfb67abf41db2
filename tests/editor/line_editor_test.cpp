// The line editor on the emulated screen: commands, first-key rule, modes,
// scrolling, Literal, cancelling, trimming, mouse keys and the help hook.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_fixture.h"

namespace tdms {
namespace {

using namespace keys;

// Runs EditString on the emulated PC with scripted keys and compares what it leaves: the text, the
// cells, the cursor and the global flags. Keys and checks are queued on host first; Edit then
// plays them, and a queued check runs once the keys before it have been handled. Table-driven
// tests mostly call SetUp and take a new host for each row, since options, key table and screen
// are global. Settings and background text must come after SetUp, which puts the defaults back,
// and before Edit.
constexpr Word kCtrlP = 0x1910;
constexpr Word kCtrlQ = 0x1011;

Word Ch(char c) { return OfChar(Byte(c)); }

class LineEditorTest : public EditorFixture {
 protected:
  void Script(const std::vector<Word>& ks) {
    for (Word k : ks) host.Key(k);
  }
};

struct EditCase {
  const char* name;
  std::string entry;
  Byte maxLen;
  std::vector<Word> keys;
  std::string expected;
  bool escaped;
};

// The first command decides whether a printable key replaces the entry, and an unbound key counts
// as one: after ^B, X gives "helloX" and not "X". Cutting comes before trimming, also on Esc: "
// abcdefgh" with maxLen 6 is cut to "  abcd" and comes back as "abcd", where trimming first would
// have given "abcdef".
TEST_F(LineEditorTest, CommandsGiveTheirText) {
  const EditCase cases[] = {
      {"first printable key replaces", "hello", 20, {Ch('X'), kEnter}, "X", false},
      {"Right first, then a key inserts", "hello", 20, {kRight, Ch('X'), kEnter}, "helloX", false},
      {"Left first, then a key inserts", "hello", 20, {kLeft, Ch('X'), kEnter}, "hellXo", false},
      {"Home first, then a key inserts", "hello", 20, {kHome, Ch('X'), kEnter}, "Xhello", false},
      {"an unbound key is the first command", "hello", 20, {Ctrl('B'), Ch('X'), kEnter}, "helloX", false},
      {"later keys append", "hello", 20, {Ch('X'), Ch('Y'), kEnter}, "XY", false},
      {"Backspace", "hello", 20, {kBackspace, kBackspace, kEnter}, "hel", false},
      {"Ctrl-Backspace", "hello", 20, {kCtrlBackspace, kEnter}, "hell", false},
      {"Backspace at the start", "hello", 20, {kHome, kBackspace, kEnter}, "hello", false},
      {"Del", "hello", 20, {kHome, kDel, kEnter}, "ello", false},
      {"Del after the text", "hello", 20, {kDel, kEnter}, "hello", false},
      {"^G", "hello", 20, {kHome, Ctrl('G'), kEnter}, "ello", false},
      {"Ctrl-End", "hello", 20, {kHome, kRight, kRight, kCtrlEnd, kEnter}, "he", false},
      {"^Q ^Y", "hello", 20, {kHome, kRight, kCtrlQ, Ctrl('Y'), kEnter}, "h", false},
      {"^Q y", "hello", 20, {kHome, kRight, kCtrlQ, Ch('y'), kEnter}, "h", false},
      {"Ctrl-Home then a key", "hello", 20, {kHome, kRight, kRight, kCtrlHome, Ch('X'), kEnter}, "Xllo", false},
      {"^Y then a key", "hello", 20, {Ctrl('Y'), Ch('a'), kEnter}, "a", false},
      {"^X", "hello", 20, {kHome, Ctrl('X'), kEnter}, "", false},
      {"^R brings the entry back, cursor at its end", "hello", 20, {Ch('X'), Ctrl('R'), Ch('Y'), kEnter}, "helloY", false},
      {"^Q ^L", "hello", 20, {Ctrl('Y'), kCtrlQ, Ctrl('L'), kEnter}, "hello", false},
      {"^Q s goes home", "hello", 20, {kCtrlQ, Ch('s'), Ch('X'), kEnter}, "Xhello", false},
      {"^Q D goes to the end", "hello", 20, {kHome, kCtrlQ, Ch('D'), Ch('X'), kEnter}, "helloX", false},
      {"^S and ^D", "hello", 20, {Ctrl('S'), Ctrl('S'), Ctrl('D'), Ch('X'), kEnter}, "hellXo", false},
      {"Right stops after the text", "ab", 20, {kHome, kRight, kRight, kRight, Ch('X'), kEnter}, "abX", false},
      {"^Q with an unbound key", "hello", 20, {kCtrlQ, Ch('z'), Ch('X'), kEnter}, "helloX", false},
      {"Esc gives back the entry text", "hello", 20, {Ch('X'), Ch('Y'), kEsc}, "hello", true},
      {"Ctrl-Break word cancels", "hello", 20, {Ch('X'), kCtrlBreak}, "hello", true},
      {"entry text cut to maxLen", "abcdefgh", 5, {kEnter}, "abcde", false},
      {"Esc gives the entry cut and trimmed", "  abcdefgh", 6, {Ctrl('Y'), kEsc}, "abcd", true},
      {"insert into a full text drops the key", "abcde", 5, {kHome, Ch('X'), kEnter}, "abcde", false},
      {"overtype replaces", "abcde", 5, {kHome, kIns, Ch('X'), Ch('Y'), kEnter}, "XYcde", false},
      {"overtype appends after the text", "ab", 5, {kIns, Ch('X'), Ch('Y'), kEnter}, "abXY", false},
      {"Ins twice is insert again", "abcde", 9, {kHome, kIns, kIns, Ch('X'), kEnter}, "Xabcde", false},
      {"blanks are trimmed", "", 20, {Ch(' '), Ch(' '), Ch('a'), Ch('b'), Ch(' '), Ch(' '), kEnter}, "ab", false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework calls SetUp once per test, so the loop repeats it to keep the state left
    // by the previous row out of this one.
    SetUp();
    host = HeadlessHost();
    Script(c.keys);
    const std::uint32_t bells = PcBellCount();
    Result r = Edit(c.entry, c.maxLen);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.escaped, c.escaped);
    EXPECT_TRUE(host.ScriptEmpty());
    EXPECT_EQ(PcBellCount(), bells) << "keys that do nothing make no sound";
    EXPECT_EQ(EditLastCommand, c.escaped ? EditCommand::Cancel : EditCommand::Accept);
  }
}

TEST_F(LineEditorTest, StartPositionAndFirstCharRuleAreSettings) {
  struct Case {
    const char* name;
    bool cursorToEnd;
    bool clearOnFirstChar;
    std::string entry;
    std::vector<Word> keys;
    std::string expected;
    bool escaped;
    std::string shown;  // the ten shown columns at the end
  } cases[] = {
      {"cursor on the first character: Right then a key", false, true, "hello",
       {kRight, Ch('X'), kEnter}, "hXello", false, "hXello    "},
      {"cursor on the first character: a first key still replaces", false, true,
       "hello", {Ch('X'), kEnter}, "X", false, "X         "},
      {"Restore puts the cursor on the first character", false, true, "hello",
       {kEnd, Ch('Y'), Ctrl('R'), Ch('Z'), kEnter}, "Zhello", false, "Zhello    "},
      {"no clearing: a first key is inserted at the end", true, false, "hello",
       {Ch('X'), kEnter}, "helloX", false, "helloX    "},
      {"no clearing, cursor at the start", false, false, "hello",
       {Ch('X'), kEnter}, "Xhello", false, "Xhello    "},
      // Cancel with a long entry: the field shows where the cursor goes.
      {"Cancel shows the start of the entry", false, true, "abcdefghijklmno",
       {kEnd, kEsc}, "abcdefghijklmno", true, "abcdefghij"},
      {"Cancel shows the end of the entry", true, true, "abcdefghijklmno",
       {kHome, kEsc}, "abcdefghijklmno", true, "ghijklmno "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    host = HeadlessHost();
    EditOptions.cursorToEnd = c.cursorToEnd;
    EditOptions.clearOnFirstChar = c.clearOnFirstChar;
    // Ten columns are fewer than the 15 letters of the Cancel rows, so the view shows a part of
    // them. With the cursor at the end it stands on position 16, the columns show positions 7 to
    // 16, and the last one is blank: "ghijklmno ".
    EditOptions.visibleWidth = 10;
    Script(c.keys);
    Result r = Edit(c.entry, 30);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.escaped, c.escaped);
    EXPECT_EQ(Cells(kRow, kFieldCol, 10), c.shown);
  }
}

TEST_F(LineEditorTest, TrimmingIsASetting) {
  EditOptions.trimBlanks = false;
  host.TypeText("  ab  ").Key(kEnter);
  Result r = Edit("", 20);
  EXPECT_EQ(r.text, "  ab  ");

  SetUp();
  host = HeadlessHost();
  host.TypeText("  ab  ").Key(kEnter);
  r = Edit("", 20);
  EXPECT_EQ(r.text, "ab");
  // The field keeps what was typed.
  EXPECT_EQ(Cells(kRow, kFieldCol, 6), "  ab  ");
}

// The word-delete test uses this type too but types no '|', so there expected is just the
// remaining text.
struct MoveCase {
  const char* name;
  std::string entry;
  std::vector<Word> keys;
  std::string expected;  // '|' typed where the moves left the cursor
};

// In "one two three" the words start at 1, 5 and 9, and position 14 lies after the text. WordLeft
// from 14 goes to 9 and a second one to 5; WordRight from inside the last word finds no next word
// and stops at 14.
TEST_F(LineEditorTest, WordMovesStopAtBothEnds) {
  const MoveCase cases[] = {
      {"WordLeft from inside the first word", "one two three", {kHome, kRight, kRight, kCtrlLeft}, "|one two three"},
      {"WordLeft at the start", "one two three", {kHome, kCtrlLeft}, "|one two three"},
      {"WordLeft from the end", "one two three", {kCtrlLeft}, "one two |three"},
      {"WordLeft twice", "one two three", {kCtrlLeft, Ctrl('A')}, "one |two three"},
      {"WordLeft over trailing blanks", "ab  ", {kCtrlLeft}, "|ab  "},
      {"WordLeft from a word start", "one two", {kHome, kCtrlRight, kCtrlLeft}, "|one two"},
      {"WordRight from the start", "one two three", {kHome, kCtrlRight}, "one |two three"},
      {"WordRight over a run of blanks", "ab   cd", {kHome, Ctrl('F')}, "ab   |cd"},
      {"WordRight from inside the last word", "one two three", {kEnd, kLeft, kLeft, kCtrlRight}, "one two three|"},
      {"WordRight at the end", "one two three", {kEnd, kCtrlRight}, "one two three|"},
      {"WordRight from a blank", "ab  cd", {kHome, kRight, kRight, kCtrlRight}, "ab  |cd"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    host = HeadlessHost();
    EditOptions.trimBlanks = false;
    Script(c.keys);
    // The moves before it have used up the first-key rule, so '|' is inserted and does not replace
    // the entry; maxLen 40 leaves room for it.
    host.Key(Ch('|')).Key(kEnter);
    EXPECT_EQ(Edit(c.entry, 40).text, c.expected);
  }
}

// The deletion runs from the cursor to the next word start or the end of the text. In "ab   cd"
// the blanks are at 3 to 5: ^T at 3 leaves "abcd", at 4 it leaves "ab cd". In "abc de" at 2 it
// takes "bc " and leaves "ade". After the text there is nothing to take.
TEST_F(LineEditorTest, DeleteWordTakesTheWordAndTheBlanksAfterIt) {
  const MoveCase cases[] = {
      {"on a blank: only the blanks", "ab   cd", {kHome, kRight, kRight, Ctrl('T')}, "abcd"},
      {"inside a run of blanks", "ab   cd", {kHome, kRight, kRight, kRight, Ctrl('T')}, "ab cd"},
      {"on a word", "ab   cd", {kHome, Ctrl('T')}, "cd"},
      {"inside a word", "abc de", {kHome, kRight, Ctrl('T')}, "ade"},
      {"the last word", "ab cd", {kHome, kRight, kRight, kRight, Ctrl('T')}, "ab "},
      {"the last word and trailing blanks", "ab cd  ", {kHome, kRight, kRight, kRight, Ctrl('T')}, "ab "},
      {"after the text", "ab cd", {Ctrl('T')}, "ab cd"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    host = HeadlessHost();
    EditOptions.trimBlanks = false;
    Script(c.keys);
    host.Key(kEnter);
    EXPECT_EQ(Edit(c.entry, 40).text, c.expected);
  }
}

TEST_F(LineEditorTest, CursorColumnGivesRoomAfterAFullText) {
  // The text has maxLen characters. With cursorColumn the field is six columns wide, the cursor
  // can stand after the text and a key overtyped there is dropped; without it the cursor stays on
  // the fifth character, offset 4, and X replaces the e.
  struct Case {
    bool cursorColumn;
    int cursorOffset;     // cursor column after End, from the field start
    char afterText;       // the cell right after the five characters
    std::string result;   // after overtyping X there
  } cases[] = {
      {true, 5, ' ', "abcde"},
      {false, 4, '#', "abcdX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursorColumn);
    SetUp();
    host = HeadlessHost();
    EditOptions.cursorColumn = c.cursorColumn;
    // The fill makes the field's width visible: a cell the editor does not paint keeps its '#'.
    PutString(std::string(80, '#'), kRow, 1, 0x07);
    int cursorCol = 0;
    // Ins as the first key switches to overtype and also ends the first-key rule, so X does not
    // clear the text.
    host.Key(kIns).Key(kEnd).Check([&] { cursorCol = CursorColAbs(); });
    host.Key(Ch('X')).Key(kEnter);
    Result r = Edit("abcde", 5);
    EXPECT_EQ(cursorCol, kFieldCol + c.cursorOffset);
    EXPECT_EQ(r.text, c.result);
    EXPECT_EQ(Cells(kRow, kFieldCol + 5, 2), std::string(1, c.afterText) + "#");
  }
}

TEST_F(LineEditorTest, NarrowFieldScrollsWithTheCursor) {
  EditOptions.visibleWidth = 40;
  PutString(std::string(80, '#'), kRow, 1, 0x07);
  std::string typed;
  for (int i = 0; i < 50; ++i) typed.push_back(char('A' + i % 26));
  // One snapshot is taken at each wait for input, so the 53 keys give 53 of them, and snapshots[n]
  // shows the screen after n keys.
  host.recordSnapshots = true;
  host.TypeText(typed).Key(kBackspace).Key(kHome).Key(kEnter);
  Result r = Edit("", 125);
  ASSERT_EQ(r.text, typed.substr(0, 49));
  ASSERT_EQ(host.snapshots.size(), 53u);
  const int last = kFieldCol + 39;
  // With n characters typed the cursor stands at n + 1. Once that passes the fortieth column it
  // stays in the last one, and the first shown position is n + 1 - 39: 2 for 40, 12 for 50.
  // Backspace leaves 49 characters and so gives 11.
  struct Shown {
    int snapshot;        // keys handled before it
    int firstChar;       // text position shown in the first column
    int cursorCol;
  } shown[] = {
      {39, 1, last},      // 39 typed: nothing scrolled yet
      {40, 2, last},      // the 40th scrolls one column
      {50, 12, last},     // 50 typed
      {51, 11, last},     // Backspace scrolls back one
      {52, 1, kFieldCol}, // Home shows the start
  };
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.snapshot);
    const ScreenSnapshot& snap = host.snapshots[std::size_t(s.snapshot)];
    const int len = s.snapshot <= 50 ? s.snapshot : 49;
    std::string expect;
    for (int i = 0; i < 40; ++i) {
      int p = s.firstChar + i;
      expect.push_back(p <= len ? typed[std::size_t(p - 1)] : ' ');
    }
    EXPECT_EQ(Cells(snap, kRow, kFieldCol, 40), expect);
    EXPECT_EQ(snap.CharAt(kFieldCol + 40, kRow), '#');
    EXPECT_EQ(snap.cursorCol, s.cursorCol);
    EXPECT_EQ(snap.cursorRow, kRow);
  }
}

TEST_F(LineEditorTest, LiteralStoresAControlCharacterUnlessItWouldLookLikeALetter) {
  // A control character is stored if it can be told from a letter, by its own attribute or by
  // being shown raw. With the text's attribute and ctrlAsLetters on, 01h would look like a plain
  // A, so ^P has no effect and ^A acts as WordLeft.
  struct Case {
    const char* name;
    Byte ctrlAttr;
    bool ctrlAsLetters;
    // The literals for this member are split after \x01 because a hex escape takes in every hex
    // digit that follows, and a and b are such digits.
    std::string result;
    Byte shownChar;
    Byte shownAttr;
  } cases[] = {
      {"own control colour", kCtrlAttr, true, "\x01" "ab", 'A', kCtrlAttr},
      {"same colour as the text", kTextAttr, true, "ab", 'a', kTextAttr},
      {"same colour, shown raw", kTextAttr, false, "\x01" "ab", 0x01, kTextAttr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    host = HeadlessHost();
    EditOptions.ctrlAsLetters = c.ctrlAsLetters;
    Byte literalFirst = 0xFF, afterFirst = 0xFF;
    // ^A is WordLeft when it is not taken literally: the cursor then goes
    // to the start, where Enter leaves it.
    host.Key(kHome).Key(kCtrlP).Check([&] { literalFirst = CursorStartLine(); });
    host.Key(Ctrl('A')).Check([&] { afterFirst = CursorStartLine(); });
    host.Key(kEnter);
    bool escaped = true;
    std::string text = "ab";
    // Edit passes the fixed kCtrlAttr; the attribute varies here, so EditString is called
    // directly.
    Run([&] {
      EditString(kPrompt, kRow, kCol, 20, kPromptAttr, kTextAttr, c.ctrlAttr,
                 escaped, text);
    });
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(host.CharAt(kFieldCol, kRow), c.shownChar);
    EXPECT_EQ(host.AttrAt(kFieldCol, kRow), c.shownAttr);
    const bool taken = c.result.size() == 3;
    EXPECT_EQ(literalFirst, taken ? 0 : 5) << "full cursor while reading";
    EXPECT_EQ(afterFirst, 5) << "insert cursor again";
  }
}

TEST_F(LineEditorTest, FieldShowsControlHiddenAndPadCharacters) {
  // maxLen 6 plus the cursor column makes seven columns. A control character shown as a letter is
  // its code plus 40h, so 1Bh appears as '['. Hiding takes precedence over this: 01h then gets the
  // hide character and the text attribute. With visibleWidth 4 the field ends after four columns
  // and the fill shows from the fifth on.
  struct Case {
    const char* name;
    LineEditOptions options;
    std::string entry;
    std::string cells;            // the field's seven columns
    std::vector<Byte> attrs;
  } cases[] = {
      {"control as letter", {}, "a\x1b" "b", "a[b    ",
       {kTextAttr, kCtrlAttr, kTextAttr, kTextAttr, kTextAttr, kTextAttr, kTextAttr}},
      {"control raw", [] { LineEditOptions o; o.ctrlAsLetters = false; return o; }(), "a\x1b" "b", "a\x1b" "b    ",
       {kTextAttr, kCtrlAttr, kTextAttr, kTextAttr, kTextAttr, kTextAttr, kTextAttr}},
      {"hidden", [] { LineEditOptions o; o.hideText = true; return o; }(), "a\x01" "b", "\x07\x07\x07    ",
       std::vector<Byte>(7, kTextAttr)},
      {"hidden with its own characters", [] { LineEditOptions o; o.hideText = true; o.hideChar = '*'; o.padChar = '.'; return o; }(),
       "abc", "***....", std::vector<Byte>(7, kTextAttr)},
      {"pad character", [] { LineEditOptions o; o.padChar = '_'; return o; }(), "ab", "ab_____",
       std::vector<Byte>(7, kTextAttr)},
      {"hidden and scrolled: every shown column hides a character",
       [] { LineEditOptions o; o.hideText = true; o.visibleWidth = 4; return o; }(),
       "abcdef", "\x07\x07\x07\x07###", {kTextAttr, kTextAttr, kTextAttr, kTextAttr, 0x07, 0x07, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    host = HeadlessHost();
    EditOptions = c.options;
    PutString(std::string(80, '#'), kRow, 1, 0x07);
    host.Key(kEnter);
    Result r = Edit(c.entry, 6);
    EXPECT_EQ(r.text, c.entry);
    EXPECT_EQ(Cells(kRow, kFieldCol, 8), c.cells + "#");
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(host.AttrAt(kFieldCol + i, kRow), c.attrs[std::size_t(i)]) << i;
    EXPECT_EQ(Cells(kRow, kCol, 6), kPrompt);
    EXPECT_EQ(host.AttrAt(kCol, kRow), kPromptAttr);
  }
}

TEST_F(LineEditorTest, InsertModeShowsInCursorAndKeyboardFlags) {
  // A shape and position that differ from those of the edit, so that the checks at the end can
  // tell whether both were put back.
  SetCursorLines(2, 4);
  CursorToAbs(70, 20);
  struct Seen {
    Byte first, last;
    bool insertBit;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    seen.push_back({CursorStartLine(), CursorEndLine(), InsertStateOn()});
  };
  // Queued before the first key, this look sees the mode the edit starts in; the three after it
  // follow one Ins each. An odd number of toggles from insert leaves overtype, which is why the
  // flag is off at the end.
  host.Check(look);
  for (int i = 0; i < 3; ++i) host.Key(kIns).Check(look);
  host.Key(kEnter);
  Edit("x", 20);
  const Seen expected[] = {{5, 7, true}, {6, 7, false}, {5, 7, true}, {6, 7, false}};
  ASSERT_EQ(seen.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[std::size_t(i)].first, expected[i].first);
    EXPECT_EQ(seen[std::size_t(i)].last, expected[i].last);
    EXPECT_EQ(seen[std::size_t(i)].insertBit, expected[i].insertBit);
  }
  // The last mode stays in the keyboard flags; the cursor comes back.
  EXPECT_FALSE(InsertStateOn());
  EXPECT_EQ(CursorStartLine(), 2);
  EXPECT_EQ(CursorEndLine(), 4);
  EXPECT_EQ(CursorColAbs(), 70);
  EXPECT_EQ(CursorRowAbs(), 20);
}

TEST_F(LineEditorTest, EachEditStartsInTheDefaultMode) {
  // The flag before the edit is the opposite of the default in both rows, so an editor that took
  // over the old state would give the other result: Home and X make "Xabc" when inserting and
  // "Xbc" when overtyping.
  struct Case {
    bool insertByDefault;
    bool bitBefore;
    Byte first;
    std::string result;
  } cases[] = {
      {true, false, 5, "Xabc"},
      {false, true, 6, "Xbc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insertByDefault);
    SetUp();
    host = HeadlessHost();
    EditOptions.insertByDefault = c.insertByDefault;
    SetInsertState(c.bitBefore);
    Byte first = 0;
    bool bit = c.bitBefore;
    host.Check([&] { first = CursorStartLine(); bit = InsertStateOn(); });
    host.Key(kHome).Key(Ch('X')).Key(kEnter);
    EXPECT_EQ(Edit("abc", 10).text, c.result);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(bit, c.insertByDefault);
  }
}

TEST_F(LineEditorTest, CtrlBreakCancelsTheEditAndNotTheProgram) {
  // Starts true, the opposite of the expected value, so a look that did not run is noticed.
  bool breakDuring = true;
  host.Key(Ch('X')).Check([&] { breakDuring = BreakEnabled; });
  host.Break();  // the key word 0000h and the break interrupt
  bool escaped = false;
  std::string text = "hello";
  HeadlessRun run = RunHeadless(host, [&] {
    EditString(kPrompt, kRow, kCol, 20, kPromptAttr, kTextAttr, kCtrlAttr,
               escaped, text);
    // A write to standard output is where a pending break would end the
    // program.
    std::cout << '\a' << std::flush;
  });
  EXPECT_TRUE(run.returned);
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(host.ScriptEmpty());
  EXPECT_FALSE(breakDuring);
  EXPECT_TRUE(BreakEnabled);
  EXPECT_FALSE(BreakPending);
  EXPECT_TRUE(escaped);
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(EditLastCommand, EditCommand::Cancel);
  EXPECT_EQ(Cells(kRow, kFieldCol, 6), "hello ");
}

TEST_F(LineEditorTest, ExitCommandsEndTheEditAndHighCodesDoNothing) {
  // Code 23 ends the edit with the text kept, while 30 is read and ignored. From "abc", Backspace
  // gives "ab", F9 changes nothing, Y gives "abY" and F10 finishes with escaped false.
  ASSERT_TRUE(AddCommandKey(EditKeyArray, EditKeyArrayLastIndex, 23, 1, F(10), 0));
  ASSERT_TRUE(AddCommandKey(EditKeyArray, EditKeyArrayLastIndex, 30, 1, F(9), 0));
  host.Key(kBackspace).Key(F(9)).Key(Ch('Y')).Key(F(10));
  Result r = Edit("abc", 10);
  EXPECT_EQ(r.text, "abY");
  EXPECT_FALSE(r.escaped);
  EXPECT_EQ(EditLastCommand, 23);
  EXPECT_EQ(EditLastKey, F(10));
}

std::vector<std::pair<Word, Byte>> gHookCalls;
// Starts as a non-null address, so the nullptr found later must have come from a hook call.
const void* gHookData = &gHookCalls;

void RecordHook(Byte caller, void* data, Word index) {
  gHookCalls.push_back({index, caller});
  gHookData = data;
}

TEST_F(LineEditorTest, HelpCallsTheHookWithTheEditorsMark) {
  gHookCalls.clear();
  host.Key(F(1)).Key(Ch('X')).Key(kEnter);
  EXPECT_EQ(Edit("ab", 10).text, "abX");  // no hook: nothing
  EXPECT_TRUE(gHookCalls.empty());

  host = HeadlessHost();
  EditHelpHook = RecordHook;
  EditHelpIndex = 0x1234;
  host.Key(F(1)).Key(Ch('X')).Key(kEnter);
  EXPECT_EQ(Edit("ab", 10).text, "abX");  // F1 counts as the first command
  ASSERT_EQ(gHookCalls.size(), 1u);
  EXPECT_EQ(gHookCalls[0].first, 0x1234);
  EXPECT_EQ(gHookCalls[0].second, 2);
  EXPECT_EQ(gHookData, nullptr);
}

TEST_F(LineEditorTest, UpperCaseInputUsesTheCodePageRule) {
  EditOptions.upperCaseInput = true;
  // 84h and 8Eh are a lower and upper case pair of the code page and must be converted like ASCII
  // letters, whereas '{' comes right after z and must stay as it is.
  host.TypeText("a\x84z{").Key(kEnter);
  EXPECT_EQ(Edit("", 10).text, "A\x8EZ{");
}

TEST_F(LineEditorTest, WindowRelativePositions) {
  // The window's first column is 11 and its first row 6, so positions inside it shift by 10 and 5:
  // the prompt at column 3, row 10 lands on column 13, row 15. The field starts at column 19 and
  // the cursor, after two characters, stands at 21.
  SetTextWindow(11, 6, 70, 20);
  EditOptions.windowRelative = true;
  int cursorCol = 0, cursorRow = 0;
  host.Check([&] { cursorCol = CursorColAbs(); cursorRow = CursorRowAbs(); });
  host.Key(kEnter);
  Edit("ab", 10);
  EXPECT_EQ(Cells(kRow + 5, kCol + 10, 8), "Name: ab");
  EXPECT_EQ(cursorCol, kFieldCol + 10 + 2);
  EXPECT_EQ(cursorRow, kRow + 5);
}

TEST_F(LineEditorTest, OutOfRangeLengthsStoreNothingUnsafe) {
  struct Case {
    const char* name;
    Byte maxLen;
    bool cursorColumn;
    std::size_t entryLen;
    std::size_t resultLen;
  } cases[] = {
      {"255 is taken as 254", 255, true, 255, 254},
      {"no characters", 0, true, 3, 0},
      {"no characters, no cursor column", 0, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    host = HeadlessHost();
    EditOptions.cursorColumn = c.cursorColumn;
    EditOptions.trimBlanks = false;
    // Keys are tried at both ends of a text that is already full, so each has to be dropped. Home
    // comes first because otherwise x would replace the entry instead of being inserted.
    host.Key(kHome).TypeText("xy").Key(kEnd).Key(Ch('z')).Key(kEnter);
    Result r = Edit(std::string(c.entryLen, 'a'), c.maxLen);
    EXPECT_EQ(r.text, std::string(c.resultLen, 'a'));
  }
}

TEST_F(LineEditorTest, MouseButtonsAcceptCancelAndAskForHelp) {
  MouseReset();
  MouseFullScreen();
  EnableEditMouse();
  ASSERT_TRUE(EditOptions.mouseEnabled);
  EditHelpHook = RecordHook;
  gHookCalls.clear();

  struct Case {
    const char* name;
    std::vector<MouseButton> buttons;  // pressed in order, then released
    bool escaped;
    std::size_t helpCalls;
  } cases[] = {
      {"left accepts", {kLeftButton}, false, 0},
      {"right cancels", {kRightButton}, true, 0},
      {"both call for help", {kLeftButton, kRightButton}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gHookCalls.clear();
    // SetUp is left out here: its InitLineEditor would switch the editor's mouse off again. A new
    // host is enough to drop the old script.
    host = HeadlessHost();
    ButtonChords = false;
    bool chordsDuring = false;
    host.Key(Ch('X')).Check([&] { chordsDuring = ButtonChords; });
    for (MouseButton b : c.buttons) host.MousePress(b, 5, 5);
    for (MouseButton b : c.buttons) host.MouseRelease(b, 5, 5);
    // Help does not end the edit, so that row needs an Enter; in the others an extra key would
    // stay unread and fail the run.
    if (c.helpCalls) host.Key(kEnter);
    Result r = Edit("ab", 10);
    EXPECT_EQ(r.escaped, c.escaped);
    EXPECT_EQ(r.text, c.escaped ? "ab" : "X");
    EXPECT_EQ(gHookCalls.size(), c.helpCalls);
    EXPECT_TRUE(chordsDuring);
    EXPECT_FALSE(ButtonChords);
  }
}

TEST_F(LineEditorTest, EnableEditMouseNeedsADriverAndHappensOnce) {
  // Without a driver EnableEditMouse must leave the option and the mouse events off and the plain
  // key reader in place. MouseReset follows each change of the driver setting.
  PcSetMouseInstalled(false);
  MouseReset();
  EnableEditMouse();
  EXPECT_FALSE(EditOptions.mouseEnabled);
  EXPECT_EQ(EditKeyReader, &NextKeyWord);
  EXPECT_FALSE(MouseEventsOn);

  PcSetMouseInstalled(true);
  MouseReset();
  EnableEditMouse();
  EXPECT_TRUE(EditOptions.mouseEnabled);
  EXPECT_EQ(EditKeyReader, &NextKeyOrClick);
  EXPECT_TRUE(MouseEventsOn);

  InitLineEditor();
  EXPECT_FALSE(EditOptions.mouseEnabled);
  EXPECT_EQ(EditKeyReader, &NextKeyWord);
}

TEST_F(LineEditorTest, PointerVisibilityAndBreakSettingComeBack) {
  MouseReset();
  // The two rows hold opposite values, so an edit that left either flag at a fixed value would
  // fail one of them.
  struct Case {
    bool pointerShown;
    bool breakEnabled;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointerShown);
    host = HeadlessHost();
    if (c.pointerShown) MouseOn(); else MouseOff();
    BreakEnabled = c.breakEnabled;
    host.Key(Ch('a')).Key(kEnter);
    Edit("", 5);
    EXPECT_EQ(MouseVisible, c.pointerShown);
    EXPECT_EQ(PcMouse().shown, c.pointerShown);
    EXPECT_EQ(BreakEnabled, c.breakEnabled);
  }
}

// A run whose program stops reading early must not pass: the checks queued
// behind the unread keys would never have run.
TEST_F(LineEditorTest, ARunThatLeavesItsScriptUnreadFails) {
  bool checked = false;
  host.Key(Ch('x')).Check([&] { checked = true; });
  // Catches the failure that Run reports, so this test passes. The macro accepts exactly one
  // non-fatal failure with that text in its message, so the check that the body returned has to
  // hold.
  EXPECT_NONFATAL_FAILURE(Run([] {}), "the script was not read to its end");
  EXPECT_FALSE(checked);
}

}  // namespace
}  // namespace tdms
