/*
 * Tests reading and writing bitmap files and pictures in other formats: every pixel format through
 * the program's own BMP writer and reader, empty bitmaps and streams, BMP variants produced by
 * ImageMagick, packed DIBs as a clip frame delivers them, the clipboard format, and PNG files read
 * back with test::LoadPng. Pictures are built from rows of characters mapped through a legend and
 * compared with SamePicture. The 1-bit cases use the Mono rows and the BlackWhite legend, since
 * those hold only two colours.
 */
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/BmpFormat.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/PngWriter.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using test::PictureFromText;
using test::SamePicture;

const std::map<char, TColor> Legend = {
    {'.', clWhite},          {'K', clBlack},         {'R', clRed},
    {'G', clLime},           {'B', clBlue},          {'C', RGB(0, 255, 255)},
    {'Y', RGB(255, 255, 0)}, {'M', RGB(255, 0, 255)}};
const std::map<char, TColor> BlackWhite = {{'.', clWhite}, {'K', clBlack}};

// Five columns so that rows of every depth need padding.
const std::vector<std::string> Colours = {"RGB.K", "KYRRC", ".KMBG"};
// White and black only, so a 1-bit bitmap can hold the picture.
const std::vector<std::string> Mono = {"K.K..", ".K..K", "KK..."};

TEST(BmpTest, OwnWriterRoundTripsEveryFormat) {
  struct Case {
    TPixelFormat format;
    TPixelFormat loadedAs;
  };
  // A pfDevice bitmap reads back as pf32bit, and every other format reads back as itself.
  const Case cases[] = {{pf1bit, pf1bit},   {pf4bit, pf4bit},   {pf8bit, pf8bit},
                        {pf24bit, pf24bit}, {pf32bit, pf32bit}, {pfDevice, pf32bit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(BitsPerPixel(c.format));
    const auto& rows = c.format == pf1bit ? Mono : Colours;
    const auto& legend = c.format == pf1bit ? BlackWhite : Legend;
    auto original = PictureFromText(rows, legend, c.format);
    if (!IsIndexed(c.format)) {
      // Only true-colour formats get this palette. The check on GetPalette after loading then
      // covers them as well.
      original->SetPalette({clRed, clLime}); // a palette beside true colours survives too
    }
    MemoryStream stream;
    original->SaveToStream(stream);
    // Rewinds the stream before loading. The check after loading confirms that the reader used
    // exactly the bytes that were written.
    stream.SetPosition(0);
    Bitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(loaded.Format(), c.loadedAs);
    EXPECT_EQ(loaded.GetPalette(), original->GetPalette());
    EXPECT_TRUE(SamePicture(loaded, *original, "roundtrip"));
  }
}

TEST(BmpTest, EmptyBitmapsWriteNothingAndEmptyStreamsLoadEmpty) {
  Bitmap empty;
  MemoryStream stream;
  empty.SaveToStream(stream);
  // An empty bitmap writes no bytes, and loading from that empty stream empties the 3 x 3 bitmap
  // rather than raising.
  EXPECT_EQ(stream.Size(), 0);
  Bitmap bitmap(3, 3);
  bitmap.LoadFromStream(stream);
  EXPECT_TRUE(bitmap.Empty());
}

TEST(BmpTest, ReadsWhatImageMagickWrites) {
  if (!test::ProgramAvailable("/usr/bin/convert")) {
    GTEST_SKIP() << "/usr/bin/convert (ImageMagick) is not installed";
  }
  const auto dir = test::MakeScratchSubdir("imagemagick");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool mono;
    TPixelFormat format;
  };
  // The last option is an ImageMagick format prefix that gets joined to the target path. The
  // 16-bit variants are expected to load as pf24bit.
  const Case cases[] = {
      {"24 bits, info header", {"BMP3:"}, false, pf24bit},
      {"4 bits with a palette", {"-type", "palette", "BMP3:"}, false, pf4bit},
      {"RLE8", {"-type", "palette", "-compress", "RLE", "BMP3:"}, false, pf8bit},
      {"1 bit", {"-monochrome", "BMP3:"}, true, pf1bit},
      {"core header, 24 bits", {"BMP2:"}, false, pf24bit},
      {"core header, 4 bits", {"-type", "palette", "BMP2:"}, false, pf4bit},
      {"V5 header, 24 bits", {"BMP:"}, false, pf24bit},
      {"V5 header, 16 bits 5-6-5", {"-define", "bmp:subtype=RGB565", "BMP:"}, false, pf24bit},
      {"V5 header, 16 bits 5-5-5", {"-define", "bmp:subtype=RGB555", "BMP:"}, false, pf24bit},
      {"V5 header, 32 bits with alpha", {"-alpha", "on", "BMP:"}, false, pf32bit},
      {"V5 header, 16 bits 4-4-4-4",
       {"-alpha", "on", "-define", "bmp:subtype=ARGB4444", "BMP:"},
       false,
       pf24bit},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = PictureFromText(c.mono ? Mono : Colours, c.mono ? BlackWhite : Legend);
    const auto source = dir / ("source" + std::to_string(index) + ".png");
    // Post-increment gives this name the same index as the source, then moves on for the next
    // case.
    const auto target = dir / ("variant" + std::to_string(index++) + ".bmp");
    SavePngFile(*picture, source);
    std::vector<std::string> argv = {"/usr/bin/convert", source.string()};
    // All options but the last go in as they are. The last is joined to the path, so "BMP3:"
    // becomes "BMP3:" followed by the target path.
    argv.insert(argv.end(), c.options.begin(), c.options.end() - 1);
    argv.push_back(c.options.back() + target.string());
    ASSERT_EQ(test::RunProgram(argv), 0);
    Bitmap loaded;
    loaded.LoadFromFile(target);
    EXPECT_EQ(loaded.Format(), c.format);
    EXPECT_TRUE(SamePicture(loaded, *picture, std::string("imagemagick_") + c.name));
  }
}

