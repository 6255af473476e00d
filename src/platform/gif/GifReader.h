#pragma once
// Reading a GIF file record by record with giflib, guarding everything giflib leaves to its
// caller: image sizes are checked against the bytes left and the layer's limits before any
// pixel is allocated, pixel values the colour map does not cover show black, and a file
// whose only fault is a missing trailer counts as complete.

#include "platform/gdi/Palette.h"
#include "platform/gdi/PictureMemory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kinovaly {

class Stream;

namespace detail {

struct GifImageRecord {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  // From the image's graphic control extension; the defaults where it has none.
  int Disposal = 0;
  int Delay = 0;             // hundredths of a second
  int TransparentIndex = -1; // -1: no transparent palette entry
  Palette Colors;            // 256 entries: the local or global colour map, then black
  PixelBuffer Pixels;        // 8-bit pixel values, top row first, rows padded to 4
};

struct GifFileRecord {
  std::string Version; // "87a" or "89a"
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  std::vector<GifImageRecord> Images; // at least one
};

// Reads a GIF file from the stream's position; raises EGifError saying what was wrong.
GifFileRecord ReadGifFile(Stream& stream);

} // namespace detail
} // namespace kinovaly
