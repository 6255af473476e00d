#include "picture_seeds.h"

#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"

#include <cstdio>
#include <cstdlib>
#include <gif_lib.h>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

using namespace kinovaly;
using Bytes = std::vector<std::uint8_t>;

constexpr int Width = 13;
constexpr int Height = 7;

void Save(const std::filesystem::path& path, const Bytes& bytes) {
  FileStream file = FileStream::CreateOrTruncate(path);
  file.WriteBuffer(bytes.data(), bytes.size());
}

// Gives one colour channel from a position, wrapped to 0..255; at x 1 and y 2 the channels are 93,
// 178 and 263 % 256 = 7.
std::uint8_t Shade(int x, int y, int channel) {
  return static_cast<std::uint8_t>((x * 19 + y * 37 + channel * 85) % 256);
}

Bytes Bmp(TPixelFormat format) {
  Bitmap bitmap(Width, Height, format);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      bitmap.GetCanvas().SetPixel(x, y, RGB(Shade(x, y, 0), Shade(x, y, 1), Shade(x, y, 2)));
    }
  }
  MemoryStream stream;
  bitmap.SaveToStream(stream);
  return stream.Bytes();
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The 8- or 4-bit picture's header and colour table with RLE data of every kind: a literal
// group, runs, the end of a row, a jump and the end mark.
Bytes Rle(bool four) {
  Bytes image = Bmp(four ? pf4bit : pf8bit);
  // Cuts the file back to its pixel-data offset, read from the low two bytes of the header field
  // at 10, so that only the headers and the colour table remain before the RLE bytes are appended.
  image.resize(image[10] | (image[11] << 8));
  const Bytes data = four ? Bytes{0, 3, 0x12, 0x30, 5, 0x21, 0, 0, 0, 2, 1, 1, 4, 0x45, 0, 1}
                          : Bytes{0, 3, 1, 2, 3, 0, 2, 4, 0, 0, 0, 2, 1, 1, 3, 5, 0, 1};
  image.insert(image.end(), data.begin(), data.end());
  // Patches the headers to match the new data, all little-endian: the file size at 2, the
  // compression at 30 (1 for RLE8 and 2 for RLE4 in the BMP format) and the image size at 34.
  Put32(image, 2, static_cast<std::uint32_t>(image.size()));
  Put32(image, 30, four ? 2 : 1);
  Put32(image, 34, static_cast<std::uint32_t>(data.size()));
  return image;
}

Bytes Jpeg(bool gray, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = Width;
  info.image_height = Height;
  info.input_components = gray ? 1 : 3;
  // jpeg_set_defaults reads in_color_space, so both input fields must be set before that call.
  info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  if (progressive) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(Width) * info.input_components);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < Width; ++x) {
      for (int c = 0; c < info.input_components; ++c) {
        row[static_cast<std::size_t>(x * info.input_components + c)] =
            Shade(x, static_cast<int>(info.next_scanline), c);
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The encoded bytes are copied out before the compressor is destroyed, and then the memory
  // destination's buffer is released with free.
  Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
  // giflib passes each block here; UserData is the vector given to EGifOpen, so every write
  // appends to out.
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Three images: a full one, a smaller transparent one at an offset, an interlaced one; with
// disposal methods 2 and 3 between them.
Bytes Gif() {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  GifColorType colors[8];
  for (int i = 0; i < 8; ++i) {
    colors[i] = {Shade(i, 0, 0), Shade(i, 1, 1), Shade(i, 2, 2)};
  }
  ColorMapObject* map = GifMakeMapObject(8, colors);
  // Graphics control extensions belong to GIF89, so the version is set to GIF89 before the screen
  // descriptor is written.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, Width, Height, 8, 0, map);
  struct Image {
    int left, top, width, height, disposal, transparent;
    bool interlaced;
  };
  for (const Image image : {Image{0, 0, Width, Height, 2, -1, false},
                            Image{3, 2, 5, 4, 3, 1, false}, Image{1, 1, 9, 5, 1, -1, true}}) {
    // Each image has a delay of 10 and no user input; a transparent index of -1 means none, so
    // only the second image has a transparent colour, index 1.
    GraphicsControlBlock control{image.disposal, false, 10, image.transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced,
                     nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(image.width));
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // The indices (x + y) % 8 stay within the eight-entry global colour map, because the
        // images pass no colour map of their own.
        row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x + y) % 8);
      }
      EGifPutLine(gif, row.data(), image.width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

} // namespace

void WritePictureSeeds(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "fuzz_bmp_file");
  for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    Save(root / "fuzz_bmp_file" / (std::to_string(BitsPerPixel(format)) + "-bit.bmp"), Bmp(format));
  }
  Save(root / "fuzz_bmp_file" / "rle8.bmp", Rle(false));
  Save(root / "fuzz_bmp_file" / "rle4.bmp", Rle(true));
  std::filesystem::create_directories(root / "fuzz_jpeg_image");
  Save(root / "fuzz_jpeg_image" / "baseline.jpg", Jpeg(false, false));
  Save(root / "fuzz_jpeg_image" / "progressive.jpg", Jpeg(false, true));
  Save(root / "fuzz_jpeg_image" / "grey.jpg", Jpeg(true, false));
  std::filesystem::create_directories(root / "fuzz_gif_file");
  Save(root / "fuzz_gif_file" / "animation.gif", Gif());
}
