#include "PngWriter.h"

#include "Bitmap.h"
#include "GraphicsErrors.h"
#include "PixelOps.h"
#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

namespace kinovaly {

namespace {

struct WriteContext {
  Stream* stream;
  char message[256];
};

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  if (context->stream->Write(data, length) != length) {
    png_error(png, "the stream took fewer bytes than written");
  }
}

void OnFlush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<WriteContext*>(png_get_error_ptr(png));
  std::strncpy(context->message, message, sizeof context->message - 1);
  context->message[sizeof context->message - 1] = '\0';
  std::longjmp(png_jmpbuf(png), 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Every libpng call lives here, in a function whose locals are all trivially destructible:
// libpng reports errors by a long jump back to the setjmp below, which must not skip a
// destructor.
bool EncodeRows(WriteContext* context, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, context, &OnError, &OnWarning);
  if (png == nullptr) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, context, &OnWrite, &OnFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The bitmap's rows as red, green, blue bytes.
std::vector<png_byte> RgbRows(const Bitmap& bitmap) {
  const auto width = static_cast<std::size_t>(bitmap.Width());
  std::vector<png_byte> rgb(width * 3 * static_cast<std::size_t>(bitmap.Height()));
  std::vector<std::uint32_t> raw(width);
  const detail::PixelOps& ops = detail::OpsFor(bitmap.Format());
  const Palette& palette = bitmap.ColorTable();
  const bool indexed = IsIndexed(bitmap.Format());
  for (int y = 0; y < bitmap.Height(); ++y) {
    ops.Unpack(bitmap.ScanLine(y), 0, bitmap.Width(), raw.data());
    png_byte* out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (std::size_t x = 0; x < width; ++x) {
      TColor color = RGBFromPixel(raw[x]);
      if (indexed) {
        color = raw[x] < palette.size() ? palette[raw[x]] : clBlack;
      }
      out[3 * x] = GetRValue(color);
      out[3 * x + 1] = GetGValue(color);
      out[3 * x + 2] = GetBValue(color);
    }
  }
  return rgb;
}

} // namespace

void WritePng(const Bitmap& bitmap, Stream& stream) {
  if (bitmap.Empty()) {
    throw EInvalidGraphic("An empty bitmap cannot be written as PNG");
  }
  std::vector<png_byte> rgb = RgbRows(bitmap);
  std::vector<png_bytep> rows(static_cast<std::size_t>(bitmap.Height()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = rgb.data() + y * static_cast<std::size_t>(bitmap.Width()) * 3;
  }
  WriteContext context{&stream, "out of memory"};
  if (!EncodeRows(&context, static_cast<png_uint_32>(bitmap.Width()),
                  static_cast<png_uint_32>(bitmap.Height()), rows.data())) {
    throw EWriteError(std::string("PNG writing failed: ") + context.message);
  }
}

void SavePngFile(const Bitmap& bitmap, const std::filesystem::path& path) {
  MemoryStream png;
  WritePng(bitmap, png);
  FileStream file = FileStream::CreateOrTruncate(path);
  file.WriteBuffer(png.Bytes().data(), png.Bytes().size());
  file.Close();
}

} // namespace kinovaly
