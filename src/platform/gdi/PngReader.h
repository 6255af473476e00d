#pragma once
// Reading PNG pictures of any colour type into device-format bitmaps (e.g. the desktop picture
// that kinovaly-tool render is given). Transparency is dropped: a pixel keeps its colour.

#include <filesystem>
#include <memory>

namespace kinovaly {

class Bitmap;

// Raises EInvalidGraphic when the file cannot be read as PNG or its picture is larger than a
// bitmap may be (MaxBitmapSide, MaxBitmapBytes). `hasAlpha`, when given, tells whether any
// pixel was not fully opaque.
std::unique_ptr<Bitmap> LoadPngFile(const std::filesystem::path& path, bool* hasAlpha = nullptr);

} // namespace kinovaly
