#pragma once
// One libjpeg decompression of a JPEG file in memory into the rows of a picture, as the BMP
// output of libjpeg lays them out: colour as 24 bits per pixel in blue-green-red order,
// grayscale as 8 bits per pixel, each row padded to a multiple of 4 bytes. Rows are written
// top row first, the order of a bitmap's own storage.
//
// libjpeg reports errors by a long jump, which must not cross C++ frames that own
// resources. So everything that touches libjpeg runs inside DecodeJpeg, whose state is plain
// data; the caller turns the result into an exception.
//
// A picture that makes libjpeg warn is not shown, so decoding stops at the first warning: a
// few bytes that promise a huge picture then cost no more than their header.

#include <cstddef>
#include <cstdint>

namespace kinovaly::detail {

inline constexpr int JpegMessageLength = 200;

struct JpegDecodeJob {
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  // Called once the picture's size is known; returns storage for `height` rows of
  // JpegRowBytes(width, gray) bytes each, or nullptr to refuse the picture (the callback
  // remembers why). It must not throw.
  std::uint8_t* (*BeginPicture)(void* context, int width, int height, bool gray) noexcept = nullptr;
  void* Context = nullptr;

  // Results.
  char Warning[JpegMessageLength] = {}; // the warning that stopped decoding
  char Message[JpegMessageLength] = {}; // the error that stopped decoding
};

enum class JpegDecodeResult {
  Decoded, // every row is filled, without a warning
  Warned,  // libjpeg warned: see Warning
  Failed,  // libjpeg's error, an unsupported colour space or too many scans: see Message
  Refused, // BeginPicture refused the picture
};

JpegDecodeResult DecodeJpeg(JpegDecodeJob& job) noexcept;

// Bytes per row of the output: the pixels' bytes rounded up to a multiple of 4.
constexpr std::int64_t JpegRowBytes(int width, bool gray) {
  return (std::int64_t{width} * (gray ? 1 : 3) + 3) / 4 * 4;
}

} // namespace kinovaly::detail
