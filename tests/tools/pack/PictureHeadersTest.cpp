/*
 * Tests the header readers on small pictures and clips that the fixtures write to a scratch
 * directory: BMP with three header versions and a top-down layout, baseline and progressive JPEG,
 * GIF and AVI. For each file the format signature must be recognised and the expected width and
 * height read back. Each shorter prefix of the file is also read, and it must give either no size
 * or exactly the full size. A second test feeds headers of the wrong format or with broken fields
 * and expects no size at all.
 */
#include "tools/pack/PictureHeaders.h"
#include "MediaFixtures.h"

#include "support/TestSupport.h"
#include "tools/ByteLayout.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

TEST(PictureHeaders, SizesOfRealFiles) {
  // Each generated file goes into this test's own scratch subdirectory. The fixtures return the
  // bytes they wrote, so the cases hold the file contents directly.
  const auto dir = test::MakeScratchSubdir("picture-headers");
  struct Case {
    const char* name;
    PictureFormat format;
    std::vector<std::uint8_t> bytes;
    PictureSize size;
  };
  // The top-down BMP is built by hand: "BM", a zero file size, zero reserved bytes, pixel offset
  // 54, info header size 40, width 6 and height -2. A negative height means rows are stored
  // top-down, and the expected height of 2 requires the reader to take its magnitude.
  const Case cases[] = {
      {"BMP with a version 5 header",
       PictureFormat::Bmp,
       test::MakePicture(dir / "a.bmp", 7, 5),
       {7, 5}},
      {"BMP with a version 3 header",
       PictureFormat::Bmp,
       test::MakePicture(dir / "b.bmp", 9, 4, "BMP3"),
       {9, 4}},
      {"BMP with a core header",
       PictureFormat::Bmp,
       test::MakePicture(dir / "c.bmp", 3, 11, "BMP2"),
       {3, 11}},
      {"top-down BMP",
       PictureFormat::Bmp,
       test::Bytes().Raw({'B', 'M'}).I32(0).I32(0).I32(54).I32(40).I32(6).I32(-2).data,
       {6, 2}},
      {"baseline JPEG", PictureFormat::Jpeg, test::MakePicture(dir / "a.jpg", 7, 5), {7, 5}},
      {"progressive JPEG",
       PictureFormat::Jpeg,
       test::MakePicture(dir / "b.jpg", 12, 3, "", {"-interlace", "Plane"}),
       {12, 3}},
      {"GIF", PictureFormat::Gif, test::MakePicture(dir / "a.gif", 13, 2), {13, 2}},
      {"AVI", PictureFormat::Avi, test::MakeClip(dir / "a.avi", 16, 6), {16, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(HasPictureSignature(c.format, c.bytes));
    const auto size = ReadPictureSize(c.format, c.bytes);
    // A failed ASSERT returns from the whole test, so the cases after it are not run.
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->Width, c.size.Width);
    EXPECT_EQ(size->Height, c.size.Height);

    // Every shorter piece of the file is read safely: a size only when the header is whole.
    for (std::size_t length = 0; length < c.bytes.size(); ++length) {
      // The length runs from 0 to size - 1, so every strict prefix is tried, including the empty
      // one. The span points into the same buffer, so no bytes are copied.
      const std::span<const std::uint8_t> cut(c.bytes.data(), length);
      const auto cutSize = ReadPictureSize(c.format, cut);
      // A prefix that still holds the whole header may legitimately yield a size. The rule being
      // checked is that a cut file never yields a different size.
      if (cutSize) {
        EXPECT_EQ(*cutSize, c.size) << "cut at " << length;
      }
    }
  }
}

TEST(PictureHeaders, WrongOrBrokenHeadersGiveNoSize) {
  struct Case {
    const char* name;
    PictureFormat format;
    std::vector<std::uint8_t> bytes;
  };
  // Each case breaks one rule. The BMP cases have a zero width, or an info header size of 8 that
  // matches no known header. The first JPEG has SOS straight after SOI with no frame header. The
  // second has a segment length of 1, below the 2 bytes the length field itself takes. The third
  // has a stray byte where a marker should start. One AVI's LIST size reaches far beyond the
  // buffer, and the other has only a JUNK chunk and no hdrl list.
  const Case cases[] = {
      {"PNG given as BMP", PictureFormat::Bmp, {0x89, 'P', 'N', 'G', 13, 10, 26, 10}},
      {"BMP of width 0", PictureFormat::Bmp,
       test::Bytes().Raw({'B', 'M'}).I32(0).I32(0).I32(54).I32(40).I32(0).I32(5).data},
      {"BMP with an unknown header size", PictureFormat::Bmp,
       test::Bytes().Raw({'B', 'M'}).I32(0).I32(0).I32(54).I32(8).I32(3).I32(5).data},
      {"JPEG whose data begins before a frame header",
       PictureFormat::Jpeg,
       {0xFF, 0xD8, 0xFF, 0xDA, 0, 2}},
      {"JPEG with a segment length below 2",
       PictureFormat::Jpeg,
       {0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0xFF, 0xC0, 0, 11, 8, 0, 5, 0, 7}},
      {"JPEG with garbage between segments",
       PictureFormat::Jpeg,
       {0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0x12}},
      {"AVI whose list claims more than the file", PictureFormat::Avi,
       test::Bytes()
           .Raw({'R', 'I', 'F', 'F'})
           .I32(100)
           .Raw({'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T'})
           .U32(0xFFFFFFF0)
           .Raw({'h', 'd', 'r', 'l'})
           .data},
      {"AVI without a main header", PictureFormat::Avi,
       test::Bytes()
           .Raw({'R', 'I', 'F', 'F'})
           .I32(16)
           .Raw({'A', 'V', 'I', ' ', 'J', 'U', 'N', 'K'})
           .I32(0)
           .data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the size reader is checked here; signature detection is not asserted for these inputs.
    EXPECT_FALSE(ReadPictureSize(c.format, c.bytes).has_value());
  }
}

} // namespace
} // namespace kinovaly
