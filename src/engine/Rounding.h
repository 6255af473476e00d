#pragma once
// Rounding as the engine does it: to the nearest integer, halves to the even neighbour
// (2.5 gives 2, 3.5 gives 4).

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

} // namespace kinovaly
