// Frames at run time: drawing with scales and a key colour, the timing of GIF images and clip
// frames, moving on from a frame whose media has wrapped, and spawned copies that share an
// animated frame.

#include "RunTimeFixtures.h"
#include "SceneFixtures.h"

#include "GifFiles.h"
#include "engine/SpriteU.h"
#include "platform/core/Random.h"
#include "platform/core/TickCount.h"
#include "platform/gdi/Canvas.h"
#include "support/TestPictures.h"
#include "support/clips/RleAviWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kinovaly {
namespace {

// ---------------------------------------------------------------------------------------------
// Drawing

constexpr TColor clYellow = RGB(255, 255, 0);
const std::map<char, TColor> Legend = {
    {'y', clYellow}, {'k', clBlack}, {'r', clRed}, {'g', clLime}};

// The frame `picture` drawn by hand: its nearest-neighbour scaling to w × h at (x, y), the
// pixels of `key` left out when keyed.
std::unique_ptr<Bitmap> DrawnByHand(const Bitmap& background, const Bitmap& picture, int x, int y,
                                    int w, int h, std::optional<TColor> key) {
  auto expected = std::make_unique<Bitmap>(background.Width(), background.Height());
  BitBlt(*expected, 0, 0, background.Width(), background.Height(), background, 0, 0);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int sx = (2 * i + 1) * picture.Width() / (2 * w);
      const int sy = (2 * j + 1) * picture.Height() / (2 * h);
      const TColor color = picture.ColorAt(sx, sy);
      if (!key || color != *key) {
        expected->GetCanvas().SetPixel(x + i, y + j, color);
      }
    }
  }
  return expected;
}

TEST(FrameDrawing, TheFourWaysToDrawAndTheKeyColour) {
  struct DrawCase {
    const char* Name;
    bool Transparent;
    int TransparentX;
    double ScaleX, ScaleY;
    std::optional<TColor> Key; // what the test expects as the key colour
  };
  const DrawCase cases[] = {
      {"opaque, unscaled", false, 0, 1, 1, {}},
      {"opaque, scaled", false, 0, 2, 1.5, {}},
      {"opaque, shrunk", false, 0, 0.5, 0.5, {}},
      {"keyed by the picked pixel, unscaled", true, 0, 1, 1, clYellow},
      {"keyed by the picked pixel, scaled", true, 0, 2, 1.5, clYellow},
      {"keyed without a pick: black", true, -1, 1, 1, clBlack},
      {"keyed by a pixel outside the picture: white", true, 40, 1, 1, clWhite},
  };
  const auto picture = test::PictureFromText({"ykrg", "gkyr", "rrgk"}, Legend);
  const auto background = test::SolidPicture(16, 10, clBlue);
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite();
    TFrame& frame = test::AddPictureFrame(sprite, *picture);
    frame.DrawTransparent = c.Transparent;
    frame.TransparentX = c.TransparentX;
    Bitmap target(16, 10);
    BitBlt(target, 0, 0, 16, 10, *background, 0, 0);

    frame.DrawFrame(target, 3, 2, c.ScaleX, c.ScaleY, 16, 10);

    // Sizes round half to even: 3 × 1.5 gives 4.
    const int w = static_cast<int>(std::nearbyint(4 * c.ScaleX));
    const int h = static_cast<int>(std::nearbyint(3 * c.ScaleY));
    EXPECT_TRUE(test::SamePicture(target, *DrawnByHand(*background, *picture, 3, 2, w, h, c.Key),
                                  std::string("draw-") + c.Name));
    EXPECT_EQ(frame.BasePicture, nullptr) << "the first draw frees the picture";
    EXPECT_EQ(frame.DisplayBitmap->Format(), pfDevice);
    EXPECT_EQ(frame.KeyColorPicked, c.TransparentX >= 0);
    EXPECT_EQ(frame.KeyColor, c.Key.value_or(frame.KeyColor));
  }
}

