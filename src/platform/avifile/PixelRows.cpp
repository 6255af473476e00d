#include "PixelRows.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace kinovaly::avi_detail {

namespace {

// The converters write each pixel as a 4-byte word whose last byte the next pixel overwrites,
// which is several times faster than three byte stores; the last pixel of a row is written
// byte by byte so that nothing lands past the row.

void PutBgr(std::uint8_t* target, std::uint32_t bgr) { std::memcpy(target, &bgr, 4); }
void PutLastBgr(std::uint8_t* target, std::uint32_t bgr) { std::memcpy(target, &bgr, 3); }

// A channel of n bits widened to 8, its top bits repeated below so that full scale stays full.
template <int Bits> std::uint32_t Widen(std::uint32_t value) {
  return value << (8 - Bits) | value >> (2 * Bits - 8);
}

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

template <typename Pixel, int SourceBytes>
void ConvertRow(const std::uint8_t* source, std::uint8_t* target, int width) {
  const Pixel pixel;
  for (int x = 0; x + 1 < width; ++x, source += SourceBytes, target += 3) {
    PutBgr(target, pixel(source));
  }
  if (width > 0) {
    PutLastBgr(target, pixel(source));
  }
}

struct Rgb24Pixel {
  std::uint32_t operator()(const std::uint8_t* p) const { return p[2] | p[1] << 8 | p[0] << 16; }
};

struct Bgr32Pixel {
  std::uint32_t operator()(const std::uint8_t* p) const { return p[0] | p[1] << 8 | p[2] << 16; }
};

// All 32768 colours, looked up: the table (128 KiB) stays in the cache while rows convert.
const std::uint32_t* Rgb555Table() {
  static const std::vector<std::uint32_t> table = [] {
    std::vector<std::uint32_t> bgr(1 << 15);
    for (std::uint32_t c = 0; c < bgr.size(); ++c) {
      bgr[c] = Widen<5>(c & 0x1F) | Widen<5>(c >> 5 & 0x1F) << 8 | Widen<5>(c >> 10 & 0x1F) << 16;
    }
    return bgr;
  }();
  return table.data();
}

struct Rgb555Pixel {
  const std::uint32_t* table = Rgb555Table();
  std::uint32_t operator()(const std::uint8_t* p) const { return table[Le16(p) & 0x7FFF]; }
};

void CopyBgr24(const std::uint8_t* source, std::uint8_t* target, int width) {
  std::memcpy(target, source, 3 * static_cast<std::size_t>(width));
}

} // namespace

RowToBgr24 RowConverterFor(int pixelFormat) {
  switch (pixelFormat) {
  case AV_PIX_FMT_BGR24: return CopyBgr24;
  case AV_PIX_FMT_RGB24: return ConvertRow<Rgb24Pixel, 3>;
  case AV_PIX_FMT_BGR0:
  case AV_PIX_FMT_BGRA: return ConvertRow<Bgr32Pixel, 4>;
  case AV_PIX_FMT_RGB555LE: return ConvertRow<Rgb555Pixel, 2>;
  default: return nullptr;
  }
}

} // namespace kinovaly::avi_detail
