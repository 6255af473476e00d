#include "Rounding.h"

#include <cmath>
#include <string>

namespace kinovaly {

std::int64_t Round(double value) {
  // The default floating-point mode rounds halves to even.
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -0x1p63 && rounded < 0x1p63)) {
    throw EInvalidOp("Invalid floating point operation: " + std::to_string(value) +
                     " has no integer");
  }
  return static_cast<std::int64_t>(rounded);
}

std::int32_t RoundToInt32(double value) { return static_cast<std::int32_t>(Round(value)); }

} // namespace kinovaly
