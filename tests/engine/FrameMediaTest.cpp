// Frames with embedded media (from version 15): the JPEG picture and its bytes, a bitmap
// beside the media, media of length 0, kinds the player does not know, and clips.

#include "SceneFixtures.h"

#include "ClipTestSupport.h"
#include "GifFiles.h"
#include "platform/avifile/AVIFile.h"
#include "platform/core/BinaryIO.h"
#include "platform/core/TempFiles.h"
#include "scenefile/JpegFixtures.h"
#include "scenefile/JpgImg_small.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"
#include "support/clips/RleAviWriter.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A scene with one sprite whose frames are `frames`, loaded at `version`.
std::unique_ptr<TKinovalyScene> LoadFrames(std::vector<FrameRecord> frames, int version = 16) {
  SceneRecord scene;
  scene.Sprites.resize(1);
  scene.Sprites[0].Frames = std::move(frames);
  scene.Sprites[0].SpriteName = "after the frames";
  return test::LoadScene(test::SceneFile(scene, version));
}

FrameRecord MediaFrame(std::int32_t kind, Bytes bytes) {
  FrameRecord frame;
  frame.HasMedia = true;
  frame.MediaKind = kind;
  frame.Media = MediaRecord{std::move(bytes), "clip.avi"};
  return frame;
}

class FrameMediaTest : public testing::Test {
protected:
  void SetUp() override {
    if (const std::string missing = test::MissingJpegTools(); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
    jpegFile = test::MakeJpeg("frame", {});
    jpeg = test::ReadFileBytes(jpegFile);
  }

  std::filesystem::path jpegFile;
  Bytes jpeg;
  test::BoxRecorder boxes;
};

TEST_F(FrameMediaTest, AJpegFrameShowsItsPictureAndKeepsItsBytes) {
  const auto scene = LoadFrames({MediaFrame(1, jpeg)});
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  const TFrame& frame = *scene->SpriteList[0]->Frames()[0];
  EXPECT_TRUE(frame.HasMedia);
  EXPECT_EQ(frame.MediaKind, 1);
  EXPECT_EQ(frame.MediaSize, static_cast<std::int32_t>(jpeg.size()));
  EXPECT_EQ(frame.MediaData.Bytes(), jpeg);
  EXPECT_TRUE(test::SamePicture(*frame.BasePicture, *test::DjpegPicture(jpegFile), "jpeg-frame"));
  EXPECT_EQ(scene->SpriteList[0]->SpriteName, "after the frames");
}

// A GIF frame keeps its file object for the animation and shows its first image; the bytes
// are not kept.
TEST_F(FrameMediaTest, AGifFrameKeepsItsFileObjectAndShowsImageOne) {
  test::GifLayout layout;
  for (const char* row : {"123", "456"}) {
    test::GifImageLayout image;
    image.Rows = {row, "000"};
    layout.Images.push_back(image);
  }
  const Bytes gif = test::WriteGif(layout);
  const auto scene = LoadFrames({MediaFrame(2, gif)}, 15);
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  const TFrame& frame = *scene->SpriteList[0]->Frames()[0];
  EXPECT_EQ(frame.MediaKind, 2);
  EXPECT_EQ(frame.MediaSize, static_cast<std::int32_t>(gif.size()));
  EXPECT_EQ(frame.MediaData.Size(), 0);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<TGifFile>>(frame.MediaObject));
  EXPECT_EQ(std::get<std::unique_ptr<TGifFile>>(frame.MediaObject)->ImageCount(), 2);
  const auto expected = test::PictureFromText({"123", "000"}, test::GifDigits);
  EXPECT_TRUE(test::SamePicture(*frame.BasePicture, *expected, "gif-frame"));
  EXPECT_EQ(scene->SpriteList[0]->SpriteName, "after the frames");
}

// Both media and a bitmap: the bitmap replaces the media's picture, and the JPEG's bytes stay.
TEST_F(FrameMediaTest, ABitmapBesideTheMediaReplacesItsPicture) {
  FrameRecord frame = MediaFrame(1, jpeg);
  frame.Bitmap = test::BmpFile(5, 4, 3);
  const auto scene = LoadFrames({frame});
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  const TFrame& read = *scene->SpriteList[0]->Frames()[0];
  Bitmap expected;
  MemoryViewStream bitmap(frame.Bitmap);
  expected.LoadFromStream(bitmap);
  EXPECT_TRUE(test::SamePicture(*read.BasePicture, expected, "bitmap-over-jpeg"));
  EXPECT_EQ(read.MediaData.Bytes(), jpeg);
}

// With HasMedia and a media length of 0 nothing follows, whatever the kind; media of a kind
// the player does not know is stepped over.
TEST_F(FrameMediaTest, EmptyAndUnknownMediaAreSteppedOver) {
  FrameRecord empty;
  empty.HasMedia = true;
  empty.MediaKind = 3;
  empty.Bitmap = test::BmpFile(2, 2);
  FrameRecord unknown = MediaFrame(7, Bytes(77, 0xAB));
  unknown.Bitmap = test::BmpFile(3, 3);
  unknown.DisplayTicks = 9;
  for (int version : {15, 16}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const auto scene = LoadFrames({empty, unknown}, version);
    ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    const auto& frames = scene->SpriteList[0]->Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0]->HasMedia);
    EXPECT_EQ(frames[0]->MediaKind, 3);
    EXPECT_EQ(frames[0]->BasePicture->Width(), 2);
    EXPECT_EQ(frames[1]->MediaKind, 7);
    EXPECT_EQ(frames[1]->MediaSize, 77);
    EXPECT_EQ(frames[1]->BasePicture->Width(), 3);
    EXPECT_EQ(frames[1]->DisplayTicks, 9);
    EXPECT_EQ(scene->SpriteList[0]->SpriteName, "after the frames");
  }
}

