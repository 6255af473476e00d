/*
 * Loads a PNG file into a device-format bitmap through libpng's simplified reading interface. The
 * header is read first, so the size is checked against the bitmap limits before any pixel memory
 * is taken. The pixels are then decoded as BGRA into a buffer that the bitmap takes over. Each
 * libpng failure goes through Fail, which frees the image before throwing.
 */
#include "PngReader.h"

#include "Bitmap.h"
#include "GraphicsErrors.h"
#include "PictureMemory.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace kinovaly {

namespace {

// The simplified reading interface of libpng reports errors by its return value; its image
// holds the message.
[[noreturn]] void Fail(png_image& image, const std::filesystem::path& path) {
  const std::string message = image.message;
  png_image_free(&image);
  throw EInvalidGraphic("cannot read PNG picture " + path.string() + ": " + message);
}

} // namespace

std::unique_ptr<Bitmap> LoadPngFile(const std::filesystem::path& path, bool* hasAlpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    Fail(image, path);
  }
  const std::int64_t width = image.width;
  const std::int64_t height = image.height;
  // The sides are widened to 64 bits first, so the byte count of a 65535 x 65535 picture (about
  // 1.7e10) cannot overflow.
  if (width > MaxBitmapSide || height > MaxBitmapSide || width * height * 4 > MaxBitmapBytes) {
    png_image_free(&image);
    throw EInvalidGraphic("PNG picture " + path.string() + " is too large: " +
                          std::to_string(width) + " x " + std::to_string(height));
  }
  image.format = PNG_FORMAT_BGRA;
  PixelBuffer pixels(static_cast<std::size_t>(width * height));
  if (png_image_finish_read(&image, nullptr, pixels.Data(), 0, nullptr) == 0) {
    Fail(image, path);
  }
  bool alpha = false;
  for (std::size_t i = 0; i < pixels.Size(); ++i) {
    std::uint32_t& pixel = pixels.Data()[i];
    // Stays true once any pixel's top byte, which holds alpha in the BGRA data, is below 0xFF.
    alpha = alpha || (pixel >> 24) != 0xFF;
    pixel &= 0xFFFFFF; // a device pixel's fourth byte is 0
  }
  if (hasAlpha != nullptr) {
    *hasAlpha = alpha;
  }
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->SetImage(static_cast<int>(width), static_cast<int>(height), pfDevice, std::move(pixels),
                   {});
  return bitmap;
}

} // namespace kinovaly
