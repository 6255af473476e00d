/*
 * Rounds to the nearest even integer in two ways: one raises for loading and one saturates for
 * ticks. Also splits a distance along an angle's slope into its horizontal and vertical parts.
 */
#include "Rounding.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace kinovaly {

std::int64_t Round(double value) {
  // The default floating-point mode rounds halves to even.
  const double rounded = std::nearbyint(value);
  // The negated test also catches NaN, whose comparisons are all false; 2^63 itself lies outside
  // the int64 range.
  if (!(rounded >= -0x1p63 && rounded < 0x1p63)) {
    throw EInvalidOp("Invalid floating point operation: " + std::to_string(value) +
                     " has no integer");
  }
  return static_cast<std::int64_t>(rounded);
}

std::int32_t RoundToInt32(double value) { return static_cast<std::int32_t>(Round(value)); }

std::int64_t RoundSaturated(double value) {
  const double rounded = std::nearbyint(value);
  if (std::isnan(rounded)) {
    return 0;
  }
  // The test is on the rounded double, where 2^63 is the first value past the int64 maximum.
  if (rounded >= 0x1p63) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (rounded < -0x1p63) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(rounded);
}

std::int32_t RoundToPixel(double value) { return static_cast<std::int32_t>(RoundSaturated(value)); }

double Slope(double degrees) {
  const double radians = degrees * (std::numbers::pi / 180);
  const double cosine = std::cos(radians);
  return cosine == 0 ? 1 : std::sin(radians) / cosine;
}

TSlopeParts SplitAlongSlope(double distance, double t) {
  const double squared = distance * distance;
  // With t = 1 (45 degrees) and distance 10, both parts are sqrt(100 / 2), about 7.07.
  return {std::sqrt(squared / (t * t + 1)), t == 0 ? 0 : std::sqrt(squared / (1 / (t * t) + 1))};
}

} // namespace kinovaly
