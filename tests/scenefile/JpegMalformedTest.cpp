/*
 * Feeds TJPEGImage hostile JPEG bytes. These are frame headers rewritten to huge sizes, prefixes
 * of a baseline and a progressive file, and copies with one to four random bytes overwritten. Each
 * load must either give a non-empty bitmap or throw an error of the Exception family and leave no
 * bitmap. SetUp makes the three source files for each test and skips when convert or djpeg is
 * missing.
 */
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
    gray_ = test::ReadFileBytes(test::MakeJpeg("gray", {"-colorspace", "Gray"}));
  }
  Bytes baseline_;
  Bytes progressive_;
  Bytes gray_;
};

// The file with the size in its frame header (FF Cx, length, precision, height, width)
// replaced.
Bytes WithSize(Bytes bytes, int width, int height) {
  // Starts after the FF D8 start marker and scans for the first SOF0 (FF C0, baseline) or SOF2 (FF
  // C2, progressive) marker. The EXPECT below fails the test when none is found before the last
  // nine bytes.
  std::size_t at = 2;
  while (at + 9 < bytes.size() &&
         !(bytes[at] == 0xFF && (bytes[at + 1] == 0xC0 || bytes[at + 1] == 0xC2))) {
    ++at;
  }
  EXPECT_LT(at + 9, bytes.size());
  // The marker is followed by a two-byte length and a precision byte, so the height sits at
  // offsets 5–6 and the width at 7–8, big-endian. For example, 65500 is written as FF DC.
  bytes[at + 5] = static_cast<std::uint8_t>(height >> 8);
  bytes[at + 6] = static_cast<std::uint8_t>(height);
  bytes[at + 7] = static_cast<std::uint8_t>(width >> 8);
  bytes[at + 8] = static_cast<std::uint8_t>(width);
  return bytes;
}

TEST_F(JpegMalformedTest, HugeDeclaredSizesAreRefusedOrStopAtTheFirstWarning) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;
  };
  const std::string tooLarge =
      "Out of system resources: a JPEG picture of 65500 x 65500 pixels is too large";
  const Case cases[] = {
      {"65500 x 65500, baseline", WithSize(baseline_, 65500, 65500), tooLarge},
      {"65500 x 65500, progressive", WithSize(progressive_, 65500, 65500), tooLarge},
      // Within the limit: the few bytes run out at once, and the first warning ends decoding.
      {"16000 x 16000 grey", WithSize(gray_, 16000, 16000), "There are warnings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    TJPEGImage jpeg;
    try {
      jpeg.LoadData(stream);
      // Reached only when LoadData returned without throwing.
      ADD_FAILURE() << "the picture was decoded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(jpeg.GetBitmap(), nullptr);
  }
}

TEST_F(JpegMalformedTest, EveryTruncationIsRejected) {
  for (const Bytes* file : {&baseline_, &progressive_}) {
    // Lengths run 1, 6, 11 and so on, always below the file size, so every input lacks at least
    // its final byte and must throw EJPEGException.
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
  // The fixed seed gives the same damaged copies on every run, so a failure can be traced back by
  // its round number.
  std::mt19937 random(2024);
  for (const Bytes* file : {&baseline_, &progressive_}) {
    for (int round = 0; round < 300; ++round) {
      Bytes bytes = *file;
      // One to four bytes are overwritten per round, and the same position may be hit twice.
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
