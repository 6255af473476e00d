#pragma once
// A picture file decoded the way the player decodes the pictures of frames: a Windows bitmap
// file image into a TMinGDIBitmap, a JPEG through TJPEGImage, a GIF through the GIF pack with
// the images the frame reader gives it. The kind is told by the file's first bytes.

#include "scenefile/MinGDIBitmapU.h"

#include <cstdint>
#include <memory>
#include <span>

namespace kinovaly {

enum class PictureKind { Bmp, Jpeg, Gif, Unknown };

PictureKind PictureKindOf(std::span<const std::uint8_t> bytes);

// Decodes image `image` (1-based; a BMP or JPEG has only image 1) of the file's bytes.
// Raises an Exception that says why when the bytes are not a picture the player shows.
std::unique_ptr<TMinGDIBitmap> DecodePicture(std::span<const std::uint8_t> bytes, int image);

} // namespace kinovaly
