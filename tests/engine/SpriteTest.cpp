// The scene object's defaults, and a sprite's frame index, rectangle and drawing bookkeeping.

#include "RunTimeFixtures.h"

#include "engine/SpriteU.h"

#include "platform/core/Random.h"
#include "platform/win/ScreenMetrics.h"
#include "scenefile/SceneVersion.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

TEST(Scene, CreateGivesTheDefaults) {
  // Setting the version index to 0 first shows that the constructor itself puts the global index
  // back to NewestSceneVersion, as it must after a load that stopped part way.
  SetSceneVersionIndex(0); // as a load left in the middle would
  TKinovalyScene scene;
  EXPECT_EQ(SceneVersionIndex(), NewestSceneVersion);
  EXPECT_EQ(scene.ScreenWidth, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(scene.ScreenHeight, GetSystemMetrics(SM_CYSCREEN));
  // All three bitmaps start at 100 × 100 whatever the screen metrics are.
  for (const Bitmap* bitmap :
       {scene.Background.get(), scene.BackBuffer.get(), scene.BackgroundPicture.get()}) {
    EXPECT_EQ(bitmap->Width(), 100);
    EXPECT_EQ(bitmap->Height(), 100);
  }
  EXPECT_FALSE(scene.BackBuffer->PaletteModified());
  ASSERT_NE(scene.MediaPlayer, nullptr);
  EXPECT_TRUE(scene.SpriteList.empty());
  EXPECT_TRUE(scene.Playlist.empty());
  EXPECT_EQ(scene.TimerInterval, 50);
  EXPECT_EQ(scene.CycleLength, 1000);
  EXPECT_EQ(scene.CurrentTick, 1);
  EXPECT_EQ(scene.RepeatMode, -1);
  EXPECT_EQ(scene.RunsLeft, 1);
  EXPECT_EQ(scene.BaseColor, 0xFFFFFFu);
  EXPECT_EQ(scene.FillAngle, 90);
  EXPECT_EQ(scene.BevelColor1, 0xC0C0C0u);
  EXPECT_EQ(scene.BevelColor2, 0x808080u);
  EXPECT_TRUE(scene.SoundOn);
  EXPECT_TRUE(scene.LoadSprites);
  EXPECT_FALSE(scene.LoadFailed);
}

// A fixed seed wins over one set directly: constructing the scene seeds the generator again, so
// RandomSeed() reads 1234 rather than the 99 set just before.
TEST(Scene, CreateSeedsTheGeneratorFromTheClockUnlessASeedIsFixed) {
  FixRandomSeed(1234);
  SetRandomSeed(99);
  { TKinovalyScene scene; }
  EXPECT_EQ(RandomSeed(), 1234u) << "Create seeds the generator again";
  // The fixed seed is global, so it is cleared here; otherwise later tests would get 1234 and not
  // a seed from the clock.
  FixRandomSeed(std::nullopt);
}

// Restart after a run: tick 1, the first sound to poll, every sprite on its first step and
// frame with nothing travelled and its animations restarted, and a change reported by the next
// computation of every path, with or without steps. Copies keep their own paths.
TEST(Scene, RestartRewindsEverySprite) {
  test::RunTimeScene scene;
  TSprite& walker = scene.AddSprite({{10, 10}, {10, 10}});
  walker.Moving->AddStep({.Kind = skLine, .X2 = 50, .Y2 = 50, .SpeedFrom = 10, .SpeedTo = 10},
                         nullptr);
  walker.Moving->AddStep({.Kind = skStay, .StartX = 50, .StartY = 50, .Duration = -1}, nullptr);
  walker.Moving->SetStepIndex(0);
  scene.AddSprite(); // without steps
  TSprite& holder = scene.AddSprite({{10, 10}});
  holder.Moving->AddStep({.Kind = skBurst, .CopyCount = 2}, &holder);
  // Thirty rounds of activity and path computation carry the walker along its line at speed 10
  // onto the endless stay; the assertion below requires it to be on step 1 by then.
  for (int tick = 0; tick < 30; ++tick) {
    for (const auto& sprite : scene.SpriteList) {
      sprite->UpdateActivity();
      sprite->Moving->ComputePosition(true);
    }
    // Copies are not in SpriteList, so their paths are computed on their own; the first copy's
    // step is then recorded to show that Restart leaves it alone.
    for (const auto& copy : holder.Moving->Steps[0]->EffectSprites) {
      copy->Moving->ComputePosition(true);
    }
  }
  // Animation, frame, tick and sound state are given values other than their starting ones, so
  // each reset by Restart can be seen.
  walker.Frames()[1]->AnimationTickCounter = 3;
  walker.Frames()[1]->ImageChanged = true;
  walker.FrameIndex = 1;
  walker.FrameTicks = 2;
  scene.CurrentTick = 31;
  scene.NextAudioIndex = 4;
  ASSERT_EQ(walker.Moving->StepIndex, 1);
  const std::int32_t copyStep = holder.Moving->Steps[0]->EffectSprites[0]->Moving->StepIndex;
  // Positions are taken before Restart, because Restart moves every sprite one pixel left so that
  // the next computation finds a change.
  std::vector<std::int32_t> positions;
  for (const auto& sprite : scene.SpriteList) {
    positions.push_back(sprite->Moving->PosX);
  }

  scene.Restart();
  EXPECT_EQ(scene.CurrentTick, 1);
  EXPECT_EQ(scene.NextAudioIndex, 0);
  for (std::size_t i = 0; i < scene.SpriteList.size(); ++i) {
    SCOPED_TRACE("sprite " + std::to_string(i));
    TSprite& sprite = *scene.SpriteList[i];
    EXPECT_EQ(sprite.Moving->StepIndex, 0);
    EXPECT_EQ(sprite.Moving->Travelled, 0);
    EXPECT_EQ(sprite.Moving->StepTicks, 0);
    EXPECT_EQ(sprite.Moving->PosX, positions[i] - 1);
    EXPECT_EQ(sprite.FrameIndex, 0);
    EXPECT_EQ(sprite.FrameTicks, 0);
    // The holder's path stands in its burst step and is never computed, so only the walker and the
    // sprite without steps are checked for Changed.
    if (!sprite.InEffectStep()) { // a holder's own path is never computed
      sprite.Moving->ComputePosition(false);
      EXPECT_TRUE(sprite.Moving->Changed);
    }
  }
  EXPECT_EQ(walker.Frames()[1]->AnimationTickCounter, 0);
  EXPECT_FALSE(walker.Frames()[1]->ImageChanged) << "the animation restarted";
  EXPECT_EQ(holder.Moving->Steps[0]->EffectSprites[0]->Moving->StepIndex, copyStep);
}

TEST(Sprite, FrameIndexIsReadAsTheLastFrameAndWrittenAsZero) {
  TKinovalyScene scene;
  TSprite sprite(scene);
  // With no frames the index reads as -1 and there is no current frame.
  EXPECT_EQ(sprite.CurrentFrameIndex(), -1) << "no frames";
  EXPECT_EQ(sprite.CurrentFrame(), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sprite.AddFrame().Owner, &sprite);
  }
  const struct {
    std::int32_t FrameIndex, Current;
  } reads[] = {{0, 0}, {2, 2}, {3, 2}, {7, 2}, {-1, 2}};
  for (const auto& c : reads) {
    sprite.FrameIndex = c.FrameIndex;
    EXPECT_EQ(sprite.CurrentFrameIndex(), c.Current) << "FrameIndex " << c.FrameIndex;
    EXPECT_EQ(sprite.CurrentFrame(), sprite.Frames()[c.Current].get());
  }
  // Writes are not clamped to the end: an index outside 0..2, such as 3 or -2, is stored as 0.
  const struct { std::int32_t Set, FrameIndex; } writes[] = {{1, 1}, {2, 2}, {3, 0}, {-2, 0}};
  for (const auto& c : writes) {
    sprite.SetFrameIndex(c.Set);
    EXPECT_EQ(sprite.FrameIndex, c.FrameIndex) << "SetFrameIndex(" << c.Set << ")";
  }
}