// Media are not in the record before version 15.
TEST_F(FrameMediaTest, MediaAreLeftOutBeforeVersion15) {
  FrameRecord frame = MediaFrame(1, jpeg);
  frame.Bitmap = test::BmpFile(4, 4);
  const auto scene = LoadFrames({frame}, 14);
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  const TFrame& read = *scene->SpriteList[0]->Frames()[0];
  EXPECT_FALSE(read.HasMedia);
  EXPECT_EQ(read.MediaKind, 0);
  EXPECT_EQ(read.MediaData.Size(), 0);
}

// A clip frame keeps its clip, stored as a temporary file for as long as the scene lives,
// shows the clip's frame 1, and the record after the clip is read from where the clip ends.
TEST_F(FrameMediaTest, AClipFrameKeepsItsClipAndShowsFrameOne) {
  const test::RleClip clip = test::MovingSquareClip(4);
  FrameRecord frame = MediaFrame(3, test::WriteRleAvi(clip).Bytes);
  frame.DisplayTicks = 7;
  std::string clipFile;
  {
    const auto scene = LoadFrames({frame});
    ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    const TFrame& read = *scene->SpriteList[0]->Frames()[0];
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<TAVIImage>>(read.MediaObject));
    const TAVIImage& avi = *std::get<std::unique_ptr<TAVIImage>>(read.MediaObject);
    EXPECT_EQ(avi.FrameCount, 4);
    EXPECT_EQ(avi.CurrentFrame, 1);
    EXPECT_EQ(avi.AttachedPlayer, nullptr);
    EXPECT_TRUE(test::SamePicture(*read.BasePicture,
                                  *test::ToBitmap(test::ExpectedPicture(clip, 1)), "clip-frame"));
    EXPECT_EQ(read.DisplayTicks, 7);
    EXPECT_EQ(scene->SpriteList[0]->SpriteName, "after the frames");
    clipFile = avi.FileName;
    EXPECT_TRUE(std::filesystem::exists(clipFile));
  }
  EXPECT_FALSE(std::filesystem::exists(clipFile)) << "the scene deletes the clip's file";
  EXPECT_TRUE(std::filesystem::is_empty(TempDirectory()));
}

// Restart detaches the scene's player from every clip, so no clip starts its sound on its own,
// and steps over a clip frame whose media length was 0, which has no clip.
TEST_F(FrameMediaTest, RestartDetachesThePlayerFromEveryClip) {
  FrameRecord empty;
  empty.HasMedia = true;
  empty.MediaKind = 3;
  empty.Bitmap = test::BmpFile(2, 2);
  const auto scene =
      LoadFrames({MediaFrame(3, test::WriteRleAvi(test::MovingSquareClip(2)).Bytes), empty});
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  const auto& frames = scene->SpriteList[0]->Frames();
  TAVIImage* clip = frames[0]->Clip();
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(frames[0]->IsAnimated());
  EXPECT_EQ(frames[1]->Clip(), nullptr);
  EXPECT_FALSE(frames[1]->IsAnimated());
  clip->AttachedPlayer = scene->MediaPlayer.get();
  scene->Restart();
  EXPECT_EQ(clip->AttachedPlayer, nullptr);
}

// A clip that cannot be opened leaves the frame without a picture, and the load goes on.
TEST_F(FrameMediaTest, AClipThatCannotBeOpenedLeavesTheFrameEmpty) {
  const auto scene = LoadFrames({MediaFrame(3, Bytes(64, 'R'))});
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  const TFrame& read = *scene->SpriteList[0]->Frames()[0];
  EXPECT_FALSE(std::get<std::unique_ptr<TAVIImage>>(read.MediaObject)->HasVideoStream());
  EXPECT_EQ(read.BasePicture->Width(), 0);
  EXPECT_EQ(scene->SpriteList[0]->SpriteName, "after the frames");
}

// Without the AVI library a clip frame cannot be created, and the load fails with the
// library's message as its reason.
TEST_F(FrameMediaTest, AClipFrameFailsTheLoadWithoutTheAviLibrary) {
  ScopedAVIFileLibraryAvailability missing(false);
  const auto scene =
      LoadFrames({MediaFrame(3, test::WriteRleAvi(test::MovingSquareClip(2)).Bytes)});
  EXPECT_TRUE(scene->LoadFailed);
  EXPECT_NE(scene->LoadFailureReason.find(
                "The Windows AVI library has not found. Please check the file avifil32.dll."),
            std::string::npos)
      << scene->LoadFailureReason;
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Cannot read data from file.");
}

} // namespace
} // namespace kinovaly
