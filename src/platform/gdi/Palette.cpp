/*
 * Finds the nearest palette entry by a linear scan of squared red, green and blue distances, and
 * builds the default colour tables for indexed bitmaps. The 8-bit table extends the 16 classic
 * colours with a colour cube and a grey ramp.
 */
#include "Palette.h"

#include <limits>

namespace kinovaly {

int NearestPaletteIndex(const Palette& palette, TColor color) {
  const int r = GetRValue(color);
  const int g = GetGValue(color);
  const int b = GetBValue(color);
  // An empty palette skips the loop and returns index 0.
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = GetRValue(palette[i]) - r;
    const int dg = GetGValue(palette[i]) - g;
    const int db = GetBValue(palette[i]) - b;
    const int distance = dr * dr + dg * dg + db * db;
    // The strict less-than keeps the first of equally close entries; an exact match ends the scan
    // because no entry can beat distance 0.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
      if (distance == 0) {
        break;
      }
    }
  }
  return best;
}

namespace {

Palette ClassicSixteen() {
  return {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
          RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
          RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
          RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
}

} // namespace

Palette DefaultPalette(int bitsPerPixel) {
  // Any depth other than 1 and 4 gets the full 8-bit table.
  if (bitsPerPixel == 1) {
    return {clBlack, clWhite};
  }
  Palette palette = ClassicSixteen();
  if (bitsPerPixel == 4) {
    return palette;
  }
  // Cube levels step by 51, so each axis takes 0, 51, ..., 255: 216 colours after the first 16.
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        palette.push_back(RGB(static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                              static_cast<std::uint8_t>(b * 51)));
      }
    }
  }
  // Greys are i * 255 / 25 in integer division for i from 1 to 24, so 10, 20, ..., 244. The ends
  // are left out because the cube already has black and white, and the table ends with 16 + 216 +
  // 24 = 256 entries.
  for (int i = 1; i <= 24; ++i) {
    const auto level = static_cast<std::uint8_t>(i * 255 / 25);
    palette.push_back(RGB(level, level, level));
  }
  return palette;
}

} // namespace kinovaly
