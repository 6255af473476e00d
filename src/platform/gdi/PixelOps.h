#pragma once
// One table of row primitives per pixel format, chosen once per bitmap and operation rather
// than per pixel. A "raw" value is what a pixel holds: a palette index for indexed formats,
// 0x00RRGGBB for 24 and 32 bits.

#include "Bitmap.h"

#include <cstdint>

namespace kinovaly::detail {

struct PixelOps {
  int bitsPerPixel;
  std::uint32_t (*Get)(const std::uint8_t* row, int x);
  void (*Set)(std::uint8_t* row, int x, std::uint32_t raw);
  void (*Fill)(std::uint8_t* row, int x, int count, std::uint32_t raw);
  // Unpacks `count` raw values from x into out, one per element.
  void (*Unpack)(const std::uint8_t* row, int x, int count, std::uint32_t* out);
  // Packs `count` raw values from in into the row at x.
  void (*Pack)(std::uint8_t* row, int x, int count, const std::uint32_t* in);
  // Copies raw pixels between two rows of this format.
  void (*Copy)(std::uint8_t* dstRow, int dx, const std::uint8_t* srcRow, int sx, int count);
};

const PixelOps& OpsFor(TPixelFormat format);

} // namespace kinovaly::detail
