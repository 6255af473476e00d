/*
 * Builds GIF files in memory from a textual layout with giflib's encoder, whose write callback
 * appends every byte to a vector. WriteGif opens the encoder on that vector and widens the logical
 * screen to fit every image. It writes the screen descriptor with the global map, then for each
 * image an optional graphic control extension, an image descriptor with its optional local map,
 * and the rows in file order. Closing the encoder writes the trailer, which is dropped again when
 * the layout asks for a file without one. GifDigits gives the default global palette's colours by
 * index digit, so tests can state expected pictures in the same digits.
 */
#include "GifFiles.h"

#include <algorithm>
#include <gif_lib.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace kinovaly::test {

// Same order as GifLayout's default GlobalColors, so a digit in an expected picture names the
// colour that the same digit has as a pixel value.
const std::map<char, TColor> GifDigits = {{'0', clBlack},          {'1', clRed},
                                          {'2', clLime},           {'3', clBlue},
                                          {'4', clWhite},          {'5', RGB(255, 255, 0)},
                                          {'6', RGB(255, 0, 255)}, {'7', RGB(0, 255, 255)}};

namespace {

// giflib's output callback. The vector is the user data handed to EGifOpen, and returning the
// whole length reports every byte as written.
int Write(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// Maps are freed through GifFreeMapObject, so each one lives only while the descriptor that uses
// it is written.
struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// An empty palette gives a null map, which the descriptor calls take as "no colour map here". The
// entry count is passed to giflib as it stands.
ColorMap MakeMap(const Palette& colors) {
  if (colors.empty()) {
    return nullptr;
  }
  std::vector<GifColorType> entries;
  for (const TColor color : colors) {
    entries.push_back({GetRValue(color), GetGValue(color), GetBValue(color)});
  }
  return ColorMap(GifMakeMapObject(static_cast<int>(entries.size()), entries.data()));
}

// Turns giflib's GIF_ERROR into an exception that names the part being written, so a layout giflib
// refuses fails the test at once.
void Check(int result, const char* what) {
  if (result == GIF_ERROR) {
    throw std::runtime_error(std::string("giflib could not write ") + what);
  }
}

// Each character is read as one hexadecimal digit, so "0f" gives pixel values 0 and 15. A
// character that is not a hex digit makes std::stoi throw std::invalid_argument.
std::vector<GifPixelType> RowPixels(const std::string& row) {
  std::vector<GifPixelType> pixels;
  for (const char digit : row) {
    pixels.push_back(static_cast<GifPixelType>(std::stoi(std::string(1, digit), nullptr, 16)));
  }
  return pixels;
}

} // namespace

std::vector<std::uint8_t> WriteGif(const GifLayout& layout) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Write, &error);
  if (gif == nullptr) {
    throw std::runtime_error("giflib could not start a file");
  }
  // true selects the GIF89a header, the version that carries graphic control extensions.
  EGifSetGifVersion(gif, true);
  // Image offsets are not counted, only sizes. A 2 x 2 screen holding a 2 x 2 image at (5, 1)
  // stays 2 x 2, which lets tests place images outside the screen.
  int width = layout.ScreenWidth;
  int height = layout.ScreenHeight;
  for (const GifImageLayout& image : layout.Images) {
    width = std::max(width, static_cast<int>(image.Rows.empty() ? 0 : image.Rows[0].size()));
    height = std::max(height, static_cast<int>(image.Rows.size()));
  }
  const ColorMap global = MakeMap(layout.GlobalColors);
  // Colour resolution 8 and background index 0.
  Check(EGifPutScreenDesc(gif, width, height, 8, 0, global.get()), "the screen");
  for (const GifImageLayout& image : layout.Images) {
    // Without this block an image has no delay, disposal method or transparent colour.
    if (image.Control) {
      GraphicsControlBlock control{};
      control.DisposalMode = image.Disposal;
      control.DelayTime = image.Delay;
      control.TransparentColor = image.TransparentIndex;
      // EGifGCBToExtension fills the four-byte body of the extension. A TransparentIndex of -1 is
      // giflib's NO_TRANSPARENT_COLOR, so no transparent flag is written.
      GifByteType block[4];
      const auto length = EGifGCBToExtension(&control, block);
      Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block),
            "a control block");
    }
    // The first row's length is the width. EGifPutLine reads that many pixels from every row.
    const int imageWidth = static_cast<int>(image.Rows[0].size());
    const int imageHeight = static_cast<int>(image.Rows.size());
    const ColorMap local = MakeMap(image.LocalColors);
    Check(EGifPutImageDesc(gif, image.Left, image.Top, imageWidth, imageHeight, image.Interlaced,
                           local.get()),
          "an image descriptor");
    // giflib takes lines in the order they appear in the file, so interlaced images list their
    // rows by the four GIF passes. With 11 rows the order is 0, 8, then 4, then 2, 6, 10, then 1,
    // 3, 5, 7, 9.
    std::vector<int> order;
    if (image.Interlaced) {
      for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = first; y < imageHeight; y += step) {
          order.push_back(y);
        }
      }
    } else {
      for (int y = 0; y < imageHeight; ++y) {
        order.push_back(y);
      }
    }
    for (const int y : order) {
      std::vector<GifPixelType> row = RowPixels(image.Rows[static_cast<std::size_t>(y)]);
      Check(EGifPutLine(gif, row.data(), imageWidth), "a row");
    }
  }
  // Closing writes the trailer and frees the encoder; error receives giflib's code if it fails.
  Check(EGifCloseFile(gif, &error), "the trailer");
  // Popping the trailer leaves a file that ends right after the last image's data.
  if (!layout.Trailer) {
    out.pop_back(); // the trailer is the file's last byte
  }
  return out;
}

} // namespace kinovaly::test
