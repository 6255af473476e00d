#pragma once
// Bitmap file images and packed device-independent bitmaps, read and written.
//
// Reading accepts the core (12-byte), information (40, 52, 56 bytes), V4 (108) and V5 (124)
// headers; 1, 4 and 8 bits with a colour table (a count of 0 means a full table), 16 bits
// (5-5-5 or bit fields), 24 bits, 32 bits (plain or bit fields); RLE8 and RLE4; rows stored
// bottom-up or top-down (not for RLE). Indexed images keep their depth and colour table;
// 16-bit images become 24-bit (each field scaled to 0..255, rounded); 32-bit images stay
// 32-bit with the fourth byte cleared. A colour table given with more than 8 bits per pixel is
// kept as the bitmap's palette.
//
// Every count, size and offset is checked against the bytes present before anything is
// allocated; what cannot be read raises EInvalidGraphic saying why: an unknown header size,
// depth or compression, a width or height of 0 or a negative width, planes other than 1, a
// colour table or pixel data larger than the bytes left, a file size beyond the bytes
// present, bit fields that are empty or overlap, a pixel index beyond a short colour table,
// and RLE data that runs past the top of the picture, jumps out of it or ends without its end
// mark. RLE runs that go on past the end of a row (into its padding, as some encoders write
// them) are cut at the row's end.
//
// Writing makes the 40-byte header, bottom-up rows, the bitmap's own depth (the device format
// as 32 bits) and its palette as the colour table.

#include "Bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kinovaly {

class Stream;

// A decoded picture in the layout of Bitmap (rows top-down, padded to 4 bytes).
struct DibImage {
  int width = 0;
  int height = 0;
  TPixelFormat format = pf24bit;
  PixelBuffer pixels;
  Palette palette;
};

// A bitmap file image (14-byte file header first) at the stream's position. The stream ends
// up after the pixel data.
DibImage ReadBmpFile(Stream& stream);
// A packed device-independent bitmap: information header, colour table (or bit fields),
// pixels right after them.
DibImage ReadPackedDib(std::span<const std::uint8_t> bytes);

void WriteBmpFile(const Bitmap& bitmap, Stream& stream);
std::vector<std::uint8_t> WritePackedDib(const Bitmap& bitmap);

} // namespace kinovaly
