/*
 * Tests how TGifFile::LoadGif reacts to damaged GIF data built with WriteGif and then altered byte
 * by byte. LoadError turns the EGifError a load throws into its text. Some files must fail with a
 * stated reason and leave no images. Others giflib accepts, and they must render the pictures
 * given as digits. Two sweeps cut a file at every length or overwrite random bytes, and require
 * only that a load fails or yields renders of the picture's size.
 */
#include "platform/gif/GifUnit.h"

#include "GifFiles.h"
#include "platform/core/MemoryStream.h"
#include "support/TestPictures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::GifDigits;
using test::GifImageLayout;
using test::GifLayout;

GifImageLayout Image(std::vector<std::string> rows, int left = 0, int top = 0) {
  GifImageLayout image;
  image.Rows = std::move(rows);
  image.Left = left;
  image.Top = top;
  return image;
}

// A 2 x 2 file of one image without a control block: header, screen, 8-colour map, then the
// image descriptor at byte 37.
constexpr std::size_t Descriptor = 37;
// 37 is 6 header bytes plus the 7-byte screen descriptor plus 8 x 3 bytes of global map. No
// extension comes first, since Control is left false.
Bytes TwoByTwo() { return test::WriteGif({{Image({"01", "23"})}}); }

// The descriptor is ',' followed by left, top, width and height as little-endian 16-bit values, so
// width sits at +5..+6 and height at +7..+8. For example, 40000 = 0x9C40 becomes the bytes 0x40
// and 0x9C. The EXPECT_EQ checks that the offset still lands on the separator.
Bytes WithImageSize(int width, int height) {
  Bytes bytes = TwoByTwo();
  EXPECT_EQ(bytes[Descriptor], ',');
  bytes[Descriptor + 5] = width & 0xFF;
  bytes[Descriptor + 6] = width >> 8 & 0xFF;
  bytes[Descriptor + 7] = height & 0xFF;
  bytes[Descriptor + 8] = height >> 8 & 0xFF;
  return bytes;
}

// Loads the bytes; the error's text, or empty when the file was read.
std::string LoadError(TGifFile& gif, const Bytes& bytes) {
  MemoryStream stream(bytes);
  try {
    // Only EGifError is caught; any other exception escapes and fails the test.
    gif.LoadGif(stream);
  } catch (const EGifError& e) {
    return e.what();
  }
  return "";
}

TEST(GifMalformedTest, UnreadableFilesGiveTheReason) {
  // Keeps header, screen and map, then ends the file, giving a well-formed file with no image
  // record.
  Bytes noImage = TwoByTwo();
  noImage.resize(Descriptor);
  noImage.push_back(';');
  // The last byte is the trailer ';', so 'x' becomes an unknown record right after image 1.
  Bytes unknownRecord = TwoByTwo();
  unknownRecord.back() = 'x';
  const Bytes twoImages = test::WriteGif({{Image({"01", "23"}), Image({"32", "10"})}});
  Bytes garbled = TwoByTwo();
  // The image descriptor takes 10 bytes, the LZW minimum code size sits at +10 and the first
  // sub-block length at +11.
  garbled[Descriptor + 12] = 0xFF; // the first byte of LZW data: codes beyond the table

  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;
  };
  const std::string prefix = "GIF file cannot be read: ";
  // The oversized cases show that a declared size is weighed against the bytes still in the file
  // before any decoding. The cut case drops the trailer and the end of image 2's data.
  const Case cases[] = {
      {"40000 x 40000 image in a 2 x 2 file", WithImageSize(40000, 40000),
       prefix + "image 1 declares 40000 x 40000 pixels, more than the 6 bytes left can hold"},
      {"65535 x 65535 image", WithImageSize(65535, 65535),
       prefix + "image 1 declares 65535 x 65535 pixels, more than the 6 bytes left can hold"},
      {"image without pixels", WithImageSize(0, 2), prefix + "image 1 has no pixels (0 x 2)"},
      {"last image cut short", Bytes(twoImages.begin(), twoImages.end() - 4),
       prefix + "image 2, row 0: Failed to read from given file"},
      {"LZW data that makes no sense", garbled,
       prefix + "image 1, row 0: Image is defective, decoding aborted"},
      {"version 88a",
       [] {
         Bytes bytes = TwoByTwo();
         // Byte 4 is the '9' of "GIF89a".
         bytes[4] = '8';
         return bytes;
       }(),
       prefix + "the header does not begin with GIF87a or GIF89a"},
      {"header cut short", {'G', 'I', 'F', '8'}, prefix + "the header is cut short"},
      {"screen descriptor cut short",
       {'G', 'I', 'F', '8', '9', 'a', 2, 0},
       prefix + "the screen descriptor: No screen descriptor detected"},
      {"no image", noImage, prefix + "it holds no image"},
      {"unknown record", unknownRecord,
       prefix + "the record after image 1: Wrong record type detected"},
  };
  // Each case loads into a fresh TGifFile. ImageCount 0 shows that a failed load keeps no images
  // it had already read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGifFile gif;
    EXPECT_EQ(LoadError(gif, c.bytes), c.message);
    EXPECT_EQ(gif.ImageCount(), 0);
  }
}

