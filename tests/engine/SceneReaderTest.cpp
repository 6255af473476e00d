// Scenes written by the authoring side's record writers at every version of the format and
// read back by the scene object: every field the version stores comes back, every other one
// keeps its default. The writers are an independent implementation of the layouts, so a
// disagreement here is a fault in one of the two.

#include "SceneFixtures.h"

#include "platform/core/ResourceGuard.h"
#include "platform/core/TempFiles.h"
#include "platform/core/TickCount.h"
#include "scenefile/SceneVersion.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kinovaly {
namespace {

using test::BoxRecorder;
using test::LoadScene;
using test::RichScene;
using test::SceneFile;

using Strings = std::vector<std::string>;

// What the scene holds at `version`: the record's value where the version stores the field,
// the default where it does not.
template <typename T> T At(int version, int since, const T& value, const T& fallback) {
  // A field stored since version since takes the record's value at that version and later. For
  // example, At(5, 14, r.FillKind, 0) gives 0.
  return version >= since ? value : fallback;
}

void ExpectSceneFields(const TKinovalyScene& scene, const SceneRecord& r, int v) {
  // The first eight fields are compared without At, because every version stores them.
  EXPECT_EQ(scene.TimerInterval, r.TimerInterval);
  // The size is the byte length of the stored picture file, not a pixel count.
  EXPECT_EQ(scene.BackgroundPictureSize, static_cast<std::int32_t>(r.BackgroundPicture.size()));
  EXPECT_EQ(scene.CycleLength, r.CycleLength);
  EXPECT_EQ(scene.BackgroundMode, r.BackgroundMode);
  EXPECT_EQ(scene.BackgroundPictureName, r.BackgroundPictureName);
  EXPECT_EQ(scene.FillColor1, r.FillColor1);
  EXPECT_EQ(scene.FillColor2, r.FillColor2);
  EXPECT_EQ(scene.PictureLayout, r.PictureLayout);

  EXPECT_EQ(scene.SettingsCaption, At(v, 2, r.SettingsCaption, {}));
  EXPECT_EQ(scene.SpeedLabel, At(v, 2, r.SpeedLabel, {}));
  EXPECT_EQ(scene.SettingsLines, At(v, 2, r.SettingsLines, {}));
  EXPECT_EQ(scene.SupportLabel, At(v, 2, r.SupportLabel, {}));
  EXPECT_EQ(scene.SupportLink, At(v, 2, r.SupportLink, {}));
  EXPECT_EQ(scene.SettingsNotes, At(v, 2, r.SettingsNotes, {}));
  EXPECT_EQ(scene.ShowGoButton, At(v, 2, r.ShowGoButton, false));
  EXPECT_EQ(scene.ShowAboutButton, At(v, 2, r.ShowAboutButton, false));
  EXPECT_EQ(scene.SettingsFontName, At(v, 2, r.SettingsFontName, {}));
  EXPECT_EQ(scene.SettingsFontSize, At(v, 2, r.SettingsFontSize, 0));
  EXPECT_EQ(scene.AboutCaption, At(v, 2, r.AboutCaption, {}));
  EXPECT_EQ(scene.AboutLines, At(v, 2, r.AboutLines, {}));
  EXPECT_EQ(scene.AboutLabel, At(v, 2, r.AboutLabel, {}));
  EXPECT_EQ(scene.AboutLink, At(v, 2, r.AboutLink, {}));
  EXPECT_EQ(scene.AboutNotes, At(v, 2, r.AboutNotes, {}));
  EXPECT_EQ(scene.AboutShowGoButton, At(v, 2, r.AboutShowGoButton, false));
  EXPECT_EQ(scene.AboutFontName, At(v, 2, r.AboutFontName, {}));
  EXPECT_EQ(scene.AboutFontSize, At(v, 2, r.AboutFontSize, 0));
  EXPECT_EQ(scene.AboutOnExit, At(v, 4, r.AboutOnExit, false));
  // Before version 11 RepeatMode reads as -1, which differs from RichScene's 0.
  EXPECT_EQ(scene.RepeatMode, At(v, 11, r.RepeatMode, -1));
  EXPECT_EQ(scene.CloseAtEnd, At(v, 11, r.CloseAtEnd, false));
  EXPECT_EQ(scene.FillKind, At(v, 14, r.FillKind, 0));
  EXPECT_EQ(scene.BaseColor, At(v, 14, r.BaseColor, 0xFFFFFFu));
  EXPECT_EQ(scene.FillAngle, At(v, 14, r.FillAngle, 90));
  EXPECT_EQ(scene.BevelStyle, At(v, 14, r.BevelStyle, 0));
  EXPECT_EQ(scene.BevelWidth, At(v, 14, r.BevelWidth, 0));
  EXPECT_EQ(scene.BevelColor1, At(v, 14, r.BevelColor1, 0xC0C0C0u));
  EXPECT_EQ(scene.BevelColor2, At(v, 14, r.BevelColor2, 0x808080u));
  EXPECT_EQ(scene.BorderWidth, At(v, 14, r.BorderWidth, 0));
  EXPECT_EQ(scene.BorderColor, At(v, 14, r.BorderColor, 0u));
  EXPECT_EQ(scene.CornerSize, At(v, 14, r.CornerSize, 0));
}

// Takes no version, so the playlist is expected to come back the same at every version.
void ExpectPlaylist(const TKinovalyScene& scene, const SceneRecord& r) {
  ASSERT_EQ(scene.Playlist.size(), r.Playlist.size());
  for (std::size_t i = 0; i < r.Playlist.size(); ++i) {
    SCOPED_TRACE("sound " + std::to_string(i + 1));
    const TAudioFile& entry = *scene.Playlist[i];
    const AudioFileRecord& expected = r.Playlist[i];
    EXPECT_EQ(entry.StoredFileName, expected.FileName);
    EXPECT_EQ(entry.DeviceType, expected.DeviceType);
    EXPECT_EQ(entry.EmbeddedSize, static_cast<std::int32_t>(expected.Embedded.size()));
    // Only an embedded sound gets a temporary copy. Its FileName names the copy, whose bytes must
    // equal the embedded ones, while StoredFileName keeps the name as written.
    EXPECT_EQ(entry.IsTemporary, !expected.Embedded.empty());
    if (entry.IsTemporary) {
      EXPECT_EQ(test::ReadFileBytes(entry.FileName), expected.Embedded);
    }
    ASSERT_EQ(entry.Items.size(), expected.Items.size());
    for (std::size_t k = 0; k < expected.Items.size(); ++k) {
      EXPECT_EQ(entry.Items[k]->StartTick, expected.Items[k].StartTick);
      EXPECT_EQ(entry.Items[k]->StopTick, expected.Items[k].StopTick);
      EXPECT_EQ(entry.Items[k]->HasStop, expected.Items[k].HasStop);
    }
  }
}

void ExpectStep(const TMovingStep& step, const StepRecord& r, int v) {
  EXPECT_EQ(step.Kind, r.Kind);
  EXPECT_EQ(step.X1, r.X1);
  EXPECT_EQ(step.Y1, r.Y1);
  EXPECT_EQ(step.X2, r.X2);
  EXPECT_EQ(step.Y2, r.Y2);
  EXPECT_EQ(step.StoredStartX, r.StartX);
  EXPECT_EQ(step.StoredStartY, r.StartY);
  EXPECT_EQ(step.Angle, r.Angle);
  EXPECT_EQ(step.SpeedFrom, r.SpeedFrom);
  EXPECT_EQ(step.SpeedTo, r.SpeedTo);
  EXPECT_EQ(step.ScaleXFrom, r.ScaleXFrom);
  EXPECT_EQ(step.ScaleXTo, r.ScaleXTo);
  // Before version 13 the Y scales are not stored and repeat the X scales. At version 12,
  // RichScene's first step therefore reads ScaleYFrom 0.5 instead of 0.75.
  EXPECT_EQ(step.ScaleYFrom, At(v, 13, r.ScaleYFrom, r.ScaleXFrom));
  EXPECT_EQ(step.ScaleYTo, At(v, 13, r.ScaleYTo, r.ScaleXTo));
  EXPECT_EQ(step.Duration, r.Duration);
  EXPECT_EQ(step.CopyCount, r.CopyCount);
  EXPECT_EQ(step.AuxValue, r.AuxValue);
  // Before version 10 the direction reads as 270.
  EXPECT_EQ(step.Direction, At(v, 10, r.Direction, 270));
  EXPECT_EQ(step.HiddenWhileStaying, r.HiddenWhileStaying);
  EXPECT_EQ(step.MaxDelay, r.MaxDelay);
  EXPECT_EQ(step.PercentFrom, At(v, 13, r.PercentFrom, 100));
  EXPECT_EQ(step.PercentTo, At(v, 13, r.PercentTo, 100));
  EXPECT_EQ(step.AuxFlag, At(v, 13, r.AuxFlag, std::uint8_t{0}));
  // Before version 13 Extra keeps the value of a fresh StepRecord.
  EXPECT_EQ(step.Extra, At(v, 13, r.Extra, StepRecord{}.Extra));
}

void ExpectSprite(const TSprite& sprite, const SpriteRecord& r, int v) {
  ASSERT_EQ(sprite.Periods().size(), r.Periods.size());
  for (std::size_t i = 0; i < r.Periods.size(); ++i) {
    EXPECT_EQ(sprite.Periods()[i].StartTick, r.Periods[i].StartTick);
    EXPECT_EQ(sprite.Periods()[i].FinishTick, r.Periods[i].FinishTick);
    // Each period must point back at the sprite that owns it.
    EXPECT_EQ(sprite.Periods()[i].Owner, &sprite);
  }
  ASSERT_EQ(sprite.Frames().size(), r.Frames.size());
  for (std::size_t i = 0; i < r.Frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const TFrame& frame = *sprite.Frames()[i];
    const FrameRecord& f = r.Frames[i];
    EXPECT_EQ(frame.Owner, &sprite);
    EXPECT_EQ(frame.BitmapSize, static_cast<std::int32_t>(f.Bitmap.size()));
    EXPECT_EQ(frame.PictureName, f.PictureName);
    EXPECT_EQ(frame.DisplayTicks, f.DisplayTicks);
    EXPECT_EQ(frame.DrawTransparent, f.DrawTransparent);
    EXPECT_EQ(frame.FrameKind, f.FrameKind);
    EXPECT_EQ(frame.FrameTitle, f.FrameTitle);
    EXPECT_EQ(frame.TransparentX, At(v, 9, f.TransparentX, 0));
    EXPECT_EQ(frame.TransparentY, At(v, 9, f.TransparentY, 0));
    // Up to version 13 the size is the picture's; from 14 the record's replaces it.
    const Bitmap& picture = *frame.BasePicture;
    // For the first frame this is 3 (the picture's width) up to version 13, and 30 (the record's)
    // from version 14.
    EXPECT_EQ(frame.Width, At(v, 14, f.Width, picture.Width()));
    EXPECT_EQ(frame.Height, At(v, 14, f.Height, picture.Height()));
    // The picture itself is the 3 × 2 or 5 × 4 bitmap at every version, whatever Width says.
    EXPECT_EQ(picture.Width(), i == 0 ? 3 : 5);
  }
  const TMoving& moving = *sprite.Moving;
  const MovingRecord& m = r.Moving;
  EXPECT_EQ(moving.Sprite, &sprite);
  ASSERT_EQ(moving.Steps.size(), m.Steps.size());
  for (std::size_t i = 0; i < m.Steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    ExpectStep(*moving.Steps[i], m.Steps[i], v);
  }
  EXPECT_EQ(moving.VisibleCycles, m.VisibleCycles);
  EXPECT_EQ(moving.AbsoluteCoords, At(v, 2, m.AbsoluteCoords, false));
  // Before version 2 AbsoluteSpeed reads as true, while RichScene sets false, so the version
  // boundary shows.
  EXPECT_EQ(moving.AbsoluteSpeed, At(v, 2, m.AbsoluteSpeed, true));
  // Before version 6 AnchorInPercent reads as true, against RichScene's false.
  EXPECT_EQ(moving.AnchorInPercent, At(v, 6, m.AnchorInPercent, true));
  EXPECT_EQ(moving.AnchorX, At(v, 6, m.AnchorX, 0));
  EXPECT_EQ(moving.AnchorY, At(v, 6, m.AnchorY, 0));
  EXPECT_EQ(moving.FitToScreen, At(v, 6, m.FitToScreen, false));
  EXPECT_EQ(moving.KeepAspect, At(v, 7, m.KeepAspect, false));
  EXPECT_EQ(sprite.ContinueWhileHidden, At(v, 3, r.ContinueWhileHidden, false));
  EXPECT_EQ(sprite.DisplayClass, At(v, 4, r.DisplayClass, std::uint8_t{0}));
  // The sprite's name is stored only from version 14 on.
  EXPECT_EQ(sprite.SpriteName, At(v, 14, r.SpriteName, {}));
}

class SceneReaderTest : public testing::Test {
protected:
  // Puts the process-wide version index back even when an assertion ends a test early, so later
  // tests start at the newest version.
  void TearDown() override { SetSceneVersionIndex(NewestSceneVersion); }
  // Lives for the whole test, so a box from any of its loads is recorded.
  BoxRecorder boxes;
};

TEST_F(SceneReaderTest, EveryFieldComesBackAtEveryVersion) {
  const SceneRecord record = RichScene();
  for (int version = 1; version <= NewestSceneVersion; ++version) {
    for (bool compressed : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "version " << version << (compressed ? ", compressed" : ", uncompressed"));
      ContainerOptions options;
      options.Compressed = compressed;
      // Every fourth version (4, 8, …) also carries a 33-byte preview, and PreviewSize must report
      // 33. All other versions must report nullopt.
      if (version % 4 == 0) {
        options.Preview = std::vector<std::uint8_t>(33, 0xFF);
      }
      std::string tempFile;
      {
        const auto scene = LoadScene(SceneFile(record, version, options));
        ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
        EXPECT_EQ(SceneVersionIndex(), NewestSceneVersion);
        EXPECT_EQ(scene->Source.VersionIndex, version);
        EXPECT_EQ(scene->Source.Compressed, compressed);
        EXPECT_EQ(scene->Source.PreviewSize,
                  options.Preview ? std::optional<std::int32_t>(33) : std::nullopt);
        ExpectSceneFields(*scene, record, version);
        EXPECT_EQ(scene->BackgroundPicture->Width(), 6);
        EXPECT_EQ(scene->BackgroundPicture->Height(), 5);
        ExpectPlaylist(*scene, record);
        ASSERT_EQ(scene->SpriteList.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
          SCOPED_TRACE("sprite " + std::to_string(i + 1));
          ExpectSprite(*scene->SpriteList[i], record.Sprites[i], version);
        }
        // The name of the first sound's copy is taken while the scene lives. After the block ends,
        // the file must no longer exist.
        tempFile = scene->Playlist[0]->FileName;
      }
      EXPECT_FALSE(std::filesystem::exists(tempFile)) << "the scene deletes the sound's copy";
    }
  }
  // None of the loads at any version may show a box.
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A body that ends early: fields and counts past its end keep their defaults, so an empty
// body is a scene of defaults.
TEST_F(SceneReaderTest, AnEmptyBodyGivesTheDefaults) {
  for (int version : {1, 3, 14, 16}) {
    SCOPED_TRACE("version " + std::to_string(version));
    MemoryStream file;
    ContainerOptions options;
    options.VersionIndex = version;
    // An empty body view, so the file holds only the container around nothing.
    WriteSceneContainer(file, {}, options);
    const auto scene = LoadScene(file.Bytes());
    ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    // Checked at the newest version against a default record, so every field, including those the
    // written version does not store, must equal the record's default.
    ExpectSceneFields(*scene, SceneRecord{}, NewestSceneVersion);
    // Without any picture, the background picture is 100 pixels wide.
    EXPECT_EQ(scene->BackgroundPicture->Width(), 100);
    EXPECT_TRUE(scene->Playlist.empty());
    EXPECT_TRUE(scene->SpriteList.empty());
  }
}

// Up to version 2 the sprites come first and are read whether or not sprites are wanted;
// from version 3 they come last and are not read at all without LoadSprites.
TEST_F(SceneReaderTest, LoadSpritesDecidesOnlyFromVersion3) {
  const SceneRecord record = RichScene();
  for (int version : {1, 2, 3, 16}) {
    SCOPED_TRACE("version " + std::to_string(version));
    // Loaded with loadSprites set to false.
    const auto scene = LoadScene(SceneFile(record, version), false);
    ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    // Versions 1 and 2 still yield both sprites, and later versions none.
    EXPECT_EQ(scene->SpriteList.size(), version <= 2 ? 2u : 0u);
    // The scene's own fields are read in full either way.
    ExpectSceneFields(*scene, record, version);
  }
}

// The sprite loop asks for free system resources before every sprite and stops below 15;
// a frame's bitmap is left unread at 11 or less, and the sprite drops that frame.
TEST_F(SceneReaderTest, LowResourcesLeaveSpritesAndFramesOut) {
  const SceneRecord record = RichScene();
  const struct {
    const char* Name;
    std::uint16_t Percent;
    std::size_t Sprites, Frames;
  } cases[] = {
      {"plenty", 100, 2, 2},
      {"15 still reads", 15, 2, 2},
      {"14 before the first sprite", 14, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every query returns c.Percent, and its argument is ignored. At 14 the loop stops before the
    // first sprite, so no sprite is read at all.
    ScopedResourceQuery query([&](std::uint16_t) { return c.Percent; });
    const auto scene = LoadScene(SceneFile(record, 16));
    ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    ASSERT_EQ(scene->SpriteList.size(), c.Sprites);
    if (c.Sprites > 0) {
      EXPECT_EQ(scene->SpriteList[0]->Frames().size(), c.Frames);
    }
  }
}

// Sprites read at 15 percent, frame bitmaps at 11: each call asks anew (the clock moves past
// the cache's 200 ms between calls), and the answers come in the order of the checks.
TEST_F(SceneReaderTest, EveryFrameDroppedAt11LeavesSpritesWithoutFrames) {
  std::uint32_t now = 0;
  // Each reading of the clock adds 1000 ms, more than the cache's 200 ms, so every query reaches
  // the replacement.
  ScopedTickSource clock([&] { return now += 1000; });
  const std::vector<std::uint16_t> answers = {15, 11, 11, 15}; // sprite, frame, frame, sprite
  std::size_t asked = 0;
  ScopedResourceQuery query([&](std::uint16_t) { return answers.at(asked++); });

  const auto scene = LoadScene(SceneFile(RichScene(), 16));
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  EXPECT_EQ(asked, answers.size());
  ASSERT_EQ(scene->SpriteList.size(), 2u);
  EXPECT_TRUE(scene->SpriteList[0]->Frames().empty());
  // Dropping every frame still leaves the steps and the name read from the rest of the record.
  EXPECT_EQ(scene->SpriteList[0]->Moving->Steps.size(), 2u) << "the rest of the record is read";
  EXPECT_EQ(scene->SpriteList[0]->SpriteName, "fish");
}

} // namespace
} // namespace kinovaly