// Only frames that overlap the picture are drawn, at their unclipped place.
TEST(FrameDrawing, AFrameIsDrawnWhenItOverlapsThePicture) {
  struct VisibilityCase {
    const char* Name;
    int Width, Height;
    double Scale;
    int X;
    int Columns; // drawn on the target
  };
  const VisibilityCase cases[] = {
      {"one column inside", 100, 40, 1, -99, 1},      {"just outside", 100, 40, 1, -100, 0},
      {"scaled by 2 reaches in", 50, 50, 2, -60, 40}, {"scaled to nothing", 100, 40, 0.004, 0, 0},
      {"beyond the right edge", 10, 10, 1, 200, 0},
  };
  for (const VisibilityCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    auto picture = test::SolidPicture(c.Width, c.Height, clRed);
    TFrame& frame = test::AddPictureFrame(scene.AddSprite(), *picture);
    Bitmap target(200, 60);
    frame.DrawFrame(target, c.X, 0, c.Scale, c.Scale, 200, 60);
    int columns = 0;
    for (int x = 0; x < 200; ++x) {
      columns += target.ColorAt(x, 0) == clRed ? 1 : 0;
    }
    EXPECT_EQ(columns, c.Columns);
    EXPECT_EQ(frame.BasePicture == nullptr, c.Columns > 0) << "an unseen frame is left as it is";
  }
}

// ---------------------------------------------------------------------------------------------
// GIF timing

// A scene whose one sprite shows a GIF of three 2 × 1 images with `delay` each.
std::unique_ptr<TKinovalyScene> GifScene(int delay, std::vector<FrameRecord> more = {}) {
  test::GifLayout layout;
  for (const char* row : {"12", "34", "56"}) {
    test::GifImageLayout image;
    image.Rows = {row};
    image.Control = true;
    image.Delay = delay;
    layout.Images.push_back(image);
  }
  FrameRecord frame;
  frame.HasMedia = true;
  frame.MediaKind = 2;
  frame.Media = MediaRecord{test::WriteGif(layout), ""};
  frame.Width = 2;
  frame.Height = 1;
  SceneRecord record;
  record.Sprites.resize(1);
  record.Sprites[0].Frames = {frame};
  for (FrameRecord& other : more) {
    record.Sprites[0].Frames.push_back(std::move(other));
  }
  return test::LoadScene(test::SceneFile(record, 16));
}

TEST(GifTiming, ANewImageAfterItsDelayInTicksAtMostOnePerTick) {
  struct GifCase {
    const char* Name;
    std::int32_t TimerInterval;
    int Delay;
    std::string Changes; // one character per fetch: x a new image, . none
  };
  const GifCase cases[] = {
      {"a tenth of a second at 50 ms: every second tick", 50, 10, ".x.x.x.x.x"},
      {"a quarter of a second: every fifth tick", 50, 25, "....x....x"},
      {"3 counts as 5: every tick", 50, 3, "xxxxxxxxxx"},
      {"two images due per tick: still one", 100, 1, "xxxxxxxxxx"},
      {"7.5 ticks per image round to 8", 40, 30, ".......x.."},
      {"no timer interval: every fetch", 0, 10, "xxxxxxxxxx"},
  };
  for (const GifCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto scene = GifScene(c.Delay);
    ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    scene->TimerInterval = c.TimerInterval;
    TFrame& frame = *scene->SpriteList[0]->Frames()[0];
    std::string changes;
    int image = 1;
    for (std::size_t i = 0; i < c.Changes.size(); ++i) {
      frame.FetchAnimationFrame(-1);
      changes += frame.ImageChanged ? 'x' : '.';
      if (frame.ImageChanged) {
        image = image % 3 + 1;
        EXPECT_EQ(frame.Gif()->CurrentImage(), image);
        EXPECT_EQ(frame.DisplayBitmap->Format(), pfDevice) << "the new image is device format";
      }
    }
    EXPECT_EQ(changes, c.Changes);
  }
}

