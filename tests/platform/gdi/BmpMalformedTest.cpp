// Bitmap file images with one fault each: every one must raise EInvalidGraphic with a reason
// and leave the bitmap as it was.
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GraphicsErrors.h"
#include "support/TestPictures.h"

#include <functional>
#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A valid 5 x 3 image of 8 bits with a colour table of 3 entries, written by our writer:
// file header at 0, information header at 14, colour table at 54, pixels at 66 (8 bytes a
// row), 90 bytes in all.
Bytes ValidImage() {
  Bitmap bitmap(5, 3, pf8bit);
  bitmap.SetPalette({clBlack, clRed, clWhite});
  Canvas& canvas = bitmap.GetCanvas();
  canvas.FillRect(Rect(0, 0, 5, 3)); // white, with the new palette
  canvas.SetPixel(1, 1, clRed);
  MemoryStream stream;
  bitmap.SaveToStream(stream);
  return stream.Bytes();
}

// The same picture as RLE8 (or RLE4) with the given compressed data.
Bytes RleImage(const Bytes& data, bool four = false) {
  Bytes image = ValidImage();
  image.resize(66);
  image.insert(image.end(), data.begin(), data.end());
  Put32(image, 2, static_cast<std::uint32_t>(image.size()));
  Put16(image, 28, four ? 4 : 8);
  Put32(image, 30, four ? 2 : 1);
  Put32(image, 34, static_cast<std::uint32_t>(data.size()));
  return image;
}

struct MalformedCase {
  const char* name;
  std::function<void(Bytes&)> spoil;
  const char* reason; // part of the message
};

