/*
 * Converts between the 6-byte real and double bit by bit. Reading rebuilds the value with ldexp
 * from the exponent byte and the 39-bit fraction. Writing takes apart the double's exponent and
 * its top 39 fraction bits, then rounds on the 13 bits it drops. ReadReal48 and WriteReal48 wrap
 * these for streams, and the writer raises EWriteError where DoubleToReal48 gives nothing.
 */
#include "Real48.h"

#include "platform/core/Errors.h"

#include <bit>
#include <cmath>
#include <string>

namespace kinovaly {

namespace {

constexpr int Bias = 129;
constexpr int FractionBits = 39;
constexpr int DoubleFractionBits = 52;
constexpr int DroppedBits = DoubleFractionBits - FractionBits;
constexpr std::uint64_t FractionMask = (std::uint64_t{1} << FractionBits) - 1;

Real48 Pack(int exponent, std::uint64_t fraction, bool negative) {
  Real48 bytes{};
  bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) {
    bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  }
  if (negative) {
    bytes[5] |= 0x80;
  }
  return bytes;
}

} // namespace

double Real48ToDouble(const Real48& bytes) {
  if (bytes[0] == 0) {
    return 0.0;
  }
  std::uint64_t fraction = 0;
  for (int i = 4; i >= 0; --i) {
    fraction = (fraction << 8) | bytes[1 + i];
  }
  // The mask drops bit 7 of byte 5, the sign, from the 40 bits gathered.
  fraction &= FractionMask;
  const double magnitude =
      std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -FractionBits), bytes[0] - Bias);
  return (bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

std::optional<Real48> DoubleToReal48(double value) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  // 2^-128, which is exponent byte 1 with fraction 0.
  const double smallest = std::ldexp(1.0, 1 - Bias);
  if (magnitude < smallest) {
    // Below the smallest exponent there is only 0 and the smallest value itself.
    if (magnitude <= smallest / 2) {
      return Real48{};
    }
    return Pack(1, 0, negative);
  }

  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  // For example, 1.0 has the biased double exponent 1023, which gives 129 and reads back as 2^0.
  int exponent = static_cast<int>(bits >> DoubleFractionBits) - 1023 + Bias;
  const std::uint64_t doubleFraction = bits & ((std::uint64_t{1} << DoubleFractionBits) - 1);
  std::uint64_t fraction = doubleFraction >> DroppedBits;
  const std::uint64_t rest = doubleFraction & ((std::uint64_t{1} << DroppedBits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (DroppedBits - 1);
  // Ties go to the even fraction: with rest equal to half (0x1000), only an odd fraction is
  // rounded up.
  if (rest > half || (rest == half && (fraction & 1) != 0)) {
    ++fraction;
    // All 39 bits set plus one carries into the exponent, so the significand becomes 1 again at
    // twice the scale.
    if (fraction > FractionMask) {
      fraction = 0;
      ++exponent;
    }
  }
  // For example, 2^127 gives exponent 256, which does not fit the byte.
  if (exponent > 255) {
    return std::nullopt;
  }
  return Pack(exponent, fraction, negative);
}

bool ReadReal48(Stream& stream, double& value) {
  Real48 bytes{};
  if (stream.Read(bytes.data(), bytes.size()) != bytes.size()) {
    return false;
  }
  value = Real48ToDouble(bytes);
  return true;
}

void WriteReal48(Stream& stream, double value) {
  const std::optional<Real48> bytes = DoubleToReal48(value);
  if (!bytes) {
    throw EWriteError(std::to_string(value) + " does not fit in a 6-byte real");
  }
  stream.WriteBuffer(bytes->data(), bytes->size());
}

} // namespace kinovaly
