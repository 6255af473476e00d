#pragma once
// JPEG files for the tests, made with ImageMagick, and the picture libjpeg's own djpeg makes
// of them as a BMP file: the reference the player's decoding must match.

#include "platform/gdi/Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kinovaly::test {

// Empty when /usr/bin/convert and djpeg are there; otherwise what is missing.
std::string MissingJpegTools();

// A 37 x 23 plasma picture (the same every time) saved as JPEG with the given ImageMagick
// options, e.g. {"-colorspace", "Gray"}. Raises std::runtime_error when convert fails.
std::filesystem::path MakeJpeg(const std::string& name, const std::vector<std::string>& options);

// What `djpeg -bmp` makes of the file.
std::unique_ptr<Bitmap> DjpegPicture(const std::filesystem::path& jpeg);

} // namespace kinovaly::test
