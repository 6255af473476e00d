#pragma once
// The fixed constants of the LZH chunk coding and its position code, shared by the decoder
// and the authoring side's encoder. Every value here is part of the file format.
//
// A chunk is an int32 decoded size followed by a bit stream (most significant bit first) of
// symbols from one adaptive Huffman tree: symbols 0 to 255 are literal bytes, 256 to 313 are
// match lengths 3 to 60. A match symbol is followed by its position code: the distance back
// minus one (0 to 4095), whose upper 6 bits are coded with a fixed prefix code of 3 to 8 bits
// and whose lower 6 bits follow as they are.

#include <array>
#include <cstdint>

namespace kinovaly::lzh {

inline constexpr unsigned RingSize = 4096;
inline constexpr unsigned MaxMatch = 60;
inline constexpr unsigned MinMatch = 3;
inline constexpr unsigned SymbolCount = 256 + MaxMatch - MinMatch + 1; // 314
inline constexpr unsigned NodeCount = 2 * SymbolCount - 1;             // 627
inline constexpr unsigned Root = NodeCount - 1;                        // 626
inline constexpr unsigned MaxWeight = 0x8000;
// The ring starts with this many spaces and is written from there on, so the first matches
// of a stream may copy spaces.
inline constexpr unsigned InitialSpaces = RingSize - MaxMatch; // 4036
// Bits of the longest position code: an 8-bit first byte and up to 6 further bits.
inline constexpr unsigned MaxPositionCodeBits = 14;

// What the first byte of a position code says: the upper 6 bits of the position and how
// many bits follow the byte.
struct PositionPrefix {
  std::uint8_t Upper;
  std::uint8_t ExtraBits;
};

// Indexed by the first byte of a position code. The fewer extra bits a group has, the more
// consecutive first bytes share one upper value, so near positions get the short codes.
inline constexpr std::array<PositionPrefix, 256> PositionPrefixes = [] {
  // First byte where each group starts, its extra bits, and the first upper value.
  struct Group {
    unsigned FirstByte, ExtraBits, FirstUpper, BytesPerUpper;
  };
  constexpr Group groups[] = {{0x00, 1, 0, 32}, {0x20, 2, 1, 16}, {0x50, 3, 4, 8},
                              {0x90, 4, 12, 4}, {0xC0, 5, 24, 2}, {0xF0, 6, 48, 1}};
  std::array<PositionPrefix, 256> table{};
  for (unsigned g = 0; g < std::size(groups); ++g) {
    const unsigned end = g + 1 < std::size(groups) ? groups[g + 1].FirstByte : 256;
    for (unsigned b = groups[g].FirstByte; b < end; ++b) {
      table[b].Upper = static_cast<std::uint8_t>(
          groups[g].FirstUpper + (b - groups[g].FirstByte) / groups[g].BytesPerUpper);
      table[b].ExtraBits = static_cast<std::uint8_t>(groups[g].ExtraBits);
    }
  }
  return table;
}();

// The prefix code of each upper value as the encoder writes it: the leading Length bits of
// the first byte (those that select the upper value), right-aligned in Bits.
struct PositionCode {
  std::uint8_t Bits;
  std::uint8_t Length;
};

inline constexpr std::array<PositionCode, 64> PositionCodes = [] {
  std::array<PositionCode, 64> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const PositionPrefix prefix = PositionPrefixes[b];
    // The first byte and the extra bits form an (8 + extra)-bit value whose low 6 bits are
    // the lower part of the position; the rest is the prefix code.
    const unsigned length = 2 + prefix.ExtraBits;
    table[prefix.Upper] = {static_cast<std::uint8_t>(b >> (8 - length)),
                           static_cast<std::uint8_t>(length)};
  }
  return table;
}();

} // namespace kinovaly::lzh
