#pragma once
// PNG pictures of bitmaps (8-bit RGB), for the render tool, screenshots and test output.

#include <filesystem>

namespace kinovaly {

class Bitmap;
class Stream;

// Writes the bitmap as a PNG image to the stream; raises EWriteError when the stream or the
// encoder fails. An empty bitmap cannot be written (EInvalidGraphic).
void WritePng(const Bitmap& bitmap, Stream& stream);
void SavePngFile(const Bitmap& bitmap, const std::filesystem::path& path);

} // namespace kinovaly
