// One-line text editor: a prompt followed by an edit field, edited with the
// commands bound in EditKeyArray, in insert or overtype mode, scrolling
// horizontally when the field is shown narrower than it may grow.
#pragma once

#include <string>

#include "util/command_keys.h"
#include "util/types.h"

namespace tdms {

// Settings read on every call of the editor and of the prompts built on it.
struct LineEditOptions {
  bool upperCaseInput = false;    // typed characters are upper-cased
  bool cursorToEnd = true;        // start, Restore and Cancel put pos after the text
  bool trimBlanks = true;         // returned text loses leading/trailing 20h
  bool insertByDefault = true;    // each edit starts in insert mode
  Byte visibleWidth = 0;          // columns shown when 0 < it < field width
  bool clearOnFirstChar = true;   // a first typed character replaces the text
  bool hideText = false;          // show hideChar for every character
  Byte hideChar = 0x07;           // shown for hidden text
  bool ctrlAsLetters = true;      // control characters shown 40h higher
  Byte padChar = 0x20;            // fills the field beyond the text
  bool cursorColumn = true;       // field one column wider than maxLen
  bool echoAnswer = false;        // PromptChar writes the accepted answer
  bool hideCursorOnPrompt = false;  // PromptChar hides the cursor
  bool windowRelative = false;    // positions relative to the text window
  bool mouseEnabled = false;      // set once by EnableEditMouse
};

extern LineEditOptions EditOptions;

// Command bytes of EditKeyArray.
struct EditCommand {
  static constexpr Byte None = 0;
  static constexpr Byte Char = 1;
  static constexpr Byte Literal = 2;
  static constexpr Byte Accept = 3;
  static constexpr Byte Cancel = 4;
  static constexpr Byte Restore = 5;
  static constexpr Byte Home = 6;
  static constexpr Byte End = 7;
  static constexpr Byte Left = 8;
  static constexpr Byte Right = 9;
  static constexpr Byte WordLeft = 10;
  static constexpr Byte WordRight = 11;
  static constexpr Byte DeleteLeft = 12;
  static constexpr Byte DeleteChar = 13;
  static constexpr Byte DeleteToEnd = 14;
  static constexpr Byte DeleteToStart = 15;
  static constexpr Byte DeleteLine = 16;
  static constexpr Byte DeleteWord = 17;
  static constexpr Byte ToggleInsert = 18;
  static constexpr Byte Help = 19;
  static constexpr Byte Exit0 = 20;  // Exit0..Exit9 = 20..29 end like Accept
  static constexpr Byte Exit9 = 29;
};

// Size of EditKeyArray and the last index to pass to AddCommandKey.
constexpr int EditKeyArraySize = 151;
constexpr Word EditKeyArrayLastIndex = EditKeyArraySize - 1;

// The editor's key table in initialised data, right behind its
// length-prefixed marker text "kvedit key array".
struct EditKeyArrayData {
  Byte marker[17];
  Byte keys[EditKeyArraySize];
};
extern EditKeyArrayData EditKeyData;
extern Byte (&EditKeyArray)[EditKeyArraySize];

// The default bindings (what EditKeyArray holds at start-up).
extern const EditKeyArrayData DefaultEditKeyData;

// Called by the Help command with (2 = the line editor, nil, EditHelpIndex).
using EditHelpProc = void (*)(Byte caller, void* data, Word index);

extern KeyReader EditKeyReader;    // NextKeyWord, or NextKeyOrClick with a mouse
extern EditHelpProc EditHelpHook;  // none at start-up
extern Word EditHelpIndex;         // passed to EditHelpHook
extern Byte EditLastCommand;       // command of the last key read; after
                                   // EditString, the one that ended the edit
extern Word EditLastKey;           // key word of the last key read

// Edits text in a field right after prompt at (row, col). maxLen 1..254
// (above is taken as 254). textAttr colours text, pad and hide characters,
// ctrlAttr control characters. On return text is the edited line (the entry
// text after Cancel) and escaped tells whether Cancel ended the edit.
void EditString(const std::string& prompt, Byte row, Byte col, Byte maxLen,
                Byte promptAttr, Byte textAttr, Byte ctrlAttr, bool& escaped,
                std::string& text);

// Start-up: puts the module state back to its start values; no help hook,
// keys read with NextKeyWord.
void InitLineEditor();

// With a mouse driver, reads keys and mouse buttons from now on (once).
void EnableEditMouse();

// Writes s at (row, col), absolute or relative to the text window as
// EditOptions.windowRelative says. Shared with the prompts.
void EditPut(const std::string& s, Byte row, Byte col, Byte attr);

// What an edit or a prompt borrows while it runs and gives back at its end:
// the cursor, the break key (off, so Ctrl-Break arrives as key word 0000h)
// and the mouse pointer, which is hidden meanwhile.
struct PromptFrame {
  Word cursorPos = 0, cursorLines = 0;
  bool breakEnabled = false;
  bool mouseVisible = false;
};
PromptFrame BeginPrompt();
void EndPrompt(const PromptFrame& f);

// Puts the cursor at (col, row) likewise.
void EditCursorTo(Byte col, Byte row);

}  // namespace tdms
