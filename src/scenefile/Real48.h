#pragma once
// The 6-byte real of movement records: byte 0 is the exponent with a bias of 129 (0 means the
// value 0), bytes 1 to 5 hold a 39-bit fraction, least significant byte first, and bit 7 of
// byte 5 is the sign. The value is (-1)^sign * 2^(exponent - 129) * (1 + fraction / 2^39).
//
// Every 6-byte real is a double exactly (40 significant bits, exponents -128 to 126), so
// reading loses nothing; writing rounds a double to the nearest 6-byte real.

#include "platform/core/Stream.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kinovaly {

using Real48 = std::array<std::uint8_t, 6>;

// The largest magnitude a 6-byte real holds: (2 - 2^-39) * 2^126.
inline constexpr double MaxReal48 = 0x1.fffffffffep126;

double Real48ToDouble(const Real48& bytes);

// The nearest 6-byte real (halves to an even fraction; magnitudes below the smallest
// exponent round to 0 or to the smallest value, whichever is nearer). Nothing for NaN, the
// infinities and magnitudes that round beyond MaxReal48.
std::optional<Real48> DoubleToReal48(double value);

// A plain read, as the step reader's fields are read: when fewer than 6 bytes are left it
// consumes them, leaves `value` unchanged and returns false.
bool ReadReal48(Stream& stream, double& value);

// Raises EWriteError for a value DoubleToReal48 cannot encode.
void WriteReal48(Stream& stream, double value);

} // namespace kinovaly
