// Basic types shared by every layer: the PC's byte, word and long integer,
// and the 256-bit character set used for exit keys and similar sets.
#pragma once

#include <array>
#include <cstdint>

namespace tdms {

using Byte = std::uint8_t;
using Word = std::uint16_t;
using LongInt = std::int32_t;

// A set of characters: bit c mod 8 of byte c div 8 stands for character c.
// The byte layout is the one menu libraries store.
struct CharSet {
  std::array<Byte, 32> bits{};

  constexpr bool Has(Byte c) const { return (bits[c >> 3] >> (c & 7)) & 1; }
  constexpr void Add(Byte c) { bits[c >> 3] |= Byte(1u << (c & 7)); }
  constexpr void Remove(Byte c) { bits[c >> 3] &= Byte(~(1u << (c & 7))); }
  constexpr bool Empty() const {
    for (Byte b : bits)
      if (b) return false;
    return true;
  }
  friend constexpr bool operator==(const CharSet&, const CharSet&) = default;
};

// Six frame characters of a box, in this order: upper-left, lower-left,
// upper-right, lower-right corner, horizontal line, vertical line. All six
// 0xFF means the box has no frame.
using FrameArray = std::array<Byte, 6>;

}  // namespace tdms
