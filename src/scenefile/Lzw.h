#pragma once
// The LZH decoder of scene chunks (LZSS over a 4096-byte window with adaptive Huffman coding
// of literals and match lengths).

#include "platform/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kinovaly {

class ElzhException : public Exception {
public:
  using Exception::Exception;
};

// Decodes one chunk (int32 decoded size, then the code bits) into `output` and returns the
// number of bytes written. A decoded size of 0 or less writes nothing. The stream is not
// validated: missing input reads as 0 bits, and a last match that runs past the decoded size
// is copied whole, so the result can exceed the decoded size by up to 59 bytes.
//
// Nothing is ever written past `output`: a decoded size larger than it, or a last match that
// would run past its end, raises ElzhException. The bytes of `output` behind the returned
// count may have been changed.
//
// Each call has its own state, so calls may run at the same time on different threads.
std::size_t LzhDecode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

// The decoded size a chunk declares: its first 4 bytes, little-endian, missing bytes as 0.
std::int32_t LzhDecodedSize(std::span<const std::uint8_t> input);

} // namespace kinovaly