TEST(GifTiming, FetchingImageNShowsItAndAJpegFrameOnlyClearsTheFlag) {
  auto scene = GifScene(10);
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  TFrame& gif = *scene->SpriteList[0]->Frames()[0];
  gif.FetchAnimationFrame(3);
  EXPECT_TRUE(gif.ImageChanged);
  EXPECT_EQ(gif.Gif()->CurrentImage(), 3);
  EXPECT_EQ(gif.DisplayBitmap->ColorAt(0, 0), RGB(255, 255, 0)) << "image 3 shows index 5";

  TFrame& still = test::AddStillFrame(*scene->SpriteList[0], 4, 4);
  still.HasMedia = true;
  still.MediaKind = 1;
  still.ImageChanged = true;
  still.FetchAnimationFrame(-1);
  EXPECT_FALSE(still.ImageChanged);
}

// A GIF frame among others is left once its animation has run through: the committing
// position computation moves the sprite on and the GIF starts again at image 1 next time.
TEST(GifTiming, ASpriteLeavesAGifFrameOnceItHasRunThrough) {
  FrameRecord still;
  still.Bitmap = test::BmpFile(2, 1);
  auto scene = GifScene(10, {still});
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  scene->TimerInterval = 0;
  TSprite& sprite = *scene->SpriteList[0];
  TFrame& gif = *sprite.Frames()[0];
  for (int image : {2, 3, 1}) {
    EXPECT_FALSE(sprite.AdvanceFrame()) << "before image " << image;
    EXPECT_EQ(sprite.CurrentFrameIndex(), 0);
    gif.FetchAnimationFrame(-1);
  }
  EXPECT_TRUE(sprite.AdvanceFrame()) << "image 1 came again: the GIF has wrapped";
  EXPECT_EQ(sprite.CurrentFrameIndex(), 1);
  EXPECT_EQ(sprite.FrameTicks, 0);
  EXPECT_EQ(gif.Gif()->NextImage(), 1);
}

// ---------------------------------------------------------------------------------------------
// Clip timing

class ClipTiming : public testing::Test {
protected:
  // A clip of 20 frames at 10 frames per second in a sprite of its own, or followed by a still
  // frame. The clip starts at `Start` on the test's clock.
  void Load(bool withStillAfter) {
    FrameRecord frame;
    frame.HasMedia = true;
    frame.MediaKind = 3;
    frame.Media = MediaRecord{test::WriteRleAvi(test::MovingSquareClip(20)).Bytes, "clip.avi"};
    SceneRecord record;
    record.Sprites.resize(1);
    record.Sprites[0].Frames = {frame};
    if (withStillAfter) {
      FrameRecord still;
      still.Bitmap = test::BmpFile(2, 2);
      record.Sprites[0].Frames.push_back(still);
    }
    scene = test::LoadScene(test::SceneFile(record, 16));
    ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    sprite = scene->SpriteList[0].get();
    frame_ = sprite->Frames()[0].get();
    clip = frame_->Clip();
    ASSERT_EQ(clip->FramesPerSecond, 10);
    ASSERT_EQ(clip->FrameCount, 20);
    ASSERT_EQ(clip->ClipStartTick, Start);
  }

  struct Fetch {
    std::uint32_t Milliseconds; // after Start
    std::int32_t CurrentFrame;
    bool ImageChanged;
    bool Wrapped;
  };

  void Expect(const std::vector<Fetch>& fetches) {
    for (const Fetch& fetch : fetches) {
      SCOPED_TRACE(std::to_string(fetch.Milliseconds) + " ms");
      now = Start + fetch.Milliseconds;
      frame_->FetchAnimationFrame(-1);
      EXPECT_EQ(clip->CurrentFrame, fetch.CurrentFrame);
      EXPECT_EQ(frame_->ImageChanged, fetch.ImageChanged);
      EXPECT_EQ(clip->Wrapped, fetch.Wrapped);
    }
  }

