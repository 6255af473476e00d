#include "GifReader.h"

#include "GifUnit.h"
#include "platform/core/Stream.h"
#include "platform/gdi/Bitmap.h"

#include <algorithm>
#include <gif_lib.h>
#include <memory>
#include <optional>
#include <string>

namespace kinovaly::detail {

namespace {

// Every LZW code takes at least one bit and stands for at most 4096 pixels, so a byte of image
// data holds at most this many pixels.
constexpr std::int64_t MaxPixelsPerByte = 4096 * 8;
// All images of a file together, as 8-bit pixels.
constexpr std::int64_t MaxTotalPixelBytes = 2 * MaxBitmapBytes;

int ReadFromStream(GifFileType* gif, GifByteType* buffer, int length) {
  if (length <= 0) {
    return 0;
  }
  try {
    return static_cast<int>(
        static_cast<Stream*>(gif->UserData)->Read(buffer, static_cast<std::size_t>(length)));
  } catch (...) { // giflib is C: nothing may be thrown through it
    return 0;
  }
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void Fail(const std::string& what) {
  throw EGifError("GIF file cannot be read: " + what);
}

std::string LibraryError(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "giflib error " + std::to_string(code);
}

std::string Numbered(int image) { return "image " + std::to_string(image); }

std::string ReadVersion(Stream& stream) {
  const std::int64_t start = stream.Position();
  char header[6] = {};
  const std::size_t got = stream.Read(header, sizeof header);
  stream.SetPosition(start);
  const std::string text(header, got);
  if (text == "GIF87a" || text == "GIF89a") {
    return text.substr(3);
  }
  Fail(got < sizeof header ? "the header is cut short"
                           : "the header does not begin with GIF87a or GIF89a");
}

struct GraphicControl {
  int Disposal = 0;
  int Delay = 0;
  int TransparentIndex = -1;
};

// A graphic control extension's first sub-block (its length byte first): packed flags (the
// disposal method in bits 2 to 4, the transparency flag in bit 0), the delay as a
// little-endian word, the transparent palette entry.
GraphicControl ParseGraphicControl(const GifByteType* block) {
  GraphicControl control;
  if (block[0] >= 4) {
    control.Disposal = (block[1] >> 2) & 7;
    control.Delay = block[2] | block[3] << 8;
    control.TransparentIndex = (block[1] & 1) != 0 ? block[4] : -1;
  }
  return control;
}

// Reads an extension with all its sub-blocks; gives its content when it is a graphic control.
std::optional<GraphicControl> ReadExtension(GifFileType* gif, int imagesRead) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
    Fail("an extension after " + Numbered(imagesRead) + ": " + LibraryError(gif->Error));
  }
  std::optional<GraphicControl> control;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    control = ParseGraphicControl(block);
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
      Fail("an extension after " + Numbered(imagesRead) + ": " + LibraryError(gif->Error));
    }
  }
  return control;
}

Palette ColorsOf(const ColorMapObject* map) {
  Palette colors(256, clBlack);
  if (map != nullptr && map->Colors != nullptr) {
    const int count = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < count; ++i) {
      colors[i] = RGB(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }
  }
  return colors;
}

// Checks an image's size before its pixels are allocated: against the bytes left, the
// limits of a bitmap, the canvas the images are rendered on and all images together.
class SizeGuard {
public:
  void Check(const GifImageRecord& image, int number, std::int64_t bytesLeft) {
    const std::int64_t width = image.Width;
    const std::int64_t height = image.Height;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) {
      Fail(Numbered(number) + " has no pixels (" + size + ")");
    }
    if (width * height > MaxPixelsPerByte * bytesLeft) {
      Fail(Numbered(number) + " declares " + size + " pixels, more than the " +
           std::to_string(bytesLeft) + " bytes left can hold");
    }
    const std::int64_t bytes = Bitmap::StrideFor(image.Width, pf8bit) * height;
    canvasWidth_ = std::max(canvasWidth_, image.Width);
    canvasHeight_ = std::max(canvasHeight_, image.Height);
    const std::int64_t canvasBytes =
        std::int64_t{Bitmap::StrideFor(canvasWidth_, pf24bit)} * canvasHeight_;
    if (bytes > MaxBitmapBytes || canvasBytes > MaxBitmapBytes ||
        totalBytes_ + bytes > MaxTotalPixelBytes) {
      Fail(Numbered(number) + " of " + size + " pixels makes the animation too large");
    }
    totalBytes_ += bytes;
  }

private:
  int canvasWidth_ = 0;
  int canvasHeight_ = 0;
  std::int64_t totalBytes_ = 0;
};

void ReadPixels(GifFileType* gif, GifImageRecord& image, int number) {
  const int stride = Bitmap::StrideFor(image.Width, pf8bit);
  image.Pixels = PixelBuffer(static_cast<std::size_t>(stride / 4) * image.Height);
  auto* rows = reinterpret_cast<GifPixelType*>(image.Pixels.Data());
  const auto readRow = [&](int y) {
    if (DGifGetLine(gif, rows + static_cast<std::ptrdiff_t>(y) * stride, image.Width) ==
        GIF_ERROR) {
      Fail(Numbered(number) + ", row " + std::to_string(y) + ": " + LibraryError(gif->Error));
    }
  };
  if (gif->Image.Interlace) {
    // Rows 0, 8, 16, ..., then 4, 12, ..., then 2, 6, ..., then the odd rows.
    constexpr int First[] = {0, 4, 2, 1};
    constexpr int Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = First[pass]; y < image.Height; y += Step[pass]) {
        readRow(y);
      }
    }
  } else {
    for (int y = 0; y < image.Height; ++y) {
      readRow(y);
    }
  }
}

} // namespace

GifFileRecord ReadGifFile(Stream& stream) {
  GifFileRecord file;
  file.Version = ReadVersion(stream);
  int openError = 0;
  GifHandle gif(DGifOpen(&stream, ReadFromStream, &openError));
  if (!gif) {
    Fail("the screen descriptor: " + LibraryError(openError));
  }
  file.ScreenWidth = gif->SWidth;
  file.ScreenHeight = gif->SHeight;

  GraphicControl pending;
  SizeGuard sizes;
  for (;;) {
    const int imagesRead = static_cast<int>(file.Images.size());
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
      // The end of the data where the trailer should be: the file is complete.
      if (gif->Error == D_GIF_ERR_READ_FAILED && stream.Remaining() == 0 && imagesRead > 0) {
        break;
      }
      Fail("the record after " + Numbered(imagesRead) + ": " + LibraryError(gif->Error));
    }
    if (type == TERMINATE_RECORD_TYPE) {
      break;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      if (const auto control = ReadExtension(gif.get(), imagesRead)) {
        pending = *control;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) {
      Fail("the record after " + Numbered(imagesRead) + " is of no known kind");
    }
    const int number = imagesRead + 1;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
      Fail(Numbered(number) + ": " + LibraryError(gif->Error));
    }
    GifImageRecord image;
    image.Left = gif->Image.Left;
    image.Top = gif->Image.Top;
    image.Width = gif->Image.Width;
    image.Height = gif->Image.Height;
    sizes.Check(image, number, stream.Remaining());
    image.Disposal = pending.Disposal;
    image.Delay = pending.Delay;
    image.TransparentIndex = pending.TransparentIndex;
    pending = {};
    image.Colors = ColorsOf(gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap);
    ReadPixels(gif.get(), image, number);
    file.Images.push_back(std::move(image));
  }
  if (file.Images.empty()) {
    Fail("it holds no image");
  }
  return file;
}

} // namespace kinovaly::detail
