#pragma once
// Expected byte layouts written out by hand in tests: a builder of little-endian fields, and
// layouts made of pieces that exist only in some versions of the format.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string_view>
#include <vector>

namespace kinovaly::test {

using Real48Bytes = std::array<std::uint8_t, 6>;

// 6-byte reals of the values the tests use, spelled out.
inline constexpr Real48Bytes R0 = {0, 0, 0, 0, 0, 0};
inline constexpr Real48Bytes RHalf = {128, 0, 0, 0, 0, 0};
inline constexpr Real48Bytes R1 = {129, 0, 0, 0, 0, 0};
inline constexpr Real48Bytes R1Half = {129, 0, 0, 0, 0, 0x40};
inline constexpr Real48Bytes R2 = {130, 0, 0, 0, 0, 0};
inline constexpr Real48Bytes R3 = {130, 0, 0, 0, 0, 0x40};
inline constexpr Real48Bytes R40 = {134, 0, 0, 0, 0, 0x20};
inline constexpr Real48Bytes R100 = {135, 0, 0, 0, 0, 0x48};
inline constexpr Real48Bytes RMinus1 = {129, 0, 0, 0, 0, 0x80};

class Bytes {
public:
  Bytes& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
  Bytes& U32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return *this;
  }
  Bytes& U8(std::uint8_t value) {
    data.push_back(value);
    return *this;
  }
  Bytes& Str(std::string_view text) {
    data.push_back(static_cast<std::uint8_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    return *this;
  }
  Bytes& List(std::initializer_list<std::string_view> texts) {
    I32(static_cast<std::int32_t>(texts.size()));
    for (const std::string_view text : texts) {
      Str(text);
    }
    return *this;
  }
  Bytes& Real(const Real48Bytes& real) { return Raw(real); }
  template <typename Range> Bytes& Raw(const Range& bytes) {
    data.insert(data.end(), std::begin(bytes), std::end(bytes));
    return *this;
  }
  Bytes& Raw(std::initializer_list<std::uint8_t> bytes) { return Raw<decltype(bytes)>(bytes); }

  std::vector<std::uint8_t> data;
};

// A piece of a record that versions `from` to `to` store.
struct Piece {
  int from;
  int to;
  Bytes bytes;
};

inline std::vector<std::uint8_t> Layout(const std::vector<Piece>& pieces, int version) {
  std::vector<std::uint8_t> out;
  for (const Piece& piece : pieces) {
    if (version >= piece.from && version <= piece.to) {
      out.insert(out.end(), piece.bytes.data.begin(), piece.bytes.data.end());
    }
  }
  return out;
}

// Equal bytes, or a failure that says where they first differ and shows the bytes there.
inline ::testing::AssertionResult SameBytes(const std::vector<std::uint8_t>& actual,
                                            const std::vector<std::uint8_t>& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    ++at;
  }
  if (at == actual.size() && at == expected.size()) {
    return ::testing::AssertionSuccess();
  }
  auto show = [at](const std::vector<std::uint8_t>& bytes) {
    std::ostringstream text;
    for (std::size_t i = at; i < bytes.size() && i < at + 12; ++i) {
      text << ' ' << std::hex << static_cast<int>(bytes[i]);
    }
    return text.str();
  };
  return ::testing::AssertionFailure()
         << "sizes " << actual.size() << " (actual) and " << expected.size()
         << " (expected); first difference at offset " << at << ": actual" << show(actual)
         << ", expected" << show(expected);
}

} // namespace kinovaly::test
