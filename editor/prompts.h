// Prompts built on the line editor: a checked number field, a wait for one
// key out of a set, and a yes/no question.
#pragma once

#include <string>

#include "util/types.h"

namespace tdms {

// Shown over the prompt and field when a number is rejected.
extern const char InvalidNumberMessage[];

// Key words PromptChar puts in place of the mouse button key words
// E900h..EF00h, indexed by the high byte minus E9h.
extern const Word ButtonKeyMap[7];

// Edits value as a decimal number (or $ and hexadecimal digits) until the
// text is a valid number within low..high (low = high: no range check) or
// the edit is cancelled; after Cancel value is unchanged. maxLen is at
// most 80.
void EditLongInt(const std::string& prompt, Byte row, Byte col, Byte maxLen,
                 Byte promptAttr, Byte textAttr, LongInt low, LongInt high,
                 bool& escaped, LongInt& value);

// Reads the number in text: optional sign, then decimal digits or $ and
// hexadecimal digits. False for anything else or a magnitude that does not
// fit (decimal -2147483648 to 2147483647, hexadecimal up to 32 bits).
bool ParseLongInt(const std::string& text, LongInt& value);

// Waits for a key whose character (upper-cased; extended keys as scan code
// + 80h) is in accept, and returns that character in ch.
void PromptChar(const std::string& prompt, Byte row, Byte col, Byte attr,
                const CharSet& accept, Byte& ch);

// Asks a yes/no question; a default of Y or N (either case) is shown as
// " [Y] " and answered by Enter. True when the answer is Y.
bool PromptYesNo(const std::string& prompt, Byte row, Byte col, Byte attr,
                 Byte defaultAnswer);

}  // namespace tdms
