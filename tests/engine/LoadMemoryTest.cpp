// How much memory loading a saver file takes at its peak. The file is read through a file
// stream, so the compressed data is only ever held one chunk at a time; the body is held
// once, and pictures are decoded from it in place, so that a large picture costs its bytes in
// the body and its decoded image, and nothing more besides the scene's background, which the
// load builds at the picture size.
//
// This program counts every allocation made through operator new, so it runs on its own.

#include "SceneFixtures.h"

#include "platform/core/FileStream.h"
#include "platform/gdi/PictureMemory.h"
#include "scenefile/SaverTrailer.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"
#include "tools/authoring/SaverFileWriter.h"
#include "tools/scenewriter/RecordWriters.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace kinovaly {
namespace {

TEST(LoadMemory, TheBodyIsHeldOnceAndPicturesAreNotCopied) {
  // A background picture of noise, which the LZH coding cannot shrink, in a saver file.
  constexpr int Width = 1200, Height = 1000;
  const std::filesystem::path saver = test::MakeScratchSubdir("memory") / "noise.scr";
  std::size_t bodySize = 0;
  std::size_t pictureSize = 0;
  {
    Bitmap noise(Width, Height, pf24bit);
    std::mt19937 generator(7);
    for (int y = 0; y < Height; ++y) {
      for (int i = 0; i < noise.Stride(); ++i) {
        noise.ScanLine(y)[i] = static_cast<std::uint8_t>(generator());
      }
    }
    pictureSize = static_cast<std::size_t>(noise.Stride()) * Height;
    SceneRecord scene;
    MemoryStream picture;
    noise.SaveToStream(picture);
    scene.BackgroundPicture = picture.TakeBytes();
    MemoryStream body;
    WriteSceneBody(body, scene, 16);
    bodySize = body.View().size();
    MemoryStream file;
    WriteSaverFile(file, std::vector<std::uint8_t>(1000, 'P'), body.View());
    test::WriteFileBytes(saver, file.Bytes());
  }

  std::size_t backgroundSize = 0;
  const std::size_t before = test::AllocatedBytes();
  test::ResetPeakAllocation();
  // Pixels are not taken through operator new; the budget around the load counts them.
  const PictureBudget pixels(std::int64_t{1} << 40);
  {
    TKinovalyScene scene;
    backgroundSize = std::size_t{4} * static_cast<std::size_t>(scene.ScreenWidth) *
                     static_cast<std::size_t>(scene.ScreenHeight);
    FileStream file = FileStream::OpenRead(saver);
    LocateScene(file);
    scene.LoadContainer(file);
    ASSERT_FALSE(scene.LoadFailed) << scene.LoadFailureReason;
    ASSERT_EQ(scene.BackgroundPicture->Width(), Width);
  }
  // Both peaks added: at least the peak of both together.
  const std::size_t peak =
      test::PeakAllocatedBytes() - before + static_cast<std::size_t>(pixels.Peak());
  std::cout << "peak while loading: " << peak << " bytes for a body of " << bodySize
            << " bytes, a picture of " << pictureSize << " bytes and a background of "
            << backgroundSize << " bytes\n";
  EXPECT_GE(static_cast<std::size_t>(pixels.Peak()), pictureSize) << "the picture was counted";
  // The body once, the decoded picture, the background, and room for the chunk buffers, the
  // file's read-ahead and the scene's own small bitmaps.
  EXPECT_LE(peak, bodySize + pictureSize + backgroundSize + (std::size_t{1} << 20));
}

} // namespace
} // namespace kinovaly
