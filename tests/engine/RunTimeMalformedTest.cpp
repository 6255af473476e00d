// Hostile paths at run time: values that have no integer in pixels, frames of no size and
// effect steps that ask for more copies than a scene may hold. A tick never raises; a step
// whose copies cannot be placed or counted fails the load. Runs under AddressSanitizer too.

#include "SceneFixtures.h"

#include "platform/gdi/Bitmap.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

constexpr double Huge = 1e38; // near the largest 6-byte real

StepRecord Step(std::int32_t kind) {
  StepRecord step;
  step.Kind = kind;
  step.X2 = Huge;
  step.Y1 = -Huge;
  step.SpeedFrom = Huge;
  step.SpeedTo = -Huge;
  step.ScaleXTo = Huge;
  step.ScaleYFrom = -Huge;
  step.Duration = 2;
  return step;
}

// Boxes, speeds and scales far beyond any pixel, frames of no or negative size fitted to the
// scene and anchored in percent, in both units: the scene loads (the start points are
// ordinary) and ticks without raising.
TEST(RunTimeMalformed, ValuesWithoutAnIntegerNeverRaiseInATick) {
  SceneRecord record;
  for (bool absolute : {false, true}) {
    for (std::int32_t size : {0, -5}) {
      SpriteRecord& sprite = record.Sprites.emplace_back();
      FrameRecord frame;
      frame.Width = size;
      frame.Height = 3;
      frame.DisplayTicks = -1;
      sprite.Frames = {frame, frame};
      sprite.Moving.Steps = {Step(skBounce), Step(skLine), Step(skStay), Step(skScatter)};
      sprite.Moving.AbsoluteCoords = absolute;
      sprite.Moving.AbsoluteSpeed = absolute;
      sprite.Moving.FitToScreen = true;
      sprite.Moving.KeepAspect = size == 0;
      sprite.Moving.AnchorX = 50;
      sprite.Moving.AnchorY = 50;
    }
  }
  test::BoxRecorder boxes;
  const auto scene = test::LoadScene(test::SceneFile(record, 16));
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  Bitmap target(32, 32);
  for (int tick = 0; tick < 40; ++tick) {
    for (const auto& sprite : scene->SpriteList) {
      EXPECT_NO_THROW({
        sprite->UpdateActivity();
        sprite->Moving->ComputePosition(true);
        sprite->HasChanged(false);
        sprite->CurrentRect();
        sprite->Draw(target);
      });
    }
  }
}

// A Stream's entry point and travel are drawn in whole step units: a box without an integer
// width fails the load, like any start point that cannot be rounded.
TEST(RunTimeMalformed, AStreamOverABoxWithoutAnIntegerFailsTheLoad) {
  SceneRecord record;
  SpriteRecord& sprite = record.Sprites.emplace_back();
  StepRecord stream = Step(skStream);
  stream.SpeedFrom = stream.SpeedTo = 1;
  sprite.Moving.Steps = {stream};
  test::BoxRecorder boxes;
  const auto scene = test::LoadScene(test::SceneFile(record, 16));
  EXPECT_TRUE(scene->LoadFailed);
  EXPECT_NE(scene->LoadFailureReason.find("has no integer"), std::string::npos)
      << scene->LoadFailureReason;
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Cannot read data from file.");
}

// The copies of a whole scene are limited: a scene that stays within the limit loads with all
// its copies, one copy more fails the load, and so does a count near the 32-bit end, at once.
TEST(RunTimeMalformed, CopiesBeyondTheSceneLimitFailTheLoad) {
  const struct {
    const char* Name;
    std::int32_t First, Second;
    bool Loads;
  } cases[] = {
      {"exactly the limit", MaxEffectSprites - 1, 1, true},
      {"one more", MaxEffectSprites - 1, 2, false},
      {"the largest count", 2147483647, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SceneRecord record;
    for (std::int32_t count : {c.First, c.Second}) {
      SpriteRecord& sprite = record.Sprites.emplace_back();
      StepRecord burst;
      burst.Kind = skBurst;
      burst.CopyCount = count;
      sprite.Moving.Steps = {burst};
    }
    test::BoxRecorder boxes;
    const auto scene = test::LoadScene(test::SceneFile(record, 16));
    EXPECT_EQ(scene->LoadFailed, !c.Loads) << scene->LoadFailureReason;
    if (c.Loads) {
      EXPECT_EQ(scene->EffectSpriteCount, MaxEffectSprites);
      EXPECT_EQ(scene->SpriteList[0]->Moving->Steps[0]->EffectSprites.size(),
                static_cast<std::size_t>(c.First));
    } else {
      EXPECT_NE(scene->LoadFailureReason.find("copies"), std::string::npos)
          << scene->LoadFailureReason;
    }
  }
}

} // namespace
} // namespace kinovaly
