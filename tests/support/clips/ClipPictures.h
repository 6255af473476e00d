#pragma once
// Pictures for the AVI tests: the pattern each test frame shows, reading the bitmaps the frame
// reader delivers, and comparing pictures with a description of where they differ.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kinovaly::test {

// A picture as rows top-down, 3 bytes (blue, green, red) per pixel.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bgr;

  std::array<std::uint8_t, 3> At(int x, int y) const;
  void Set(int x, int y, std::array<std::uint8_t, 3> bgr);
};

// Eight colours far apart, exact in 3-3-2 palettes too: blue 0 or 255, green and red 0 or 252.
const std::array<std::array<std::uint8_t, 3>, 8>& PatternColours();

// Frame k of the test pattern: four quadrants whose colours change with k so that the first 64
// frames all differ, and neighbouring frames differ in every quadrant but one.
Picture PatternFrame(int k, int width, int height);

// The layout of a bitmap as the frame reader delivers it.
struct BitmapLayout {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;
  int ColoursUsed = 0;
  std::size_t PixelOffset = 0;
  std::size_t RowBytes = 0;
};

// Checks that the bytes are a packed bottom-up bitmap of 8 or 24 bits whose parts add up to
// its size; returns what is wrong, or an empty text.
std::string BitmapProblem(std::span<const std::uint8_t> bitmap);
BitmapLayout ReadLayout(std::span<const std::uint8_t> bitmap);
// The bitmap's pixels as a picture (8-bit pixels through the colour table).
Picture ToPicture(std::span<const std::uint8_t> bitmap);

// Empty when the pictures are equal within `tolerance` per channel; otherwise where and how
// they differ. The actual picture is then written as a BMP file named after `name` into the
// working directory's "avifile-failures" folder.
std::string ComparePictures(const Picture& actual, const Picture& expected, int tolerance,
                            const std::string& name);
// The mean absolute difference per channel.
double MeanDifference(const Picture& a, const Picture& b);

// Writes a picture as a 24-bit BMP file.
void WriteBmp(const Picture& picture, const std::filesystem::path& path);

} // namespace kinovaly::test
