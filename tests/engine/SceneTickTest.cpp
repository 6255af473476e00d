// The scene's tick: its gate, the cycles and runs, and the sound step (the playlist, the clips'
// players, and the sound of a clip whose sprite is hidden).

#include "RunTimeFixtures.h"
#include "SceneFixtures.h"

#include "PlaybackMci.h"
#include "engine/SpriteU.h"
#include "platform/core/TickCount.h"
#include "support/TestSupport.h"
#include "support/clips/ClipFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A 20 × 20 scene drawing into its own bitmap, with one sprite moving one pixel per tick.
class TickTest : public testing::Test {
protected:
  TickTest() : target(20, 20) {
    scene.ScreenWidth = 20;
    scene.ScreenHeight = 20;
    TSprite& sprite = scene.AddSprite();
    auto picture = test::SolidPicture(3, 3, clRed);
    test::AddPictureFrame(sprite, *picture);
    sprite.Moving->AddStep({.Kind = skLine, .X1 = 0, .Y1 = 0, .X2 = 15, .Y2 = 15}, nullptr);
    scene.PrepareAfterLoad();
    scene.TargetBitmap = &target;
    scene.Restart();
  }

  // Ticks; whether it copied anything to the target.
  bool Composed() {
    std::vector<TRect> touched;
    target.GetCanvas().RecordTouchedAreas(&touched);
    scene.Tick();
    target.GetCanvas().RecordTouchedAreas(nullptr);
    return !touched.empty();
  }

  test::RunTimeScene scene;
  Bitmap target;
};

TEST_F(TickTest, CyclesAndRuns) {
  struct CycleCase {
    const char* Name;
    std::int32_t RepeatMode, CycleLength;
    int Ticks;
    std::vector<bool> Composed;
    std::int32_t CurrentTick, CycleCount, RunsLeft;
  };
  const CycleCase cases[] = {
      {"one cycle of three ticks", 0, 3, 5, {true, true, true, false, false}, 1, 1, 0},
      {"any repeat mode of 0 or more stops", 7, 2, 3, {true, true, false}, 1, 1, 0},
      {"cycles without end", -1, 3, 7, {true, true, true, true, true, true, true}, 2, 2, 1},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    scene.RepeatMode = c.RepeatMode;
    scene.CycleLength = c.CycleLength;
    scene.CycleCount = 0;
    scene.RunsLeft = 1;
    scene.Restart();
    std::vector<bool> composed;
    for (int i = 0; i < c.Ticks; ++i) {
      composed.push_back(Composed());
    }
    EXPECT_EQ(composed, c.Composed);
    EXPECT_EQ(scene.CurrentTick, c.CurrentTick);
    EXPECT_EQ(scene.CycleCount, c.CycleCount);
    EXPECT_EQ(scene.RunsLeft, c.RunsLeft);
  }
}

TEST_F(TickTest, ATickDuringATickDoesNothing) {
  ASSERT_TRUE(Composed());
  const TRect drawn = scene.SpriteList[0]->DrawnRect;
  scene.InTick = true;
  EXPECT_FALSE(Composed());
  EXPECT_EQ(scene.CurrentTick, 2);
  EXPECT_EQ(scene.SpriteList[0]->DrawnRect, drawn);
  EXPECT_TRUE(scene.InTick);
  scene.InTick = false;
  EXPECT_TRUE(Composed());
  EXPECT_FALSE(scene.InTick);
}

TEST_F(TickTest, TheSoundStepPlaysThePlaylistOnlyWithSoundOn) {
  struct SoundCase {
    const char* Name;
    bool SoundOn;
    bool Entry;
    std::vector<std::string> Events;
    std::int32_t NextAudioIndex;
  };
  const SoundCase cases[] = {
      {"an empty playlist", true, false, {}, 0},
      {"a background sound from tick 4", true, true, {"open sound.wav", "play"}, 0},
      {"sound off", false, true, {}, 0},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::PlaybackMci mci;
    ScopedMciDriver driver(mci);
    scene.Playlist.clear();
    if (c.Entry) {
      scene.Playlist.push_back(std::make_unique<TAudioFile>());
      scene.Playlist[0]->FileName = "sound.wav";
    }
    scene.SoundOn = c.SoundOn;
    scene.Restart();
    for (int i = 0; i < 5; ++i) {
      scene.Tick();
    }
    EXPECT_EQ(mci.Events(), c.Events);
    EXPECT_EQ(scene.NextAudioIndex, c.NextAudioIndex);
    if (!c.SoundOn) {
      EXPECT_THAT(mci.Log(), IsEmpty()) << "the player is not even asked";
    }
    scene.MediaPlayer->Close();
  }
}

