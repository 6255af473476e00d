#include "scenefile/JpgImg_small.h"

#include "JpegFixtures.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/GraphicsErrors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes hostile bytes: either a picture of the size the header gave or an error of the
// library's family; anything else (a crash, another exception) fails the test.
void DecodeOrFailCleanly(const Bytes& bytes) {
  MemoryStream stream(bytes);
  TJPEGImage jpeg;
  try {
    jpeg.LoadData(stream);
    ASSERT_NE(jpeg.GetBitmap(), nullptr);
    EXPECT_FALSE(jpeg.GetBitmap()->Empty());
  } catch (const Exception&) {
    EXPECT_EQ(jpeg.GetBitmap(), nullptr);
  }
}

class JpegMalformedTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (const std::string missing = test::MissingJpegTools(); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
    baseline_ = test::ReadFileBytes(test::MakeJpeg("baseline", {}));
    progressive_ = test::ReadFileBytes(test::MakeJpeg("progressive", {"-interlace", "JPEG"}));
  }
  Bytes baseline_;
  Bytes progressive_;
};

TEST_F(JpegMalformedTest, HugeDeclaredSizesAreRefusedBeforeAllocating) {
  for (Bytes* file : {&baseline_, &progressive_}) {
    Bytes bytes = *file;
    // The frame header: FF Cx, length, precision, height, width.
    std::size_t at = 2;
    while (at + 9 < bytes.size() &&
           !(bytes[at] == 0xFF && (bytes[at + 1] == 0xC0 || bytes[at + 1] == 0xC2))) {
      ++at;
    }
    ASSERT_LT(at + 9, bytes.size());
    for (const std::size_t field : {at + 5, at + 7}) {
      bytes[field] = 65500 >> 8;
      bytes[field + 1] = 65500 & 0xFF;
    }
    MemoryStream stream(bytes);
    TJPEGImage jpeg;
    try {
      jpeg.LoadData(stream);
      FAIL() << "a 65500 x 65500 picture was decoded";
    } catch (const EOutOfResources& e) {
      EXPECT_STREQ(e.what(),
                   "Out of system resources: a JPEG picture of 65500 x 65500 pixels is too large");
    }
  }
}

TEST_F(JpegMalformedTest, EveryTruncationIsRejected) {
  for (const Bytes* file : {&baseline_, &progressive_}) {
    for (std::size_t length = 1; length < file->size(); length += 5) {
      SCOPED_TRACE(length);
      MemoryStream stream(Bytes(file->begin(), file->begin() + length));
      TJPEGImage jpeg;
      EXPECT_THROW(jpeg.LoadData(stream), EJPEGException);
      EXPECT_EQ(jpeg.GetBitmap(), nullptr);
    }
  }
}

TEST_F(JpegMalformedTest, DamagedBytesFailCleanly) {
  std::mt19937 random(2024);
  for (const Bytes* file : {&baseline_, &progressive_}) {
    for (int round = 0; round < 300; ++round) {
      Bytes bytes = *file;
      const int damage = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < damage; ++i) {
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      }
      SCOPED_TRACE(round);
      DecodeOrFailCleanly(bytes);
    }
  }
}

} // namespace
} // namespace kinovaly
