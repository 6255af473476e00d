/*
 * Checks that TJPEGImage::LoadData decodes colour, progressive, grayscale and commented JPEGs
 * exactly as djpeg's BMP output, with the right pixel format and palette. It also checks that
 * bytes after the end marker are ignored and that the whole stream is read whatever its position.
 * Damaged or unsupported files must raise EJPEGException with a fixed message, print nothing on
 * stderr and leave no bitmap. Every test is skipped when convert or djpeg is missing, because the
 * fixtures need both.
 */
#include "scenefile/JpgImg_small.h"

#include "JpegFixtures.h"
#include "platform/core/MemoryStream.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes the bytes; the message of the error (and libjpeg's first warning after a bar), or
// empty when the picture was decoded.
std::string Decode(TJPEGImage& jpeg, const Bytes& bytes) {
  MemoryStream stream(bytes);
  try {
    jpeg.LoadData(stream);
  } catch (const EJPEGException& e) {
    // With a warning, what() "There are warnings" and the first warning "Premature end of JPEG
    // file" give "There are warnings | Premature end of JPEG file".
    return e.FirstWarning().empty() ? e.what() : e.what() + (" | " + e.FirstWarning());
  }
  return "";
}

// The palette expected of an 8-bit grayscale picture: entry i is the grey RGB(i, i, i).
Palette GreyTable() {
  Palette grey;
  for (int i = 0; i < 256; ++i) {
    grey.push_back(RGB(i, i, i));
  }
  return grey;
}

class JpegImageTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (const std::string missing = test::MissingJpegTools(); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
  }
};

TEST_F(JpegImageTest, DecodesAsLibjpegsBmpOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    TPixelFormat format;
  };
  // FF FE is the JPEG comment marker. Stuffing keeps FF followed by a non-zero byte out of
  // entropy-coded data, so finding the pair shows that convert wrote a comment. Only the "comment"
  // case may contain it.
  const Bytes commentMarker = {0xFF, 0xFE};
  const Case cases[] = {
      {"colour_420", {"-sampling-factor", "2x2", "-quality", "85"}, pf24bit},
      {"colour_444_progressive", {"-sampling-factor", "1x1", "-interlace", "JPEG"}, pf24bit},
      {"grayscale", {"-colorspace", "Gray"}, pf8bit},
      {"comment", {"-set", "comment", "a comment for the marker processor"}, pf24bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = test::MakeJpeg(c.name, c.options);
    const Bytes bytes = test::ReadFileBytes(path);
    const bool hasComment = std::search(bytes.begin(), bytes.end(), commentMarker.begin(),
                                        commentMarker.end()) != bytes.end();
    EXPECT_EQ(hasComment, std::string(c.name) == "comment");
    TJPEGImage jpeg;
    ASSERT_EQ(Decode(jpeg, bytes), "");
    // An ASSERT rather than an EXPECT, because the lines below dereference the bitmap.
    ASSERT_NE(jpeg.GetBitmap(), nullptr);
    const Bitmap& picture = *jpeg.GetBitmap();
    EXPECT_EQ(picture.Format(), c.format);
    EXPECT_EQ(picture.Width(), 37);
    EXPECT_EQ(picture.Height(), 23);
    // Grayscale pictures carry the 256-grey palette and 24-bit pictures none; the colour table
    // must equal the palette in both cases.
    EXPECT_EQ(picture.GetPalette(), c.format == pf8bit ? GreyTable() : Palette{});
    EXPECT_EQ(picture.ColorTable(), picture.GetPalette());
    EXPECT_TRUE(test::SamePicture(picture, *test::DjpegPicture(path), c.name));
    // The loaded data must equal the file's bytes unchanged.
    EXPECT_EQ(jpeg.Data().Bytes(), bytes);
  }
}

TEST_F(JpegImageTest, BytesAfterTheEndMarkerAreIgnored) {
  const auto path = test::MakeJpeg("trailing", {});
  Bytes bytes = test::ReadFileBytes(path);
  // The appended bytes include FF D8, a start-of-image marker, which still must not start a second
  // picture or spoil the first.
  bytes.insert(bytes.end(), {0x00, 0x12, 0xFF, 0xD8, 0x34});
  TJPEGImage jpeg;
  ASSERT_EQ(Decode(jpeg, bytes), "");
  EXPECT_TRUE(test::SamePicture(*jpeg.GetBitmap(), *test::DjpegPicture(path), "trailing"));
}

TEST_F(JpegImageTest, RejectsWarningsErrorsAndOtherColourSpacesSilently) {
  const Bytes colour = test::ReadFileBytes(test::MakeJpeg("whole", {}));
  ASSERT_GT(colour.size(), 100u);
  // The file must end in the FF D9 end marker, so dropping two bytes in the "end marker missing"
  // case removes exactly that marker.
  ASSERT_EQ(colour[colour.size() - 2], 0xFF);
  ASSERT_EQ(colour[colour.size() - 1], 0xD9);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;
  };
  const Case cases[] = {
      {"cut in half", Bytes(colour.begin(), colour.begin() + colour.size() / 2),
       "There are warnings | Premature end of JPEG file"},
      {"end marker missing", Bytes(colour.begin(), colour.end() - 2),
       "There are warnings | Premature end of JPEG file"},
      {"CMYK", test::ReadFileBytes(test::MakeJpeg("cmyk", {"-colorspace", "CMYK"})),
       "JPEG colour space CMYK is not supported: BMP output must be grayscale or RGB"},
      {"not a JPEG",
       {'G', 'I', 'F', '8', '9', 'a', 0, 0},
       "Not a JPEG file: starts with 0x47 0x49"},
      {"no image", {0xFF, 0xD8, 0xFF, 0xD9}, "JPEG datastream contains no image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TJPEGImage jpeg;
    // A good picture is loaded first, so the null bitmap checked below shows that a failed load
    // discards the previous picture.
    MemoryStream good(colour);
    jpeg.LoadData(good);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Decode(jpeg, c.bytes), c.message);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // libjpeg prints nothing
    EXPECT_EQ(jpeg.GetBitmap(), nullptr);
  }
}

TEST_F(JpegImageTest, LoadDataTakesTheWholeStreamWhateverItsPosition) {
  const auto path = test::MakeJpeg("positioned", {});
  MemoryStream stream(test::ReadFileBytes(path));
  // The position is set halfway, yet the picture must still match djpeg's, which shows that
  // LoadData reads from the start.
  stream.SetPosition(stream.Size() / 2);
  TJPEGImage jpeg;
  jpeg.LoadData(stream);
  ASSERT_NE(jpeg.GetBitmap(), nullptr);
  EXPECT_TRUE(test::SamePicture(*jpeg.GetBitmap(), *test::DjpegPicture(path), "positioned"));

  // An empty stream loads without an exception and clears both the data and the bitmap.
  MemoryStream empty;
  jpeg.LoadData(empty);
  EXPECT_EQ(jpeg.Data().Size(), 0);
  EXPECT_EQ(jpeg.GetBitmap(), nullptr);
}

} // namespace
} // namespace kinovaly
