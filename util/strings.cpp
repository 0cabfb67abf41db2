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

}  // namespace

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
  char buf[12];
  int i = sizeof buf;
  do {
    buf[--i] = char('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (n < 0) buf[--i] = '-';
  return std::string(buf + i, buf + sizeof buf);
}

std::string PadRightWith(const std::string& s, Byte ch, Byte width) {
  std::string r = Cut(s);
  if (r.size() < width) r.append(width - r.size(), char(ch));
  return r;
}

std::string PadRight(const std::string& s, Byte width) {
  return PadRightWith(s, ' ', width);
}

Byte* StringToHeap(const std::string& s) {
  std::size_t len = s.size() > kMaxStringLength ? kMaxStringLength : s.size();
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
  FreeMemCheck(p, Word(p[0] + 1));
}

bool HasExtension(const std::string& name, Word& dotPos) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    dotPos = 0;
    return false;
  }
  dotPos = Word(dot + 1);
  std::string after = name.substr(dot + 1, 64);
  return after.find_first_of("\\/") == std::string::npos;
}

std::string DefaultExtension(const std::string& name, const std::string& ext) {
  Word dotPos;
  if (HasExtension(name, dotPos)) return Cut(name);
  return Cut(name + "." + ext);
}

std::string ForceExtension(const std::string& name, const std::string& ext) {
  Word dotPos;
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
