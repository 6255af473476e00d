#pragma once
// GIF files for the tests, written with giflib's encoder: images with their own palettes,
// positions, graphic control extensions and interlacing, exactly as described.

#include "platform/gdi/Color.h"
#include "platform/gdi/Palette.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kinovaly::test {

struct GifImageLayout {
  int Left = 0;
  int Top = 0;
  // One string per row, one hexadecimal digit per pixel: the pixel's palette index.
  std::vector<std::string> Rows;
  Palette LocalColors;  // a local colour map when not empty (2, 4, 8, ... entries)
  bool Control = false; // write a graphic control extension with the three values below
  int Disposal = 0;
  int Delay = 0;
  int TransparentIndex = -1;
  bool Interlaced = false;
};

struct GifLayout {
  std::vector<GifImageLayout> Images;
  int ScreenWidth = 0; // at least the largest image width
  int ScreenHeight = 0;
  bool Trailer = true;
  Palette GlobalColors = {clBlack,          clRed,           clLime,
                          clBlue,           clWhite,         RGB(255, 255, 0),
                          RGB(255, 0, 255), RGB(0, 255, 255)};
};

std::vector<std::uint8_t> WriteGif(const GifLayout& layout);

// The colours of GifLayout's default global palette by the index digit, for PictureFromText.
extern const std::map<char, TColor> GifDigits;

} // namespace kinovaly::test
