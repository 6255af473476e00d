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
// number of bytes written. A decoded size of 0 or less writes nothing. A last match that runs
// past the decoded size is copied whole, so the result can exceed the decoded size by up to
// 59 bytes.
//
// The code must lie within the chunk: the encoder writes out every bit it codes, the last
// byte filled up with 0 bits, so a chunk whose decoding needs bits past its end is damaged
// and raises ElzhException, as does one that declares more bytes than its code can give
// (LzhMostDecodedBytes), which is refused before anything is decoded.
//
// Nothing is ever written past `output`: a decoded size larger than it, or a last match that
// would run past its end, raises ElzhException. The bytes of `output` behind the returned
// count may have been changed.
//
// Each call has its own state, so calls may run at the same time on different threads.
std::size_t LzhDecode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

// LzhDecode for a caller that keeps the declared bytes apart from those a last match adds
// past them: `declared` holds exactly the decoded size the chunk declares (nothing when that
// is 0 or less; std::invalid_argument otherwise), and `overrun` takes the bytes past it,
// bounding them as the end of `output` does for LzhDecode. Returns the number of bytes
// written to `overrun`.
std::size_t LzhDecodeSplit(std::span<const std::uint8_t> input, std::span<std::uint8_t> declared,
                           std::span<std::uint8_t> overrun);

// The decoded size a chunk declares: its first 4 bytes, little-endian, missing bytes as 0.
std::int32_t LzhDecodedSize(std::span<const std::uint8_t> input);

// The most bytes a chunk of `storedLength` bytes (its size field included) can decode to
// without reading past its end: every bit of code gives at most 6 bytes, since a literal
// byte costs at least 1 bit and a match of at most 60 bytes at least 10 (a code of 1 bit
// and a position code of 9).
std::int64_t LzhMostDecodedBytes(std::size_t storedLength);

// Raises the ElzhException of LzhDecode when a chunk of `storedLength` bytes that declares
// `decodedSize` bytes cannot be decoded into `capacity` bytes: it declares more than that,
// or more than its code can give. What a container reader checks before it allocates.
void CheckLzhDecodedSize(std::int32_t decodedSize, std::size_t storedLength, std::size_t capacity);

} // namespace kinovaly
