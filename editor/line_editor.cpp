/*
 * Runs a one-line edit as a loop on one EditState: scroll and clamp, draw, place the cursor, read
 * a command, carry it out, until a command ends the edit. Keys become commands through
 * EditKeyArray, and the key word itself travels in the global EditLastKey, from which a typed
 * character is later taken. BeginPrompt and EndPrompt must bracket the loop, since they borrow and
 * return the cursor, break flag and mouse pointer. EditOptions is shared with the prompts, which
 * change it temporarily around their calls.
 */
#include "editor/line_editor.h"

#include <algorithm>

#include "platform/terminal_keys.h"
#include "screen/screen.h"
#include "util/strings.h"

namespace tdms {

LineEditOptions EditOptions;

namespace {

using C = EditCommand;

// Default bindings, in table order.
constexpr KeyBinding kDefaultEditBindings[] = {
    {keys::kCtrlBreak, C::Cancel},
    {keys::F(1), C::Help},
    {keys::kHome, C::Home},
    {keys::kLeft, C::Left},
    {keys::kRight, C::Right},
    {keys::kEnd, C::End},
    {keys::kIns, C::ToggleInsert},
    {keys::kDel, C::DeleteChar},
    {keys::kCtrlLeft, C::WordLeft},
    {keys::kCtrlRight, C::WordRight},
    {keys::kCtrlEnd, C::DeleteToEnd},
    {keys::kCtrlHome, C::DeleteToStart},
    {keys::Ctrl('A'), C::WordLeft},
    {keys::Ctrl('D'), C::Right},
    {keys::Ctrl('F'), C::WordRight},
    {keys::Ctrl('G'), C::DeleteChar},
    {keys::kBackspace, C::DeleteLeft},  // ^H
    {keys::kEnter, C::Accept},          // ^M
    {keys::Ctrl('P'), C::Literal},
    {keys::Ctrl('R'), C::Restore},
    {keys::Ctrl('S'), C::Left},
    {keys::Ctrl('T'), C::DeleteWord},
    {keys::Ctrl('X'), C::DeleteLine},
    {keys::Ctrl('Y'), C::DeleteLine},
    {keys::kEsc, C::Cancel},
    {keys::kCtrlBackspace, C::DeleteLeft},  // character 7Fh
    {keys::Ctrl('Q'), keys::Ctrl('D'), C::End},
    {keys::Ctrl('Q'), keys::Ctrl('L'), C::Restore},
    {keys::Ctrl('Q'), keys::Ctrl('S'), C::Home},
    {keys::Ctrl('Q'), keys::Ctrl('Y'), C::DeleteToEnd},
    {keys::kMouseLeft, C::Accept},
    {keys::kMouseRight, C::Cancel},
    {keys::kMouseBoth, C::Help},
};

// The marker's first byte, 16, is the length of the text after it, filling the 17 bytes exactly.
// The result is used as a constexpr, so the table is built at compile time.
constexpr EditKeyArrayData MakeDefaultEditKeyData() {
  EditKeyArrayData d = {{16, 'k', 'v', 'e', 'd', 'i', 't', ' ', 'k', 'e', 'y', ' ', 'a', 'r', 'r',
                         'a', 'y'},
                        {}};
  const auto table = BuildKeyTable<EditKeyArraySize>(kDefaultEditBindings);
  for (int i = 0; i < EditKeyArraySize; ++i) d.keys[i] = table[std::size_t(i)];
  return d;
}

}  // namespace

// The earlier extern declaration in the header gives this constant external linkage; constexpr
// alone would keep it local to this unit.
constexpr EditKeyArrayData DefaultEditKeyData = MakeDefaultEditKeyData();

EditKeyArrayData EditKeyData = DefaultEditKeyData;
// Being a reference into EditKeyData, it follows when InitLineEditor assigns the whole record and
// needs no rebinding.
Byte (&EditKeyArray)[EditKeyArraySize] = EditKeyData.keys;

KeyReader EditKeyReader = NextKeyWord;
EditHelpProc EditHelpHook = nullptr;
Word EditHelpIndex = 0;
Byte EditLastCommand = 0;
Word EditLastKey = 0;

void EditPut(const std::string& s, Byte row, Byte col, Byte attr) {
  if (EditOptions.windowRelative)
    PutStringInWindow(s, row, col, attr);
  else
    PutString(s, row, col, attr);
}

// Takes column before row, the reverse of EditPut.
void EditCursorTo(Byte col, Byte row) {
  if (EditOptions.windowRelative)
    CursorTo(col, row);
  else
    CursorToAbs(col, row);
}

namespace {


// One call's edit state. Positions are 1-based; pos = length + 1 stands
// after the text.
struct EditState {
  std::string work;
  int maxLen = 0;
  int pos = 1;
  int offset = 0;
  int fieldWidth = 0;
  int shownWidth = 0;
  Byte row = 0;
  Byte fieldCol = 0;
  Byte textAttr = 0;
  Byte ctrlAttr = 0;
  bool insert = true;
};

int StartPos(const std::string& s) {
  return EditOptions.cursorToEnd ? int(s.size()) + 1 : 1;
}

void ApplyCursorShape(bool insert) {
  if (insert)
    ThickCursor();
  else
    ThinCursor();
}

// Used at the start and on ToggleInsert. Where just the shape was disturbed, as after a literal
// key, ApplyCursorShape is enough.
void ApplyMode(bool insert) {
  ApplyCursorShape(insert);
  SetInsertState(insert);  // the BIOS keeps it after the edit
}

// Keeps pos inside the field and moves offset by the least amount that shows it. With shownWidth 5
// and offset 0, pos 8 gives offset 3, showing characters 4 to 8; going back to pos 2 then gives
// offset 1.
void ClampAndScroll(EditState& st) {
  // Without the cursor column, a full field of 10 puts the cursor on character 10 instead of 11,
  // so overtyping there keeps replacing the last character.
  if (st.pos > st.maxLen)
    st.pos = EditOptions.cursorColumn ? st.maxLen + 1 : st.maxLen;
  if (st.pos < 1) st.pos = 1;  // only a field of no columns gets here
  // With no columns the test below would see 1 > 0 and scroll to offset 1.
  if (st.shownWidth == 0) {
    st.offset = 0;
    return;
  }
  if (st.pos > st.offset + st.shownWidth)
    st.offset = st.pos - st.shownWidth;
  else if (st.offset + 1 > st.pos)
    st.offset = st.pos - 1;
}

// Writes the shown columns, in runs of one attribute.
void DrawField(const EditState& st) {
  const LineEditOptions& o = EditOptions;
  bool wasVisible = MouseVisible;
  MouseOff();
  std::string run;
  Byte runAttr = st.textAttr;
  int runStart = 1;
  // Writes the collected run at its own start column and begins the next one; an empty run writes
  // nothing.
  auto flush = [&](int nextStart) {
    if (!run.empty())
      EditPut(run, st.row, Byte(st.fieldCol + runStart - 1), runAttr);
    run.clear();
    runStart = nextStart;
  };
  const int len = int(st.work.size());
  for (int i = 1; i <= st.shownWidth; ++i) {
    Byte ch;
    Byte attr = st.textAttr;
    if (o.hideText) {
      ch = i <= len ? o.hideChar : o.padChar;
    } else {
      int p = st.offset + i;
      if (p <= len) {
        ch = Byte(st.work[p - 1]);
        // Each control character may break the run: "ab", 03h, "c" with ctrlAsLetters is written
        // as "ab", then "C" in ctrlAttr, then "c" together with the padding.
        if (ch < 0x20) {
          attr = st.ctrlAttr;
          if (o.ctrlAsLetters) ch = Byte(ch + 0x40);
        }
      } else {
        ch = o.padChar;
      }
    }
    if (attr != runAttr) {
      flush(i);
      runAttr = attr;
    }
    run.push_back(char(ch));
  }
  // The last run has no attribute change after it, so it must be flushed here.
  flush(0);
  if (wasVisible) MouseOn();
}

bool IsBlank(const EditState& st, int p) { return st.work[p - 1] == ' '; }

// Skips blanks to the left, then the word, and stops on its first character: in "one two" pos 8
// goes to 5, then to 1. The p > len test must come before IsBlank, which indexes the text
// unchecked.
void WordLeft(EditState& st) {
  if (st.pos <= 1) return;
  const int len = int(st.work.size());
  int p = st.pos - 1;
  while (p >= 1 && (p > len || IsBlank(st, p))) --p;
  while (p >= 1 && !IsBlank(st, p)) --p;
  st.pos = p + 1;
}

// From pos 1 in "one two" it passes the word and the blank and stops at 5; with no further word it
// stops at length + 1.
void WordRight(EditState& st) {
  const int len = int(st.work.size());
  if (st.pos > len) return;
  int p = st.pos + 1;
  while (p <= len && !IsBlank(st, p)) ++p;
  while (p <= len && IsBlank(st, p)) ++p;
  st.pos = p;
}

// On a word it erases from pos through the blanks that follow, so "one two" at pos 1 becomes
// "two". On a blank it erases just the blanks, so pos 4 gives "onetwo". The cursor stays where it
// is.
void DeleteWord(EditState& st) {
  const int len = int(st.work.size());
  if (st.pos > len) return;
  int j = st.pos;
  if (!IsBlank(st, j))
    while (j <= len && !IsBlank(st, j)) ++j;
  while (j <= len && IsBlank(st, j)) ++j;
  st.work.erase(std::size_t(st.pos - 1), std::size_t(j - st.pos));
}

// Relies on pos being within 1 to length + 1. Insert mode refuses a character once the text is
// full; overtype still replaces existing ones then, and appends when pos is right after the text.
void StoreChar(EditState& st, Byte ch) {
  const int len = int(st.work.size());
  if (st.insert) {
    if (len >= st.maxLen) return;  // dropped without a sound
    st.work.insert(std::size_t(st.pos - 1), 1, char(ch));
    ++st.pos;
  } else {
    if (st.pos > st.maxLen) return;
    if (st.pos == len + 1)
      st.work.push_back(char(ch));
    else
      st.work[std::size_t(st.pos - 1)] = char(ch);
    ++st.pos;
  }
}

std::string TrimBlanks(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  // Text of blanks alone has no first character to cut from and becomes empty.
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

namespace {

// Reads the next command into EditLastCommand and EditLastKey: a Literal
// reads its key raw and becomes Char; a Char is upper-cased when asked.
Byte ReadEditCommand(const EditState& st) {
  const LineEditOptions& o = EditOptions;
  if (o.mouseEnabled) {
    // The chord setting is switched on just for this read and put back, so other readers keep
    // their own.
    const bool savedChords = ButtonChords;
    ButtonChords = true;
    EditLastCommand = ReadCommand(EditKeyArray, EditKeyReader, EditLastKey);
    ButtonChords = savedChords;
  } else {
    EditLastCommand = ReadCommand(EditKeyArray, EditKeyReader, EditLastKey);
  }
  Byte cmd = EditLastCommand;

  if (cmd == EditCommand::Literal) {
    // With equal attributes a stored control character would pass for
    // the letter it is shown as.
    if (st.ctrlAttr == st.textAttr && o.ctrlAsLetters) {
      cmd = EditCommand::None;
    } else {
      FullCursor();
      // Reading past the key table lets a bound key such as Ctrl-A be stored as a character
      // instead of moving the cursor.
      EditLastKey = EditKeyReader();
      cmd = EditCommand::Char;
      ApplyCursorShape(st.insert);
    }
    // Keeps the global in step with the returned command, which may have changed from Literal to
    // Char or None.
    EditLastCommand = cmd;
  }

  if (cmd == EditCommand::Char && o.upperCaseInput)
    EditLastKey = Word((EditLastKey & 0xFF00) | Upcase(Byte(EditLastKey)));
  return cmd;
}

// Near the end of a scrolled field the view moves along with the cursor. With 5 columns, offset 4,
// 8 characters and pos 9, the result is pos 8 and offset 3, so the cursor keeps its screen column
// and more text shows on its left.
void DeleteLeft(EditState& st) {
  if (st.pos <= 1) return;
  --st.pos;
  st.work.erase(std::size_t(st.pos - 1), 1);
  if (st.offset > 0 && st.offset + st.shownWidth >= int(st.work.size())) --st.offset;
}

// Carries out one command on the edit state; true when it ends the edit.
bool RunEditCommand(EditState& st, Byte cmd, const std::string& entry, bool& escaped) {
  const int len = int(st.work.size());
  switch (cmd) {
    case EditCommand::Char: StoreChar(st, Byte(EditLastKey & 0xFF)); break;
    case EditCommand::Accept: return true;
    case EditCommand::Cancel:
      st.work = entry;
      // pos is taken from the uncut entry and may lie beyond maxLen; the ClampAndScroll after the
      // loop brings it back.
      st.pos = StartPos(st.work);
      st.work.resize(std::min(st.work.size(), std::size_t(st.maxLen)));
      escaped = true;
      return true;
    case EditCommand::Restore:
      st.work = entry.substr(0, std::size_t(st.maxLen));
      st.pos = StartPos(st.work);
      break;
    case EditCommand::Home: st.pos = 1; break;
    case EditCommand::End: st.pos = len + 1; break;
    case EditCommand::Left:
      if (st.pos > 1) --st.pos;
      break;
    case EditCommand::Right:
      if (st.pos <= len) ++st.pos;
      break;
    case EditCommand::WordLeft: WordLeft(st); break;
    case EditCommand::WordRight: WordRight(st); break;
    case EditCommand::DeleteLeft: DeleteLeft(st); break;
    case EditCommand::DeleteChar:
      if (st.pos <= len) st.work.erase(std::size_t(st.pos - 1), 1);
      break;
    // Keeps the pos - 1 characters before the cursor, which then stands right after the text.
    case EditCommand::DeleteToEnd: st.work.resize(std::size_t(st.pos - 1)); break;
    case EditCommand::DeleteToStart:
      st.work.erase(0, std::size_t(st.pos - 1));
      st.pos = 1;
      break;
    case EditCommand::DeleteLine:
      st.work.clear();
      st.pos = 1;
      break;
    case EditCommand::DeleteWord: DeleteWord(st); break;
    case EditCommand::ToggleInsert:
      st.insert = !st.insert;
      ApplyMode(st.insert);
      break;
    case EditCommand::Help:
      if (EditHelpHook) EditHelpHook(2, nullptr, EditHelpIndex);
      break;
    default:
      // Exit0 to Exit9 end like Accept; None and 30 and above do nothing.
      return cmd >= EditCommand::Exit0 && cmd <= EditCommand::Exit9;
  }
  return false;
}

}  // namespace

void EditString(const std::string& prompt, Byte row, Byte col, Byte maxLen,
                Byte promptAttr, Byte textAttr, Byte ctrlAttr, bool& escaped,
                std::string& text) {
  const LineEditOptions& o = EditOptions;
  EditState st;
  // The cap keeps the field at 255 columns or fewer even with the cursor column added, so the
  // width still fits a Byte.
  st.maxLen = std::min<int>(maxLen, 254);
  st.fieldWidth = o.cursorColumn ? st.maxLen + 1 : st.maxLen;
  // With maxLen 10 and the cursor column the field is 11 wide: a visibleWidth of 5 shows 5
  // columns, while 0 or 20 shows all 11.
  st.shownWidth = (o.visibleWidth != 0 && o.visibleWidth < st.fieldWidth)
                      ? o.visibleWidth
                      : st.fieldWidth;
  st.row = row;
  st.textAttr = textAttr;
  st.ctrlAttr = ctrlAttr;

  // Ctrl-Break must arrive as the key word 0000h and cancel the edit.
  const PromptFrame frame = BeginPrompt();

  escaped = false;
  st.offset = 0;

  EditPut(prompt, row, col, promptAttr);
  if (frame.mouseVisible) MouseOn();
  st.fieldCol = Byte(col + prompt.size());

  // An untouched copy, needed because Cancel and Restore go back to it after work has been
  // changed.
  const std::string entry = text;
  st.work = entry.substr(0, std::size_t(st.maxLen));
  st.pos = StartPos(st.work);
  bool first = true;

  st.insert = o.insertByDefault;
  ApplyMode(st.insert);

  bool done = false;
  while (!done) {
    ClampAndScroll(st);
    DrawField(st);
    EditCursorTo(Byte(st.fieldCol + st.pos - 1 - st.offset), row);

    const Byte cmd = ReadEditCommand(st);
    // Any first command uses up the chance to clear: pressing Left and then a digit edits the old
    // text.
    if (first) {
      first = false;
      if (o.clearOnFirstChar && cmd == EditCommand::Char) {
        // Just the old text goes here; RunEditCommand stores the typed character afterwards, so 7
        // typed over "42" leaves "7".
        st.work.clear();
        st.offset = 0;
        st.pos = 1;
      }
    }
    done = RunEditCommand(st, cmd, entry, escaped);
  }

  // The loop draws before reading, so changes made by the ending command, such as Cancel, still
  // have to be shown.
  ClampAndScroll(st);
  DrawField(st);
  text = o.trimBlanks ? TrimBlanks(st.work) : st.work;
  EndPrompt(frame);
}

// The old values are saved before anything is changed. The caller keeps the frame and must hand it
// to EndPrompt on its way out.
PromptFrame BeginPrompt() {
  PromptFrame f;
  SaveCursor(f.cursorPos, f.cursorLines);
  f.breakEnabled = BreakEnabled;
  BreakEnabled = false;
  f.mouseVisible = MouseVisible;
  MouseOff();
  return f;
}

void EndPrompt(const PromptFrame& f) {
  BreakEnabled = f.breakEnabled;
  RestoreCursor(f.cursorPos, f.cursorLines);
  if (f.mouseVisible)
    MouseOn();
  else
    MouseOff();
}

// This also clears mouseEnabled and drops key bindings added since start-up, so EnableEditMouse
// has to be called again to get mouse input back.
void InitLineEditor() {
  EditOptions = LineEditOptions{};
  EditKeyData = DefaultEditKeyData;
  EditHelpHook = nullptr;
  EditHelpIndex = 0;
  EditLastCommand = 0;
  EditLastKey = 0;
  EditKeyReader = NextKeyWord;
}

void EnableEditMouse() {
  // The mouseEnabled test makes a repeated call harmless to a key reader installed in the
  // meantime.
  if (!MouseFound || EditOptions.mouseEnabled) return;
  EditKeyReader = NextKeyOrClick;
  EnableMouseEvents();
  EditOptions.mouseEnabled = true;
}

}  // namespace tdms
