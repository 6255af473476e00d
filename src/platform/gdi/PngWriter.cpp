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

// Above this many pixels every row is written with the Up filter and compressed at zlib's
// fastest level. Choosing the best of the five filters for each row takes several passes over
// it, which on a picture this large costs more than compressing it (about 3 x the time on a
// 65535 x 4095 picture) and gains little; the fastest level takes a third less time again on
// that picture, for a larger file.
constexpr std::int64_t FilterChoiceMaxPixels = std::int64_t{1} << 24;

// Turns the bitmap's rows, one at a time, into red, green, blue bytes.
class RgbRows {
public:
  explicit RgbRows(const Bitmap& bitmap)
      : bitmap_(bitmap), ops_(detail::OpsFor(bitmap.Format())), palette_(bitmap.ColorTable()),
        indexed_(IsIndexed(bitmap.Format())), raw_(static_cast<std::size_t>(bitmap.Width())),
        rgb_(raw_.size() * 3) {}

  png_bytep Row(int y) {
    ops_.Unpack(bitmap_.ScanLine(y), 0, bitmap_.Width(), raw_.data());
    png_byte* out = rgb_.data();
    for (const std::uint32_t value : raw_) {
      TColor color = RGBFromPixel(value);
      if (indexed_) {
        color = value < palette_.size() ? palette_[value] : clBlack;
      }
      *out++ = GetRValue(color);
      *out++ = GetGValue(color);
      *out++ = GetBValue(color);
    }
    return rgb_.data();
  }

  // For the encoder, which is C and calls back through a plain function.
  static png_bytep RowOf(void* rows, int y) { return static_cast<RgbRows*>(rows)->Row(y); }

private:
  const Bitmap& bitmap_;
  const detail::PixelOps& ops_;
  const Palette& palette_;
  bool indexed_;
  std::vector<std::uint32_t> raw_;
  std::vector<png_byte> rgb_;
};

struct WriteContext {
  Stream* stream;
  png_bytep (*rowOf)(void* rows, int y); // must not throw
  void* rows;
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
// destructor. Each row is converted just before it is written, so that only one row of the
// picture exists in the form the encoder takes.
bool EncodeRows(WriteContext* context, png_uint_32 width, png_uint_32 height) {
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
  if (std::int64_t{width} * height > FilterChoiceMaxPixels) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
  }
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_write_row(png, context->rowOf(context->rows, static_cast<int>(y)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

void WritePng(const Bitmap& bitmap, Stream& stream) {
  if (bitmap.Empty()) {
    throw EInvalidGraphic("An empty bitmap cannot be written as PNG");
  }
  RgbRows rows(bitmap);
  WriteContext context{&stream, &RgbRows::RowOf, &rows, "out of memory"};
  if (!EncodeRows(&context, static_cast<png_uint_32>(bitmap.Width()),
                  static_cast<png_uint_32>(bitmap.Height()))) {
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
