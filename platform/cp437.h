// Code page 437, the PC's character set, against Unicode: the glyph each of
// the 256 codes shows on a PC screen, the way back for typed characters, and
// plain ASCII stand-ins for terminals whose locale cannot show the glyphs.
#pragma once

#include <cstdint>
#include <string>

#include "util/types.h"

namespace tdms {

// The glyph a PC shows for code c. Code 0 shows as a blank, like on a PC.
char32_t Cp437ToUnicode(Byte c);

// The code that shows glyph u, or -1 when code page 437 has none. Besides the
// primary glyphs a few look-alikes are accepted (Greek beta for sharp s, micro
// sign and mu, ...), as users type whichever their keyboard offers.
int UnicodeToCp437(char32_t u);

// Nearest printable ASCII character for code c: line drawing becomes + - |,
// letters lose their accents, other symbols take their closest shape.
char Cp437ToAscii(Byte c);

// The UTF-8 bytes of each code's glyph: the one table the converters below
// and the terminal writer use.
struct Cp437Utf8Table {
  char bytes[256][4];
  Byte length[256];
};
extern const Cp437Utf8Table kCp437Utf8;

// Appends the UTF-8 form of code c's glyph to out.
void AppendCp437Utf8(Byte c, std::string& out);

// Appends the UTF-8 encoding of u (assumed a valid scalar value).
void AppendUtf8(char32_t u, std::string& out);

// A code page 437 text as UTF-8.
std::string Cp437ToUtf8(const std::string& cp437);

// A code page 437 text (a file or menu name) for a one-line message: the
// characters from 80h up as their glyphs, the rest as a file name spells
// them on disk, escaped as EscapeForMessage does (an Esc shows as \x1b).
std::string Cp437ForMessage(const std::string& cp437);

// A UTF-8 text as code page 437 in out; false when it holds bytes that are
// not UTF-8 or a character the code page lacks.
bool Utf8ToCp437(const std::string& in, std::string& out);

}  // namespace tdms