// A clip frame with a sound track, loaded from a scene file, in a sprite shown at ticks 1 to 3.
class ClipSoundTest : public testing::Test {
protected:
  void SetUp() override {
    if (!test::ProgramAvailable("ffmpeg")) {
      GTEST_SKIP() << "ffmpeg is needed to make the clip";
    }
    const auto clip = test::MakeClip(
        {"tick-tone", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, {"pcm_s16le"}, 16, 12, 8, 10});
    SceneRecord record;
    record.Sprites.resize(1);
    FrameRecord frame;
    frame.HasMedia = true;
    frame.MediaKind = 3;
    frame.Media = MediaRecord{test::ReadFileBytes(clip), "tone.avi"};
    frame.Width = 16;
    frame.Height = 12;
    record.Sprites[0].Frames = {frame};
    record.Sprites[0].Periods = {{1, 3}};
    scene = test::LoadScene(test::SceneFile(record, 16));
    ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    scene->ScreenWidth = 20;
    scene->ScreenHeight = 20;
    scene->TargetBitmap = &target;
    clipImage = scene->SpriteList[0]->Frames()[0]->Clip();
    ASSERT_NE(clipImage, nullptr);
    ASSERT_FALSE(clipImage->AudioCopy.empty());
  }

  test::PlaybackMci mci;
  ScopedMciDriver driver{mci};
  ScopedTickSource clock{[] { return 5000u; }};
  Bitmap target{20, 20};
  std::unique_ptr<TKinovalyScene> scene;
  TAVIImage* clipImage = nullptr;
};

// The clip of a shown sprite gets the scene's player and starts its sound when its sprite's
// period starts it again; once the sprite is hidden, the clip lets the player go and the
// sound that is the clip's own stops. Without sound nothing is attached.
TEST_F(ClipSoundTest, AClipPlaysItsSoundWhileItsSpriteIsShown) {
  scene->Restart();
  ASSERT_EQ(clipImage->AttachedPlayer, nullptr);
  std::vector<std::vector<std::string>> events;
  for (int tick = 1; tick <= 5; ++tick) {
    mci.ClearLog();
    scene->Tick();
    events.push_back(mci.Events());
    if (tick == 3) {
      EXPECT_EQ(clipImage->AttachedPlayer, scene->MediaPlayer.get()) << "attached again";
    }
  }
  // The period's start restarts the clip twice in tick 1 (the update and the drawing look at
  // the activity), so the clip stands on frame 1 after it and starts its sound once more when
  // it moves on in tick 2.
  const std::string open = "open " + clipImage->AudioCopy;
  EXPECT_THAT(events, ElementsAre(ElementsAre(open, "play"), ElementsAre(open, "play"), IsEmpty(),
                                  IsEmpty(), ElementsAre("stop")));
  EXPECT_EQ(clipImage->AttachedPlayer, nullptr);
  EXPECT_TRUE(scene->SpriteList[0]->Hidden);
}

TEST_F(ClipSoundTest, WithoutSoundNoPlayerIsAttached) {
  scene->SoundOn = false;
  scene->Restart();
  for (int tick = 1; tick <= 5; ++tick) {
    scene->Tick();
    EXPECT_EQ(clipImage->AttachedPlayer, nullptr);
  }
  EXPECT_THAT(mci.Events(), IsEmpty());
}

// The scene goes while its clip holds the player: the clip lets the player go first, and the
// clip's sound copy goes with the scene.
TEST_F(ClipSoundTest, TheSceneGoesWhileItsClipHoldsThePlayer) {
  scene->Restart();
  for (int tick = 1; tick <= 3; ++tick) {
    scene->Tick();
  }
  ASSERT_EQ(clipImage->AttachedPlayer, scene->MediaPlayer.get());
  const std::filesystem::path sound = clipImage->AudioCopy;
  ASSERT_TRUE(std::filesystem::exists(sound));
  scene.reset();
  EXPECT_FALSE(std::filesystem::exists(sound));
}

} // namespace
} // namespace kinovaly
