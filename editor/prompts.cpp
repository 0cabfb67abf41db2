/*
 * Builds three prompts on the line editor's shared state. The number prompt repeats EditString
 * until ParseLongInt and the range check accept the text or the user cancels. The yes/no question
 * is a call of PromptChar, which reads keys directly without the command table. Options they
 * override in EditOptions are saved first and restored before returning, so a new exit path must
 * restore them too.
 */
#include "editor/prompts.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "editor/line_editor.h"
#include "screen/screen.h"
#include "util/strings.h"

namespace tdms {

const char InvalidNumberMessage[] = "Invalid number. Press any key...";

// The low byte is the character and the high byte the scan code. Both-buttons F1 has no character,
// so PromptChar reports it as BBh.
const Word ButtonKeyMap[7] = {
    0x011B,  // E900h all three buttons: Esc
    0x011B,  // EA00h right and middle: Esc
    0x011B,  // EB00h left and middle: Esc
    0x011B,  // EC00h middle: Esc
    0x3B00,  // ED00h left and right: F1
    0x011B,  // EE00h right: Esc
    0x1C0D,  // EF00h left: Enter
};

namespace {

constexpr int kNumberTextSize = 80;  // room for the number's text
constexpr int kMessageLength = sizeof(InvalidNumberMessage) - 1;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Leading blanks are skipped but trailing ones make it fail, as does text without digits. value is
// written just before a true return, so a failure leaves it alone.
bool ParseLongInt(const std::string& text, LongInt& value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t magnitude = 0;
  std::size_t digits = 0;
  if (i < n && text[i] == '$') {
    ++i;
    for (; i < n; ++i, ++digits) {
      int d = HexDigit(text[i]);
      if (d < 0) return false;
      magnitude = magnitude * 16 + std::uint64_t(d);
      // Checking after each digit keeps the 64-bit sum far from overflow, however long the text
      // is.
      if (magnitude > 0xFFFFFFFFull) return false;
    }
    if (digits == 0) return false;
    std::uint32_t bits = std::uint32_t(magnitude);
    // Negation wraps in 32 bits, so "-$1" gives FFFFFFFFh, which is -1.
    if (negative) bits = 0u - bits;
    value = LongInt(bits);
    return true;
  }
  // The most negative number has no positive twin: it gets one more.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  for (; i < n; ++i, ++digits) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + std::uint64_t(text[i] - '0');
    if (magnitude > limit) return false;
  }
  if (digits == 0) return false;
  const std::uint32_t bits = std::uint32_t(magnitude);
  // Negating as unsigned lets 2147483648 become 80000000h, the lowest value, without signed
  // overflow.
  value = LongInt(negative ? 0u - bits : bits);
  return true;
}

void EditLongInt(const std::string& prompt, Byte row, Byte col, Byte maxLen,
                 Byte promptAttr, Byte textAttr, LongInt low, LongInt high,
                 bool& escaped, LongInt& value) {
  maxLen = Byte(std::min<int>(maxLen, kNumberTextSize));
  std::string text = LongToText(value);
  const bool savedTrim = EditOptions.trimBlanks;
  const bool savedCtrl = EditOptions.ctrlAsLetters;
  // ParseLongInt refuses trailing blanks, so the edited text must come back trimmed.
  EditOptions.trimBlanks = true;
  EditOptions.ctrlAsLetters = true;
  const bool mouseWasVisible = MouseVisible;

  for (;;) {
    // The text attribute as control attribute refuses ^P.
    EditString(prompt, row, col, maxLen, promptAttr, textAttr, textAttr,
               escaped, text);
    if (escaped) {
      // Shows the unchanged value again; padding to maxLen wipes what is left of the rejected
      // typing.
      text = LongToText(value);
      MouseOff();
      EditPut(PadRight(text, maxLen), row, Byte(col + prompt.size()),
              textAttr);
      break;
    }
    LongInt number = 0;
    bool valid = ParseLongInt(text, number);
    // With low 1 and high 10, 11 is refused; with both 0, any number that parses passes.
    if (valid && low != high && (number < low || number > high))
      valid = false;
    if (valid) {
      value = number;
      break;
    }
    // Prompt, field and one cursor column. The message has 32 characters and needs 33 columns: a
    // 5-character prompt with maxLen 10 gives 16 and beeps instead.
    const int width = maxLen + int(prompt.size()) + 1;
    if (width >= kMessageLength + 1) {
      MouseOff();
      EditPut(PadRight(InvalidNumberMessage, Byte(std::min(width, 255))), row,
              col, textAttr);
      if (mouseWasVisible) MouseOn();
      // Waits so the message can be read; the next EditString then draws prompt and field over it,
      // with the rejected text still there to correct.
      EditLastKey = EditKeyReader();
    } else {
      std::cout << '\a' << std::flush;  // the console device beeps
    }
  }

  if (mouseWasVisible)
    MouseOn();
  else
    MouseOff();
  EditOptions.trimBlanks = savedTrim;
  EditOptions.ctrlAsLetters = savedCtrl;
}

void PromptChar(const std::string& prompt, Byte row, Byte col, Byte attr,
                const CharSet& accept, Byte& ch) {
  const LineEditOptions& o = EditOptions;
  const PromptFrame frame = BeginPrompt();

  // The added pad character clears the answer cell, which answerCol addresses.
  EditPut(prompt + char(o.padChar), row, col, attr);
  if (frame.mouseVisible) MouseOn();
  const Byte answerCol = Byte(col + prompt.size());

  if (o.hideCursorOnPrompt) {
    NoCursor();
  } else {
    ThinCursor();
    EditCursorTo(answerCol, row);
  }

  for (;;) {
    EditLastKey = EditKeyReader();
    // The range test keeps the table index within 0 to 6.
    if (o.mouseEnabled && EditLastKey >= 0xE900 && EditLastKey <= 0xEF00)
      EditLastKey = ButtonKeyMap[(EditLastKey >> 8) - 0xE9];
    const Byte low = Byte(EditLastKey & 0xFF);
    if (low == 0) {
      // Setting the top bit separates extended keys from plain characters: F1, 3B00h, becomes BBh.
      ch = Byte((EditLastKey >> 8) | 0x80);
    } else {
      ch = Upcase(low);
      if (o.echoAnswer && accept.Has(ch)) {
        const bool vis = MouseVisible;
        MouseOff();
        EditPut(std::string(1, char(ch)), row, answerCol, attr);
        if (vis) MouseOn();
      }
    }
    if (accept.Has(ch)) break;
  }
  EndPrompt(frame);
}

bool PromptYesNo(const std::string& prompt, Byte row, Byte col, Byte attr,
                 Byte defaultAnswer) {
  const bool mouseWasVisible = MouseVisible;
  const bool savedEcho = EditOptions.echoAnswer;
  // PromptChar would echo Enter itself as the answer; echoing is left until Enter has been turned
  // into the default letter.
  EditOptions.echoAnswer = false;

  const Byte d = Upcase(defaultAnswer);
  std::string shown = prompt;
  CharSet accept;
  accept.Add('N');
  accept.Add('Y');
  Byte answer = 0;
  if (d == 'Y' || d == 'N') {
    shown += " [";
    shown += char(d);
    shown += "] ";
    // Enter is accepted just when there is a default. With the mouse enabled, a left click arrives
    // as Enter and so picks it too.
    accept.Add(0x0D);
    PromptChar(shown, row, col, attr, accept, answer);
    if (answer == 0x0D) answer = d;
  } else {
    PromptChar(shown, row, col, attr, accept, answer);
  }

  EditOptions.echoAnswer = savedEcho;
  if (savedEcho) {
    MouseOff();
    // This is the cell right after the shown prompt, the same one PromptChar uses for its answer.
    EditPut(std::string(1, char(answer)), row, Byte(col + shown.size()), attr);
  }
  if (mouseWasVisible)
    MouseOn();
  else
    MouseOff();
  return answer == 'Y';
}

}  // namespace tdms