// A sprite occupies its current frame's size at the path's scales, each side rounded half to
// even; a sprite without frames occupies one pixel.
TEST(Sprite, TheCurrentRectIsTheFrameAtThePathsScales) {
  // Each side is rounded half to even. At 0.5, 50.5 becomes 50 and 25.5 becomes 26, giving right
  // 70 and bottom 56. At 1.5, 151.5 becomes 152 and 76.5 becomes 76, giving 172 and 106.
  const struct {
    const char* Name;
    bool WithFrame;
    double Scale;
    TRect Rect;
  } cases[] = {
      {"101 x 51 at 0.5", true, 0.5, {20, 30, 70, 56}},   // 50.5 and 25.5
      {"101 x 51 at 1.5", true, 1.5, {20, 30, 172, 106}}, // 151.5 and 76.5
      {"no frames", false, 0.5, {20, 30, 21, 31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite();
    if (c.WithFrame) {
      test::AddStillFrame(sprite, 101, 51);
    }
    sprite.Moving->AddStep({.Kind = skStay,
                            .StartX = 20,
                            .StartY = 30,
                            .ScaleXFrom = c.Scale,
                            .ScaleXTo = c.Scale,
                            .ScaleYFrom = c.Scale,
                            .ScaleYTo = c.Scale},
                           nullptr);
    EXPECT_EQ(sprite.CurrentRect(), c.Rect);
    // CurrentRect computes the position without committing a tick, so the step's tick count stays
    // 0.
    EXPECT_EQ(sprite.Moving->StepTicks, 0) << "computed without commit";
  }
}

// DrawnRect becomes NewRect once in each tick the sprite is drawn, in whichever of Draw and
// SetOldRectDone(true) comes second; a hidden sprite, or one that becomes inactive, is not
// drawn and keeps its DrawnRect.
TEST(Sprite, DrawKeepsTheDrawnRectangle) {
  // "now" is the 10 × 10 frame placed at the stay's start (20, 30); "before" only marks a
  // DrawnRect that has not been updated.
  const TRect before{1, 1, 2, 2}, now{20, 30, 30, 40};
  const struct {
    const char* Name;
    bool OldAreaFirst, Hidden, Inactive;
    TRect AfterDraw, AfterBoth;
    bool Drawn;
  } cases[] = {
      {"old area composed first", true, false, false, now, now, true},
      {"drawn first", false, false, false, before, now, true},
      {"hidden", false, true, false, before, before, false},
      {"becoming inactive", false, false, true, before, before, false},
  };
  Bitmap target(64, 64);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite({{10, 10}});
    sprite.Moving->AddStep({.Kind = skStay, .StartX = 20, .StartY = 30}, nullptr);
    // The sprite is made inactive by a period of ticks 1 to 3 while the scene is at tick 9.
    if (c.Inactive) {
      sprite.Periods().emplace_back(sprite); // ticks 1 to 3
      scene.CurrentTick = 9;
    }
    sprite.Hidden = c.Hidden;
    sprite.DrawnRect = before;
    // When the old area is marked done first, DrawnRect must wait for Draw; when Draw comes first,
    // it waits for SetOldRectDone(true).
    if (c.OldAreaFirst) {
      sprite.SetOldRectDone(true);
      EXPECT_EQ(sprite.DrawnRect, before) << "not drawn yet";
    }
    sprite.Draw(target);
    EXPECT_EQ(sprite.NewRect, now);
    EXPECT_EQ(sprite.DrawnRect, c.AfterDraw);
    EXPECT_EQ(sprite.DrawnThisTick, c.Drawn);
    // Draw sets Hidden on a sprite it finds inactive, and keeps Hidden on one that was already
    // hidden.
    EXPECT_EQ(sprite.Hidden, c.Hidden || c.Inactive);
    sprite.SetOldRectDone(true);
    EXPECT_EQ(sprite.DrawnRect, c.AfterBoth);
    // Clearing the flag makes the sprite ready for the next tick's pair of Draw and
    // SetOldRectDone(true).
    sprite.SetOldRectDone(false);
    EXPECT_FALSE(sprite.OldRectDone);
  }
}

} // namespace
} // namespace kinovaly
