// The scene object's defaults and ownership, and the sprite's frame index and its copies.

#include "engine/SpriteU.h"

#include "platform/core/Random.h"
#include "platform/win/ScreenMetrics.h"
#include "scenefile/SceneVersion.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

TEST(Scene, CreateGivesTheDefaults) {
  SetSceneVersionIndex(0); // as a load left in the middle would
  TKinovalyScene scene;
  EXPECT_EQ(SceneVersionIndex(), NewestSceneVersion);
  EXPECT_EQ(scene.ScreenWidth, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(scene.ScreenHeight, GetSystemMetrics(SM_CYSCREEN));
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

TEST(Scene, CreateSeedsTheGeneratorFromTheClockUnlessASeedIsFixed) {
  FixRandomSeed(1234);
  SetRandomSeed(99);
  { TKinovalyScene scene; }
  EXPECT_EQ(RandomSeed(), 1234u) << "Create seeds the generator again";
  FixRandomSeed(std::nullopt);
}

TEST(Sprite, FrameIndexIsReadAsTheLastFrameAndWrittenAsZero) {
  TKinovalyScene scene;
  TSprite sprite(scene);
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
  const struct { std::int32_t Set, FrameIndex; } writes[] = {{1, 1}, {2, 2}, {3, 0}, {-2, 0}};
  for (const auto& c : writes) {
    sprite.SetFrameIndex(c.Set);
    EXPECT_EQ(sprite.FrameIndex, c.FrameIndex) << "SetFrameIndex(" << c.Set << ")";
  }
}

// A spawned copy shows its parent's frames and periods and moves on its own path; the step
// that spawned it owns it, and it goes without taking its parent's frames along.
TEST(Sprite, AnEffectSpriteSharesFramesAndPeriodsAndOwnsItsMovement) {
  TKinovalyScene scene;
  TSprite parent(scene);
  parent.AddFrame();
  parent.Periods().emplace_back(parent);
  auto& step = *parent.Moving->Steps.emplace_back(std::make_unique<TMovingStep>(*parent.Moving));

  auto& copy = *step.EffectSprites.emplace_back(std::make_unique<TEffectSprite>(parent));
  EXPECT_EQ(copy.Parent, &parent);
  EXPECT_EQ(copy.Scene, &scene);
  EXPECT_EQ(&copy.Frames(), &parent.Frames());
  EXPECT_EQ(&copy.Periods(), &parent.Periods());
  EXPECT_NE(copy.Moving.get(), parent.Moving.get());
  EXPECT_EQ(copy.Moving->Sprite, &copy);
  EXPECT_TRUE(copy.Moving->Steps.empty());

  step.EffectSprites.clear();
  EXPECT_EQ(parent.Frames().size(), 1u);
  EXPECT_EQ(parent.Periods().size(), 1u);
}

} // namespace
} // namespace kinovaly
