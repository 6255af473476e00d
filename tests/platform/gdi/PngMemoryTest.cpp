// How much memory writing a picture as PNG takes through operator new: a row in the form the
// encoder takes, never a copy of the whole picture (a 1,080-byte RLE bitmap may describe
// 65535 x 4095 pixels, which would need 805 MB more as red, green, blue bytes).
//
// This program counts every allocation made through operator new, so it runs on its own.

#include "platform/core/FileStream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngWriter.h"
#include "support/AllocationCounter.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kinovaly {
namespace {

TEST(PngMemory, RowsAreConvertedOneAtATime) {
  constexpr int Width = 3000, Height = 2000; // 18 MB as red, green, blue bytes
  const auto dir = test::MakeScratchSubdir("png-memory");
  for (const TPixelFormat format : {pf8bit, pf24bit}) {
    SCOPED_TRACE(std::to_string(BitsPerPixel(format)) + "-bit");
    Bitmap picture(Width, Height, format);
    const auto path = dir / (std::to_string(BitsPerPixel(format)) + ".png");
    {
      FileStream file = FileStream::CreateOrTruncate(path);
      const std::size_t before = test::AllocatedBytes();
      test::ResetPeakAllocation();
      WritePng(picture, file);
      // A row as pixel values and as red, green, blue bytes: 21,000 bytes.
      EXPECT_LE(test::PeakAllocatedBytes() - before, std::size_t{64} << 10);
    }
    const auto written = test::LoadPng(path);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->Width(), Width);
    EXPECT_EQ(written->Height(), Height);
  }
}

} // namespace
} // namespace kinovaly