// A 20000 x 1 image and a 1 x 20000 image give a 20000 x 20000 picture. Image 2 is named because
// it is the one that makes the size too large.
TEST(GifMalformedTest, AnimationsLargerThanABitmapAreRefused) {
  // Each image is small, but the picture of the largest width by the largest height is not.
  const GifLayout layout = {
      {Image({std::string(20000, '0')}), Image(std::vector<std::string>(20000, "0"))}};
  TGifFile gif;
  EXPECT_EQ(LoadError(gif, test::WriteGif(layout)),
            "GIF file cannot be read: image 2 of 1 x 20000 pixels makes the animation too large");
}

TEST(GifMalformedTest, WhatGiflibLetsThroughIsRenderedSafely) {
  // The braces set Images, ScreenWidth 0, ScreenHeight 0 and Trailer false.
  Bytes noTrailer = test::WriteGif({{Image({"01", "23"})}, 0, 0, false});
  GifLayout twoColours = {{Image({"0123"})}};
  twoColours.Images[0].LocalColors = {clRed, clLime}; // pixel values 2 and 3 have no colour
  // The screen is given as 2 x 2, and the second image at (5, 1) lies wholly outside it, so the
  // second picture equals the first.
  GifLayout offScreen = {{Image({"11", "11"}), Image({"33", "33"}, 5, 1)}, 2, 2};

  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::vector<std::string>> pictures;
  };
  // Traced for the colour map case: pixel 0 is red (digit 1), 1 is lime (digit 2), and 2 and 3
  // have no entry and become black (digit 0), giving "1200".
  const Case cases[] = {
      {"file without its trailer", noTrailer, {{"01", "23"}}},
      {"pixel values beyond the colour map are black", test::WriteGif(twoColours), {{"1200"}}},
      {"image outside the logical screen and the picture",
       test::WriteGif(offScreen),
       {{"11", "11"}, {"11", "11"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGifFile gif;
    // ASSERT stops a case whose load failed before it renders anything.
    ASSERT_EQ(LoadError(gif, c.bytes), "");
    ASSERT_EQ(gif.ImageCount(), static_cast<int>(c.pictures.size()));
    Bitmap target;
    for (const auto& rows : c.pictures) {
      gif.RenderNext(target);
      EXPECT_TRUE(test::SamePicture(target, *test::PictureFromText(rows, GifDigits), c.name));
    }
  }
}

TEST(GifMalformedTest, TruncatedFilesFailUnlessCutBetweenRecords) {
  GifImageLayout second = Image({"3210", "0123"}, 1, 1);
  second.Control = true;
  second.Delay = 7;
  const Bytes bytes = test::WriteGif({{Image({"0123", "3210"}), second}});
  // Cut right before or after the second image's control block, the file reads as one
  // image: nothing tells such a file from one that only lacks its trailer.
  const Bytes control = {0x21, 0xF9, 0x04};
  const auto at = std::search(bytes.begin(), bytes.end(), control.begin(), control.end());
  ASSERT_NE(at, bytes.end());
  const std::size_t controlStart = static_cast<std::size_t>(at - bytes.begin());
  // Every proper prefix is tried. Length size - 1 is the whole file minus its trailer, which still
  // reads as both images with the second one's delay.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    TGifFile gif;
    const std::string error = LoadError(gif, Bytes(bytes.begin(), bytes.begin() + length));
    if (length == controlStart || length == controlStart + 8) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(gif.ImageCount(), 1);
    } else if (length == bytes.size() - 1) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(gif.ImageCount(), 2);
      EXPECT_EQ(gif.ImageDelay(2), 7);
    } else {
      EXPECT_NE(error, "");
    }
  }
}

TEST(GifMalformedTest, DamagedBytesFailCleanly) {
  GifImageLayout second = Image({"3210", "0123", "1111"}, 1, 1);
  second.Control = true;
  second.TransparentIndex = 1;
  second.Disposal = 3;
  const Bytes original = test::WriteGif({{Image({"0123", "3210"}), second}});
  // A fixed seed makes the 2000 damaged files the same on every run, and each one has 1 to 3 bytes
  // overwritten.
  std::mt19937 random(99);
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    Bytes bytes = original;
    const int damage = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < damage; ++i) {
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    TGifFile gif;
    if (LoadError(gif, bytes).empty()) {
      Bitmap target;
      // Runs to ImageCount inclusive, so the last render wraps back to image 1. Every render, the
      // wrap included, must give a bitmap of the file's own size.
      for (int i = 0; i <= gif.ImageCount(); ++i) {
        gif.RenderNext(target);
        EXPECT_EQ(target.Width(), gif.Width());
        EXPECT_EQ(target.Height(), gif.Height());
      }
    }
  }
}

} // namespace
} // namespace kinovaly
