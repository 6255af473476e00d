#pragma once
// Picture helpers shared by the tests: compare two bitmaps and say where and how they differ
// (writing the actual picture as PNG on a mismatch), read PNG reference pictures, and make
// small pictures from text.

#include "platform/gdi/Bitmap.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly::test {

// Where mismatching pictures are written: $KINOVALY_TEST_OUTPUT, else test-output in the
// build tree. Created when missing.
std::filesystem::path TestOutputDir();

// Compares sizes and the colour of every pixel (formats may differ). On a mismatch the
// message gives the number of differing pixels and the first few with both colours, and the
// actual picture is written to TestOutputDir()/<name>.png (the expected one beside it as
// <name>.expected.png).
::testing::AssertionResult SamePicture(const Bitmap& actual, const Bitmap& expected,
                                       std::string_view name);

// Reads a PNG file of any colour type as a 24-bit bitmap. `hasAlpha` (when given) tells
// whether any pixel was not fully opaque; the alpha itself is dropped.
std::unique_ptr<Bitmap> LoadPng(const std::filesystem::path& path, bool* hasAlpha = nullptr);

// A picture drawn as text: one string per row, one character per pixel, colours from the
// legend. Made in `format` (indexed formats get the legend's colours as their palette).
std::unique_ptr<Bitmap> PictureFromText(const std::vector<std::string>& rows,
                                        const std::map<char, TColor>& legend,
                                        TPixelFormat format = pf24bit);

// A device-format picture whose pixel (x, y) has the colour color(x, y), e.g. one worked out
// from the rules that the code under test follows.
std::unique_ptr<Bitmap> PictureOf(int width, int height,
                                  const std::function<TColor(int, int)>& color);

} // namespace kinovaly::test
