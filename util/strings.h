// Helpers on code page 437 strings of at most 255 characters: upper-casing,
// padding, number texts, heap strings and file-name extension rules.
//
// Value strings are std::string kept within 255 characters; every routine
// returns a new string (cut to 255) and leaves its argument alone. A heap
// string is a block of exactly length + 1 bytes from the checked heap: the
// length byte followed by the characters.
#pragma once

#include <string>
#include <string_view>

#include "util/types.h"

namespace tdms {

inline constexpr std::size_t kMaxStringLength = 255;

// "0123456789ABCDEF".
extern const char HexDigits[17];

// a-z become A-Z; the accented letters 81h-A7h go through the code page
// table; every other code comes back unchanged.
Byte Upcase(Byte ch);
std::string UpcaseString(const std::string& s);

// Two upper-case hex digits, high nibble first ("0A" for 10).
std::string HexByte(Byte b);
// Decimal text, '-' for negative numbers, no blanks or leading zeros.
std::string LongToText(LongInt n);

// s followed by ch up to width characters; s unchanged (never cut) when it
// is already at least width long.
std::string PadRightWith(const std::string& s, Byte ch, Byte width);
std::string PadRight(const std::string& s, Byte width);

// A new heap string holding s, or nil when the largest free block is smaller
// than length + 1 bytes (or the allocation fails). Empty s gives a 1-byte
// block.
Byte* StringToHeap(const std::string& s);
// The string at p; the empty string for nil.
std::string StringFromHeap(const Byte* p);
// Length byte of the heap string at p; 0 for nil.
Byte HeapStringLength(const Byte* p);
// Frees length + 1 bytes at p when p is not nil; the caller's pointer is
// left as it was.
void DisposeString(Byte* p);

// dotPos := 1-based position of the last dot of name, 0 when none. True when
// there is a dot and the text after it (up to 64 characters) holds no folder
// separator ('\' or '/'), so a dot in a folder name is not an extension.
bool HasExtension(const std::string& name, Word& dotPos);
// name when it has an extension, else name + "." + ext.
std::string DefaultExtension(const std::string& name, const std::string& ext);
// name with its extension replaced by ext (or ext appended after a dot).
std::string ForceExtension(const std::string& name, const std::string& ext);

// The same rules for file paths, which are used whole: never cut to 255.
std::string PathDefaultExtension(const std::string& path, const std::string& ext);
std::string PathForceExtension(const std::string& path, const std::string& ext);
std::string UpcasePath(const std::string& path);
// Text from outside (file and folder names, JSON member names and strings,
// menu names, command-line words) made safe to put in a one-line message:
// nothing in it can end the line or reach the terminal as a command. A
// backslash becomes \\; tab, line feed and carriage return become \t, \n,
// \r; every other byte of a control character (C0, DEL, the C1 controls
// U+0080..U+009F), of a Unicode line or paragraph separator or direction
// override, and every byte that is not part of well-formed UTF-8 becomes
// \xHH (two lower-case hex digits). All else, printable ASCII and valid
// UTF-8, is kept. Each escape stands for exactly one byte (or a backslash),
// so the original can always be told from the message.
std::string EscapeForMessage(std::string_view text);

}  // namespace tdms