  static constexpr std::uint32_t Start = 100000;
  std::uint32_t now = Start;
  ScopedTickSource clock{[this] { return now; }};
  std::unique_ptr<TKinovalyScene> scene;
  TSprite* sprite = nullptr;
  TFrame* frame_ = nullptr;
  TAVIImage* clip = nullptr;
};

// The frame due is the time since the clip started over the frame time. The clip's clock
// starts when the frame after frame 1 is fetched; past the end a clip that is its sprite's
// only frame loops, and one shown again from frame 1 starts anew.
TEST_F(ClipTiming, AClipShowsTheFrameDueByTheClockAndLoops) {
  Load(false);
  Expect({{50, 2, true, false},
          {1050, 10, true, false},
          {1550, 15, true, false},
          {1570, 15, false, false},
          {2550, 1, false, true},
          {2650, 1, false, false},
          {2750, 1, false, false},
          {2950, 3, true, false}});
  EXPECT_EQ(clip->ClipStartTick, Start + 2950);
}

TEST_F(ClipTiming, ASpriteLeavesAClipFrameOnceItHasPassedItsEnd) {
  Load(true);
  Expect({{50, 2, true, false}, {1550, 15, true, false}, {2550, 15, false, true}});
  EXPECT_TRUE(sprite->AdvanceFrame());
  EXPECT_EQ(sprite->CurrentFrameIndex(), 1);
  EXPECT_FALSE(clip->Wrapped);
}

// A clip frame that becomes current starts again at frame 1; the player it holds stays.
TEST_F(ClipTiming, AClipFrameThatBecomesCurrentStartsAtFrameOne) {
  Load(true);
  Expect({{50, 2, true, false}, {1550, 15, true, false}});
  sprite->SetFrameIndex(1);
  sprite->Frames()[1]->DisplayTicks = 1;
  now = Start + 4000;
  clip->AttachedPlayer = scene->MediaPlayer.get();
  EXPECT_FALSE(sprite->AdvanceFrame()) << "a still frame that ends is no animated frame";
  EXPECT_EQ(sprite->CurrentFrameIndex(), 0);
  EXPECT_EQ(clip->CurrentFrame, 1);
  EXPECT_EQ(clip->AttachedPlayer, scene->MediaPlayer.get());
}

// ---------------------------------------------------------------------------------------------
// Shared frames

// The copies of an effect step share their sprite's GIF frame: within one tick the frame
// fetches once, however many copies look at it, so the GIF keeps its own pace.
TEST(SharedFrames, CopiesDoNotSpeedUpTheirSpritesAnimation) {
  auto scene = GifScene(10);
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  scene->TimerInterval = 50;
  scene->ScreenWidth = 100;
  scene->ScreenHeight = 100;
  Bitmap target(100, 100);
  scene->TargetBitmap = &target;
  TSprite& sprite = *scene->SpriteList[0];
  sprite.Moving->AbsoluteCoords = true;
  sprite.Moving->AddStep({.Kind = skScatter,
                          .X1 = 0,
                          .Y1 = 0,
                          .X2 = 90,
                          .Y2 = 90,
                          .Duration = -1,
                          .CopyCount = 3,
                          .MaxDelay = 1},
                         &sprite);
  scene->Restart();
  std::vector<int> images;
  for (int tick = 0; tick < 6; ++tick) {
    scene->Tick();
    images.push_back(sprite.Frames()[0]->Gif()->CurrentImage());
  }
  for (const auto& copy : sprite.Moving->Steps[0]->EffectSprites) {
    EXPECT_FALSE(copy->Hidden) << "every copy shows and looks at the frame";
  }
  EXPECT_EQ(images, (std::vector<int>{1, 2, 2, 3, 3, 1}));
}

} // namespace
} // namespace kinovaly
