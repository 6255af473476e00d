#pragma once
// Rounding as the engine does it: to the nearest integer, halves to the even neighbour
// (2.5 gives 2, 3.5 gives 4), and the 32-bit arithmetic of positions.
//
// Loading refuses a value it cannot round (the load fails); the position computation of a
// tick never raises, so there a value without an integer is held at the end of the range.

#include "platform/core/Errors.h"

#include <cstdint>

namespace kinovaly {

// A value that has no integer to round to: not a number, or beyond the 64-bit range.
class EInvalidOp : public Exception {
public:
  using Exception::Exception;
};

// Raises EInvalidOp for a value without a 64-bit integer.
std::int64_t Round(double value);

// Round, kept to its low 32 bits as a 32-bit field holds it.
std::int32_t RoundToInt32(double value);

// Round for run time: beyond the 64-bit range the value is held at its end, and not a number
// (after a division by a zero size) gives 0.
std::int64_t RoundSaturated(double value);
// RoundSaturated, kept to its low 32 bits as a 32-bit field holds it.
std::int32_t RoundToPixel(double value);

// Sums and differences as 32-bit fields wrap.
constexpr std::int32_t Plus32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t Minus32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The tangent of an angle in degrees, converted with π/180 and taken as sine over cosine;
// 1 when the cosine is exactly 0. At 90 and 270 degrees the cosine is a tiny number, not 0,
// so the tangent is huge and the slope vertical.
double Slope(double degrees);

// The horizontal and vertical parts of a distance along slope t: distance × |cos| and
// distance × |sin|, the vertical part 0 when t is exactly 0.
struct TSlopeParts {
  double X = 0, Y = 0;
};
TSlopeParts SplitAlongSlope(double distance, double t);

} // namespace kinovaly