TEST(BmpMalformedTest, EveryFaultIsRejectedWithItsReason) {
  const MalformedCase cases[] = {
      {"not a bitmap", [](Bytes& b) { b[0] = 'X'; }, "\"BM\""},
      {"file size beyond the bytes", [](Bytes& b) { Put32(b, 2, 91); }, "claims 91 bytes"},
      {"unknown header size", [](Bytes& b) { Put32(b, 14, 41); }, "header size 41"},
      {"width 0", [](Bytes& b) { Put32(b, 18, 0); }, "width 0"},
      {"negative width", [](Bytes& b) { Put32(b, 18, static_cast<std::uint32_t>(-5)); },
       "width -5"},
      {"height 0", [](Bytes& b) { Put32(b, 22, 0); }, "height 0"},
      {"two planes", [](Bytes& b) { Put16(b, 26, 2); }, "2 colour planes"},
      {"7 bits per pixel", [](Bytes& b) { Put16(b, 28, 7); }, "7 bits per pixel"},
      {"embedded JPEG", [](Bytes& b) { Put32(b, 30, 4); }, "compression 4"},
      {"RLE4 with 8 bits", [](Bytes& b) { Put32(b, 30, 2); }, "RLE4 with 8 bits"},
      {"bit fields with 8 bits", [](Bytes& b) { Put32(b, 30, 3); }, "bit fields with 8"},
      {"RLE rows top-down",
       [](Bytes& b) {
         Put32(b, 30, 1);
         Put32(b, 22, static_cast<std::uint32_t>(-3));
       },
       "top-down"},
      {"colour table larger than its room", [](Bytes& b) { Put32(b, 46, 1000000); },
       "colour table of 1000000 entries"},
      {"colour table larger than the bytes",
       [](Bytes& b) {
         Put32(b, 10, 0);
         Put32(b, 46, 200);
       },
       "colour table needs 800 bytes"},
      {"pixel offset beyond the end", [](Bytes& b) { Put32(b, 10, 5000); }, "beyond the end"},
      {"pixel offset inside the header", [](Bytes& b) { Put32(b, 10, 20); }, "inside the header"},
      {"pixel size beyond the bytes", [](Bytes& b) { Put32(b, 34, 100000); },
       "claims 100000 bytes of pixel data"},
      {"huge picture in a small file",
       [](Bytes& b) {
         Put32(b, 18, 40000);
         Put32(b, 22, 40000);
       },
       "needs 1600000000 bytes, 24 left"},
      {"index beyond the colour table", [](Bytes& b) { b[66] = 7; }, "uses colour 7"},
      {"no colour table at all",
       [](Bytes& b) {
         Put32(b, 10, 54); // the pixels start right after the header
         Put32(b, 46, 0);
       },
       "colour 0 of a colour table with 0 entries"},
      {"RLE run beyond the colour table",
       [](Bytes& b) {
         b = RleImage({2, 7, 0, 1});
       },
       "uses colour 7"},
      {"RLE literal beyond the colour table",
       [](Bytes& b) {
         b = RleImage({0, 3, 1, 9, 1, 0, 0, 1});
       },
       "uses colour 9"},
      {"RLE4 run beyond the colour table",
       [](Bytes& b) {
         b = RleImage({2, 0x15, 0, 1}, true);
       },
       "uses colour 5"},
      {"truncated pixel data",
       [](Bytes& b) {
         b.resize(80);
         Put32(b, 2, 80);
       },
       "14 left"},
      {"RLE rows past the picture",
       [](Bytes& b) {
         b = RleImage({0, 0, 0, 0, 0, 0, 1, 1, 0, 1});
       },
       "past the end of the picture"},
      {"RLE without its end mark",
       [](Bytes& b) {
         b = RleImage({2, 1});
       },
       "end mark"},
      {"RLE jump out of the picture",
       [](Bytes& b) {
         b = RleImage({0, 2, 10, 0, 0, 1});
       },
       "jump leaves"},
      {"RLE literal group cut short",
       [](Bytes& b) {
         b = RleImage({0, 5, 1, 2});
       },
       "inside a group"},
      {"empty bit fields",
       [](Bytes& b) {
         b = ValidImage();
         Put16(b, 28, 16);
         Put32(b, 30, 3);
         Put32(b, 54, 0x7C00);
         Put32(b, 58, 0);
         Put32(b, 62, 0x1F);
       },
       "green bit field is empty"},
      {"overlapping bit fields",
       [](Bytes& b) {
         Put16(b, 28, 32);
         Put32(b, 30, 3);
         Put32(b, 54, 0xFF0000);
         Put32(b, 58, 0xFFFF00);
         Put32(b, 62, 0xFF);
       },
       "overlap"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = ValidImage();
    c.spoil(bytes);
    Bitmap bitmap(2, 1, pf24bit);
    bitmap.GetCanvas().SetPixel(0, 0, clRed);
    MemoryViewStream stream(bytes);
    try {
      bitmap.LoadFromStream(stream);
      ADD_FAILURE() << "loaded a bad image";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(bitmap.Width(), 2); // the bitmap lost nothing
    EXPECT_EQ(bitmap.ColorAt(0, 0), clRed);
  }
}

TEST(BmpMalformedTest, EveryTruncationIsRejected) {
  const Bytes full = ValidImage();
  for (std::size_t length = 1; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    if (length >= 6) {
      Put32(cut, 2, 0); // keep the file size from being the reason
    }
    MemoryViewStream stream(cut);
    Bitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromStream(stream), EInvalidGraphic);
  }
}

TEST(BmpMalformedTest, ValidRleWithLiteralsRunsAndJumpsDecodes) {
  // Bottom row: a literal 1 2 1 (padded), a run of two 2s; end of row; a jump by (1, 1); a
  // run of three 1s in the top row; end of picture. Untouched pixels keep index 0 (black).
  Bytes rle8 = RleImage({0, 3, 1, 2, 1, 0, 2, 2, 0, 0, 0, 2, 1, 1, 3, 1, 0, 1});
  const std::map<char, TColor> legend = {{'K', clBlack}, {'R', clRed}, {'.', clWhite}};
  Bitmap bitmap;
  MemoryViewStream stream(rle8);
  bitmap.LoadFromStream(stream);
  EXPECT_EQ(bitmap.Format(), pf8bit);
  EXPECT_TRUE(test::SamePicture(bitmap, *test::PictureFromText({"KRRRK", "KKKKK", "R.R.."}, legend),
                                "rle8"));

  // RLE4: a literal of three nibbles 1 2 1, then a run of alternating 2 and 1 that goes on
  // into the row's padding, as some encoders write it: the pixels past the width are dropped.
  Bytes rle4 = RleImage({0, 3, 0x12, 0x10, 5, 0x21, 0, 1}, true);
  MemoryViewStream stream4(rle4);
  bitmap.LoadFromStream(stream4);
  EXPECT_EQ(bitmap.Format(), pf4bit);
  EXPECT_TRUE(test::SamePicture(bitmap, *test::PictureFromText({"KKKKK", "KKKKK", "R.R.R"}, legend),
                                "rle4"));
}

// A one-row indexed picture of `width` pixels whose colour table has `entries` colours; `row`
// holds its stored bytes, padding included.
Bytes IndexedRow(int bits, int width, int entries, const Bytes& row) {
  Bytes image(54, 0);
  image[0] = 'B';
  image[1] = 'M';
  Put32(image, 14, 40);
  Put32(image, 18, static_cast<std::uint32_t>(width));
  Put32(image, 22, 1);
  Put16(image, 26, 1);
  Put16(image, 28, static_cast<std::uint32_t>(bits));
  Put32(image, 46, static_cast<std::uint32_t>(entries));
  for (int i = 0; i < entries; ++i) {
    image.insert(image.end(), {static_cast<std::uint8_t>(i), 0, 0, 0});
  }
  Put32(image, 10, static_cast<std::uint32_t>(image.size()));
  image.insert(image.end(), row.begin(), row.end());
  Put32(image, 2, static_cast<std::uint32_t>(image.size()));
  return image;
}

// Only the pixels count against a short colour table, never the bits that pad the row.
TEST(BmpMalformedTest, ColourIndexesAreCheckedInThePixelsOnly) {
  const struct {
    const char* name;
    int bits, width, entries;
    Bytes row;
    const char* reason; // nullptr: loads
  } cases[] = {
      {"1 bit, padding bits set", 1, 3, 1, {0x1F, 0xFF, 0xFF, 0xFF}, nullptr},
      {"1 bit, the last pixel set", 1, 3, 1, {0x20, 0, 0, 0}, "uses colour 1"},
      {"4 bits, padding nibble set", 4, 3, 3, {0x21, 0x0F, 0xFF, 0xFF}, nullptr},
      {"4 bits, the odd last pixel", 4, 3, 3, {0x21, 0x30, 0, 0}, "uses colour 3"},
      {"4 bits, a low nibble", 4, 3, 3, {0x24, 0x00, 0, 0}, "uses colour 4"},
      {"8 bits, padding bytes set", 8, 3, 2, {1, 0, 1, 0xFF}, nullptr},
      {"8 bits, the largest index named", 8, 3, 2, {1, 9, 4, 0}, "uses colour 9"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const Bytes image = IndexedRow(row.bits, row.width, row.entries, row.row);
    MemoryViewStream stream(image);
    Bitmap bitmap;
    if (row.reason == nullptr) {
      EXPECT_NO_THROW(bitmap.LoadFromStream(stream));
      EXPECT_EQ(bitmap.Width(), row.width);
      continue;
    }
    try {
      bitmap.LoadFromStream(stream);
      ADD_FAILURE() << "loaded a pixel beyond the colour table";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << e.what();
    }
  }
}

TEST(BmpMalformedTest, PackedDibFaultsAreRejected) {
  Bitmap bitmap;
  const Bytes tooShort = {40, 0, 0};
  EXPECT_THROW(bitmap.LoadFromPackedDib(tooShort), EInvalidGraphic);
  Bytes image = ValidImage();
  Bytes dib(image.begin() + 14, image.end());
  dib.resize(dib.size() - 1); // one pixel byte short
  EXPECT_THROW(bitmap.LoadFromPackedDib(dib), EInvalidGraphic);
}

} // namespace
} // namespace kinovaly
