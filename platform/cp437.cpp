#include "platform/cp437.h"

#include <array>

#include "util/strings.h"

namespace tdms {

namespace {

// Glyphs of the 256 codes as a PC's character generator draws them.
constexpr char16_t kGlyph[256] = {
    // 00-1F: the pictures the ROM font has for control codes.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20-7F: ASCII, then the house at 7F.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 80-AF: accented letters, currency, punctuation.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // B0-DF: shades, box drawing, blocks.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0-FF: Greek and mathematics, then the no-break space.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII stand-ins, 16 codes a row. Line drawing: corners and joints '+',
// horizontals '-', verticals '|'; shades and blocks '.', ':', '#'.
constexpr const char* kAsciiRows[16] = {
    " oo*****#o#MF!!*", "><|!PS-|^v><L-^v", " !\"#$%&'()*+,-./",
    "0123456789:;<=>?", "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno", "pqrstuvwxyz{|}~^", "CueaaaaceeeiiiAA",
    "EaAooouuyOUcLYPf", "aiounNao?--%%!<>", ".:#|++++++|+++++",
    "++++-++++++++-++", "+++++++++++#####", "aBGpSsutFOOd8fen",
    "=+><||/~o..vn2# ",
};

constexpr bool RowsAreSixteenWide() {
  for (const char* row : kAsciiRows) {
    int n = 0;
    while (row[n]) ++n;
    if (n != 16) return false;
  }
  return true;
}
static_assert(RowsAreSixteenWide());

// Glyphs are below U+10000, so three bytes at most.
constexpr Cp437Utf8Table BuildUtf8Table() {
  Cp437Utf8Table t{};
  for (int c = 0; c < 256; ++c) {
    char32_t u = kGlyph[c];
    char* b = t.bytes[c];
    if (u < 0x80) {
      b[0] = char(u);
      t.length[c] = 1;
    } else if (u < 0x800) {
      b[0] = char(0xC0 | (u >> 6));
      b[1] = char(0x80 | (u & 0x3F));
      t.length[c] = 2;
    } else {
      b[0] = char(0xE0 | (u >> 12));
      b[1] = char(0x80 | ((u >> 6) & 0x3F));
      b[2] = char(0x80 | (u & 0x3F));
      t.length[c] = 3;
    }
  }
  return t;
}

}  // namespace

// Made while compiling, so it is ready before any code runs.
constinit const Cp437Utf8Table kCp437Utf8 = BuildUtf8Table();

char32_t Cp437ToUnicode(Byte c) { return kGlyph[c]; }

int UnicodeToCp437(char32_t u) {
  if (u < 0x80) return int(u);
  // Look-alikes that keyboards and fonts use for the same glyphs.
  switch (u) {
    case 0x03B2: return 0xE1;  // Greek beta for sharp s
    case 0x2211: return 0xE4;  // n-ary sum for capital sigma
    case 0x03BC: return 0xE6;  // Greek mu for micro sign
    case 0x2126: return 0xEA;  // ohm sign for omega
    case 0x00F0: return 0xEB;  // eth for delta
    case 0x2205: return 0xED;  // empty set for phi
    case 0x03D5: return 0xED;
    case 0x2208: return 0xEE;  // element of for epsilon
    case 0x20AC: return -1;    // the euro has no code
    default: break;
  }
  static const std::array<std::int16_t, 0x2600 - 0x80> reverse = [] {
    std::array<std::int16_t, 0x2600 - 0x80> r{};
    r.fill(-1);
    for (int c = 0x80; c < 256; ++c) r[kGlyph[c] - 0x80] = std::int16_t(c);
    for (int c = 1; c < 0x20; ++c)
      if (kGlyph[c] < 0x2600) r[kGlyph[c] - 0x80] = std::int16_t(c);
    r[0x2302 - 0x80] = 0x7F;
    return r;
  }();
  if (u < 0x2600) return reverse[u - 0x80];
  for (int c = 1; c < 0x20; ++c)
    if (kGlyph[c] == u) return c;
  return -1;
}

char Cp437ToAscii(Byte c) { return kAsciiRows[c >> 4][c & 15]; }

void AppendUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out.push_back(char(u));
  } else if (u < 0x800) {
    out.push_back(char(0xC0 | (u >> 6)));
    out.push_back(char(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(char(0xE0 | (u >> 12)));
    out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(char(0x80 | (u & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (u >> 18)));
    out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(char(0x80 | (u & 0x3F)));
  }
}

void AppendCp437Utf8(Byte c, std::string& out) {
  out.append(kCp437Utf8.bytes[c], kCp437Utf8.length[c]);
}


std::string Cp437ToUtf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) AppendCp437Utf8(Byte(c), out);
  return out;
}

std::string Cp437ForMessage(const std::string& cp437) {
  std::string spelt;
  for (char c : cp437) {
    if (Byte(c) >= 0x80)
      AppendCp437Utf8(Byte(c), spelt);
    else
      spelt += c;
  }
  return EscapeForMessage(spelt);
}

bool Utf8ToCp437(const std::string& in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size();) {
    Byte b = Byte(in[i]);
    if (b < 0x80) {
      out += char(b);
      ++i;
      continue;
    }
    int n = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || i + std::size_t(n) >= in.size()) return false;
    char32_t u = b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      Byte c = Byte(in[i + std::size_t(k)]);
      if ((c & 0xC0) != 0x80) return false;
      u = (u << 6) | (c & 0x3F);
    }
    int code = UnicodeToCp437(u);
    if (code < 0) return false;
    out += char(code);
    i += std::size_t(n) + 1;
  }
  return true;
}

}  // namespace tdms