// A packed bitmap as a clip frame delivers it: 8 bits with a palette or 24 bits, in either
// row order.
std::vector<std::uint8_t> PackedDib(int bits, bool topDown, std::uint32_t colorsUsed) {
  // A 40-byte information header: header size at 0, width 2 at 4, height at 8, planes at 12, bits
  // at 14 and colours used at 32, all little-endian.
  std::vector<std::uint8_t> dib(40, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      dib[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  };
  put32(0, 40);
  put32(4, 2);
  // A height of -2 is stored in two's complement and marks the rows as top-down.
  put32(8, topDown ? static_cast<std::uint32_t>(-2) : 2);
  dib[12] = 1;
  dib[14] = static_cast<std::uint8_t>(bits);
  put32(32, colorsUsed);
  if (bits == 8) {
    // colorsUsed 0 stands for a full table of 256 entries for 8 bits.
    const std::size_t entries = colorsUsed != 0 ? colorsUsed : 256;
    for (std::size_t i = 0; i < entries; ++i) {
      const auto level = static_cast<std::uint8_t>(i);
      // Entry i holds blue i and red 255 - i. So index 1 reads as RGB(254, 0, 1) and index 4 as
      // RGB(251, 0, 4).
      dib.insert(dib.end(), {level, 0, static_cast<std::uint8_t>(255 - level), 0}); // B G R 0
    }
    // Stored rows: indexes 1 2 (padded to 4), then 3 4.
    dib.insert(dib.end(), {1, 2, 0, 0, 3, 4, 0, 0});
  } else {
    // Stored rows: red, green (padded to 8 bytes), then blue, white.
    dib.insert(dib.end(), {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0});
  }
  return dib;
}

TEST(BmpTest, PackedDibsLoadInEitherRowOrder) {
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    Bitmap bitmap;
    bitmap.LoadFromPackedDib(PackedDib(24, topDown, 0));
    // The first stored row is the bottom row unless the rows run top-down.
    const int first = topDown ? 0 : 1;
    EXPECT_EQ(bitmap.Format(), pf24bit);
    EXPECT_EQ(bitmap.ColorAt(0, first), clRed);
    EXPECT_EQ(bitmap.ColorAt(1, first), clLime);
    EXPECT_EQ(bitmap.ColorAt(0, 1 - first), clBlue);
    EXPECT_EQ(bitmap.ColorAt(1, 1 - first), clWhite);
    for (const std::uint32_t used : {0u, 5u}) {
      SCOPED_TRACE(used);
      bitmap.LoadFromPackedDib(PackedDib(8, topDown, used));
      EXPECT_EQ(bitmap.Format(), pf8bit);
      // The loaded palette has colorsUsed entries, or 256 when that is 0.
      EXPECT_EQ(bitmap.GetPalette().size(), used != 0 ? used : 256u);
      // The first stored row starts with index 1, and the second stored row ends with index 4,
      // which the worked colours above trace.
      EXPECT_EQ(bitmap.ColorAt(0, first), RGB(254, 0, 1));
      EXPECT_EQ(bitmap.ColorAt(1, 1 - first), RGB(251, 0, 4));
    }
  }
}

TEST(BmpTest, PackedDibRoundTripsAsTheClipboardFormat) {
  auto original = PictureFromText(Colours, Legend, pf8bit);
  Bitmap copy;
  // The output of SaveToClipboardFormat goes straight into LoadFromClipboardFormat, and the copy
  // must keep pf8bit.
  copy.LoadFromClipboardFormat(original->SaveToClipboardFormat());
  EXPECT_EQ(copy.Format(), pf8bit);
  EXPECT_TRUE(SamePicture(copy, *original, "clipboard"));
}

TEST(BmpTest, PngWritingRoundTripsThroughLibpng) {
  for (const TPixelFormat format : {pf4bit, pf24bit, pfDevice}) {
    SCOPED_TRACE(BitsPerPixel(format));
    auto picture = PictureFromText(Colours, Legend, format);
    // All three formats write to this same path, each overwriting the file from the format before.
    const auto path = test::MakeScratchSubdir("png") / "picture.png";
    SavePngFile(*picture, path);
    EXPECT_TRUE(SamePicture(*test::LoadPng(path), *picture, "png_roundtrip"));
  }
}

// Pictures of more than 2^24 pixels are written with one filter for every row.
TEST(BmpTest, PngWritingRoundTripsAPictureAboveTheFilterChoiceLimit) {
  // 65535 × 257 = 16,842,495 pixels, just above 2^24 = 16,777,216.
  constexpr int Width = 65535, Height = 257;
  Bitmap picture(Width, Height, pf8bit);
  Palette greys(256);
  for (int i = 0; i < 256; ++i) {
    // Gives 256 distinct entries, so every index byte in the rows stands for its own colour.
    greys[static_cast<std::size_t>(i)] = RGB(i, 255 - i, i / 2);
  }
  picture.SetPalette(greys);
  for (int y = 0; y < Height; ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < Width; ++x) {
      // The index changes with x, y and x >> 9, and the cast wraps it modulo 256, so neighbouring
      // rows and columns differ.
      row[x] = static_cast<std::uint8_t>(x * 7 + y * 3 + (x >> 9));
    }
  }
  const auto path = test::MakeScratchSubdir("png-large") / "picture.png";
  SavePngFile(picture, path);
  EXPECT_TRUE(SamePicture(*test::LoadPng(path), picture, "png_large"));
}

} // namespace
} // namespace kinovaly
