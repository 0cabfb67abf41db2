#include "util/strings.h"

#include <cstring>

#include "util/heap.h"

namespace tdms {

const char HexDigits[17] = "0123456789ABCDEF";

namespace {

// Upper case of the code page letters 81h..A7h, indexed from 81h.
constexpr Byte kUpperAccented[0xA7 - 0x81 + 1] = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45,  // 81 ü .. 89 ë
    0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92,  // 8A è .. 92 Æ
    0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B,  // 93 ô .. 9B
    0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5,  // 9C .. A4 ñ
    0xA5, 0x41, 0x4F,                                      // A5 Ñ .. A7 º
};

std::string Cut(std::string s) {
  if (s.size() > kMaxStringLength) s.resize(kMaxStringLength);
  return s;
}

void AppendByteEscape(Byte b, std::string& out) {
  out += "\\x";
  out += char("0123456789abcdef"[b >> 4]);
  out += char("0123456789abcdef"[b & 0x0F]);
}

// Length of the well-formed UTF-8 sequence at text[i] (2 to 4), 0 when the
// bytes there are not one; cp gets its code point.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i, char32_t& cp) {
  const Byte b = Byte(text[i]);
  std::size_t n;
  Byte lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const Byte c = Byte(text[i + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return n;
}

// Characters that are valid UTF-8 but act on the terminal or the line: the
// C1 controls, the line and paragraph separators, and the marks that turn
// the direction of the text round (a name could show as another).
bool UnsafeCodePoint(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0x200E ||
         cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
         cp == 0x061C;
}

}  // namespace

std::string EscapeForMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Byte b = Byte(text[i]);
    if (b >= 0x80) {
      char32_t cp = 0;
      const std::size_t n = Utf8SequenceAt(text, i, cp);
      if (n == 0) {
        AppendByteEscape(b, out);
        ++i;
      } else {
        const bool unsafe = UnsafeCodePoint(cp);
        for (std::size_t k = 0; k < n; ++k) {
          if (unsafe)
            AppendByteEscape(Byte(text[i + k]), out);
          else
            out += text[i + k];
        }
        i += n;
      }
      continue;
    }
    if (b == '\\')
      out += "\\\\";
    else if (b == '\n')
      out += "\\n";
    else if (b == '\t')
      out += "\\t";
    else if (b == '\r')
      out += "\\r";
    else if (b < 0x20 || b == 0x7F)
      AppendByteEscape(b, out);
    else
      out += char(b);
    ++i;
  }
  return out;
}

Byte Upcase(Byte ch) {
  if (ch >= 'a' && ch <= 'z') return Byte(ch - 0x20);
  if (ch >= 0x81 && ch <= 0xA7) return kUpperAccented[ch - 0x81];
  return ch;
}

std::string UpcaseString(const std::string& s) {
  std::string r = Cut(s);
  for (char& c : r) c = char(Upcase(Byte(c)));
  return r;
}

std::string HexByte(Byte b) {
  return std::string{HexDigits[b >> 4], HexDigits[b & 0x0F]};
}

std::string LongToText(LongInt n) {
  // Work on the magnitude as unsigned so the most negative value is exact.
  std::uint32_t mag = n < 0 ? std::uint32_t(0) - std::uint32_t(n) : std::uint32_t(n);
  // The longest text, -2147483648, takes 11 characters; digits are filled in from the end, lowest
  // first.
  char buf[12];
  int i = sizeof buf;
  // Runs at least once, so 0 gives "0".
  do {
    buf[--i] = char('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (n < 0) buf[--i] = '-';
  return std::string(buf + i, buf + sizeof buf);
}

std::string PadRightWith(const std::string& s, Byte ch, Byte width) {
  std::string r = Cut(s);
  // Without the test, the unsigned difference would wrap for a longer s.
  if (r.size() < width) r.append(width - r.size(), char(ch));
  return r;
}

std::string PadRight(const std::string& s, Byte width) {
  return PadRightWith(s, ' ', width);
}

Byte* StringToHeap(const std::string& s) {
  std::size_t len = s.size() > kMaxStringLength ? kMaxStringLength : s.size();
  // Returning here makes no GetMemCheck call, so HeapAllocCalls and the HeapFailAfter countdown
  // stay put.
  if (MaxAvail() < LongInt(len + 1)) return nullptr;
  Byte* p = nullptr;
  if (!GetMemCheck(p, Word(len + 1))) return nullptr;
  p[0] = Byte(len);
  if (len) std::memcpy(p + 1, s.data(), len);
  return p;
}

std::string StringFromHeap(const Byte* p) {
  if (p == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

Byte HeapStringLength(const Byte* p) { return p == nullptr ? 0 : p[0]; }

void DisposeString(Byte* p) {
  if (p == nullptr) return;
  // The size comes from the length byte, so changing that byte after allocation makes this count
  // as a bad free.
  FreeMemCheck(p, Word(p[0] + 1));
}

bool HasExtension(const std::string& name, Word& dotPos) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    dotPos = 0;
    return false;
  }
  // Being 1-based, it is also the length up to and including the dot.
  dotPos = Word(dot + 1);
  std::string after = name.substr(dot + 1, 64);
  return after.find_first_of("\\/") == std::string::npos;
}

std::string DefaultExtension(const std::string& name, const std::string& ext) {
  Word dotPos;
  // "NAME." counts as having an extension, an empty one, and stays as is.
  if (HasExtension(name, dotPos)) return Cut(name);
  return Cut(name + "." + ext);
}

std::string ForceExtension(const std::string& name, const std::string& ext) {
  Word dotPos;
  // For "A.TXT" and "BAK", dotPos is 2: "A." is kept, giving "A.BAK".
  if (HasExtension(name, dotPos)) return Cut(name.substr(0, dotPos) + ext);
  return Cut(name + "." + ext);
}

namespace {

// Position of the extension's dot, or npos when the path has none.
std::size_t ExtensionDot(const std::string& path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return dot;
  return path.substr(dot + 1, 64).find_first_of("\\/") == std::string::npos ? dot : std::string::npos;
}

}  // namespace

std::string PathDefaultExtension(const std::string& path, const std::string& ext) {
  return ExtensionDot(path) != std::string::npos ? path : path + "." + ext;
}

std::string PathForceExtension(const std::string& path, const std::string& ext) {
  std::size_t dot = ExtensionDot(path);
  return dot != std::string::npos ? path.substr(0, dot + 1) + ext : path + "." + ext;
}

std::string UpcasePath(const std::string& path) {
  std::string r = path;
  for (char& c : r) c = char(Upcase(Byte(c)));
  return r;
}

}  // namespace tdms
