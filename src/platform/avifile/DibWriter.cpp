/*
 * Turns one decoded AVFrame into a packed bitmap kept in bitmap_, which is resized and overwritten
 * on each call, so a returned span lasts only until the next Write. Write checks the size, then
 * takes the palettised path for PAL8 and the true-colour path for any other format. Both paths
 * first call WriteHeader, which sizes the buffer and fills the 40-byte header, and then write the
 * colour table and the rows bottom-up. The true-colour path uses a row converter when
 * RowConverterFor gives one and otherwise a swscale context kept across calls.
 */
#include "DibWriter.h"

#include "AVIFile.h"
#include "PixelRows.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kinovaly::avi_detail {

namespace {

constexpr int PaletteColours = 256;

void PutLe32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

// Rounds the bits of a row up to whole 32-bit words: width 5 at 24 bits is 120 bits, (120 + 31) /
// 32 = 4 words, 16 bytes.
std::size_t RowBytes(int width, int bitCount) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

} // namespace

std::span<const std::uint8_t> DibWriter::Write(const AVFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0) {
    throw EAVIError("the decoder delivered a picture without size");
  }
  // A PAL8 picture carries its 256-entry palette in data[1], which the colour table is built from.
  if (frame.format == AV_PIX_FMT_PAL8) {
    if (frame.data[1] == nullptr) {
      throw EAVIError("the decoder delivered a palettised picture without palette");
    }
    WritePaletted(frame);
  } else {
    WriteTrueColour(frame);
  }
  return bitmap_;
}

void DibWriter::WriteHeader(int width, int height, int bitCount, int colours,
                            std::size_t imageSize) {
  // The pixels follow the header and the colour table: 40 + 4 * 256 = 1064 bytes in for palettised
  // pictures, 40 for true colour.
  const std::size_t pixelOffset = BitmapInfoHeaderSize + 4 * static_cast<std::size_t>(colours);
  bitmap_.resize(pixelOffset + imageSize);
  std::uint8_t* h = bitmap_.data();
  // Clearing the header leaves the resolution fields at offsets 24 and 28, the important-colour
  // count at 36 and the high bytes of the planes and bit-count words at 0.
  std::memset(h, 0, BitmapInfoHeaderSize);
  PutLe32(h + 0, BitmapInfoHeaderSize);
  PutLe32(h + 4, static_cast<std::uint32_t>(width));
  PutLe32(h + 8, static_cast<std::uint32_t>(height)); // positive: bottom-up rows
  h[12] = 1;                                          // planes
  h[14] = static_cast<std::uint8_t>(bitCount);
  PutLe32(h + 16, 0); // uncompressed
  PutLe32(h + 20, static_cast<std::uint32_t>(imageSize));
  PutLe32(h + 32, static_cast<std::uint32_t>(colours));
}

void DibWriter::WritePaletted(const AVFrame& frame) {
  const std::size_t rowBytes = RowBytes(frame.width, 8);
  // The header always records 256 colours, however many the picture uses.
  WriteHeader(frame.width, frame.height, 8, PaletteColours, rowBytes * frame.height);
  // FFmpeg's palette is 256 native-endian 0xAARRGGBB words; a colour table entry is blue,
  // green, red and a reserved 0.
  std::uint8_t* table = bitmap_.data() + BitmapInfoHeaderSize;
  for (int i = 0; i < PaletteColours; ++i) {
    std::uint32_t argb = 0;
    // memcpy reads the native-endian word, so the shifts pick the channels by value: 0xFF102030
    // gives blue 0x30, green 0x20, red 0x10.
    std::memcpy(&argb, frame.data[1] + 4 * i, 4);
    table[4 * i + 0] = static_cast<std::uint8_t>(argb);
    table[4 * i + 1] = static_cast<std::uint8_t>(argb >> 8);
    table[4 * i + 2] = static_cast<std::uint8_t>(argb >> 16);
    table[4 * i + 3] = 0;
  }
  std::uint8_t* pixels = table + 4 * PaletteColours;
  for (int y = 0; y < frame.height; ++y) {
    // Source row y goes to bitmap row height - 1 - y; with height 3, row 0 lands in the last row.
    std::uint8_t* row = pixels + (frame.height - 1 - y) * rowBytes;
    std::memcpy(row, frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0],
                static_cast<std::size_t>(frame.width));
    // Only width bytes are copied because linesize may include the decoder's alignment padding;
    // the bitmap's own padding is zeroed.
    std::memset(row + frame.width, 0, rowBytes - frame.width);
  }
}

void DibWriter::WriteTrueColour(const AVFrame& frame) {
  const std::size_t rowBytes = RowBytes(frame.width, 24);
  WriteHeader(frame.width, frame.height, 24, 0, rowBytes * frame.height);
  std::uint8_t* pixels = bitmap_.data() + BitmapInfoHeaderSize;
  const std::size_t pictureRowBytes = 3 * static_cast<std::size_t>(frame.width);
  // The padding bytes of each row are zero, as in a bitmap file.
  for (int y = 0; y < frame.height; ++y) {
    // The padding is cleared first because the converters and the scaler write only 3 * width
    // bytes of each row.
    std::memset(pixels + y * rowBytes + pictureRowBytes, 0, rowBytes - pictureRowBytes);
  }
  std::uint8_t* lastRow = pixels + (frame.height - 1) * rowBytes;
  // With a converter, each source row y is written to the bitmap row y rows above the last, and
  // the scaler is never built.
  if (const RowToBgr24 convert = RowConverterFor(frame.format); convert != nullptr) {
    for (int y = 0; y < frame.height; ++y) {
      convert(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0],
              lastRow - y * rowBytes, frame.width);
    }
    return;
  }
  // The scaler writes the rows from the last one upwards through a negative stride, which turns
  // the decoder's top-down picture into bottom-up rows in one pass.
  scaler_.reset(sws_getCachedContext(
      scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
      frame.width, frame.height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  // sws_getCachedContext keeps the old context when sizes and formats match, so only a first
  // picture or a changed format builds a new one; null means swscale cannot convert this format.
  if (!scaler_) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
    throw EAVIError(std::string("cannot convert pictures of pixel format ") +
                    (name != nullptr ? name : "unknown"));
  }
  std::uint8_t* destination[4] = {lastRow, nullptr, nullptr, nullptr};
  // BGR24 is packed into one plane, so only the first pointer and stride are used.
  const int destinationStride[4] = {-static_cast<int>(rowBytes), 0, 0, 0};
  if (sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, destination,
                destinationStride) < 0) {
    throw EAVIError("cannot convert a picture to 24 bits per pixel");
  }
}

} // namespace kinovaly::avi_detail
