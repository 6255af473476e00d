#pragma once
// Colours as the scene files and the class library give them: 0x00BBGGRR, red in the low
// byte. A value with the top bit set names a system colour by the index in its low byte.
//
// Inside bitmaps a 24- or 32-bit pixel is held the other way round, as the bytes blue, green,
// red (and a zero byte): read as a little-endian 32-bit value that is 0x00RRGGBB. The helpers
// below convert between the two.

#include <cstdint>

namespace kinovaly {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
// Not a colour: "use the default" (the transparent colour of a bitmap in automatic mode).
inline constexpr TColor clDefault = 0x20000000;
// What reading a pixel outside the bitmap or its clip region gives.
inline constexpr TColor CLR_INVALID = 0xFFFFFFFF;

// Indexes of the system colours most callers name.
inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;

constexpr TColor RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
constexpr std::uint8_t GetRValue(TColor color) { return color & 0xFF; }
constexpr std::uint8_t GetGValue(TColor color) { return (color >> 8) & 0xFF; }
constexpr std::uint8_t GetBValue(TColor color) { return (color >> 16) & 0xFF; }

// The colour of a system colour index in the classic desktop scheme; black for an index the
// scheme does not have.
TColor GetSysColor(int index);

// Like the class library's ColorToRGB: a system colour becomes its RGB value; any other value
// keeps its red, green and blue bytes (flag bits above them are dropped).
TColor ColorToRGB(TColor color);

// 0x00BBGGRR <-> the 0x00RRGGBB pixel value of 24- and 32-bit bitmaps.
constexpr std::uint32_t PixelFromRGB(TColor rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
constexpr TColor RGBFromPixel(std::uint32_t pixel) { return PixelFromRGB(pixel & 0xFFFFFF); }

} // namespace kinovaly
