// The load sequence of a saver file: trailer, container, the host's step, and the removal of
// the sprites of display class 1, with the ways it can fail.

#include "SceneFixtures.h"

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "support/TestSupport.h"
#include "tools/authoring/SaverFileWriter.h"
#include "tools/scenewriter/RecordWriters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

// A saver file of `scene` behind `playerBytes` bytes of player.
fs::path WriteSaver(const std::string& name, const SceneRecord& scene,
                    std::size_t playerBytes = 100) {
  // The body is written into a stream of its own first, because WriteSaverFile takes the finished
  // body as a view and places it behind the player bytes.
  MemoryStream body;
  WriteSceneBody(body, scene, 16);
  MemoryStream file;
  // The player part is playerBytes copies of 'P'. The default of 100 keeps the file short, while
  // the preview test passes 10,000,001 to push the file past 10,000,000 bytes.
  WriteSaverFile(file, std::vector<std::uint8_t>(playerBytes, 'P'), body.View());
  // Each call gets a scratch subdirectory named by the caller. Two saver files written in one
  // test, such as "long" and "short", can therefore both be called saver.scr without overwriting
  // each other.
  const fs::path path = test::MakeScratchSubdir(name) / "saver.scr";
  test::WriteFileBytes(path, file.Bytes());
  return path;
}

// Only the name and the display class differ from the record's defaults, and these are all that
// the class-removal test looks at.
SpriteRecord Sprite(const char* name, std::uint8_t displayClass) {
  SpriteRecord sprite;
  sprite.SpriteName = name;
  sprite.DisplayClass = displayClass;
  return sprite;
}

// Names are collected in SpriteList order, so ElementsAreArray checks both which sprites stayed
// and the order they kept.
std::vector<std::string> SpriteNames(const TKinovalyScene& scene) {
  std::vector<std::string> names;
  for (const auto& sprite : scene.SpriteList) {
    names.push_back(sprite->SpriteName);
  }
  return names;
}

TEST(SaverLoading, SpritesOfClassOneGoAfterTheHostsStep) {
  SceneRecord record;
  record.TimerInterval = 70;
  // Class 1 appears twice, once between classes 0 and 2 and once last. A removal must drop both of
  // them and keep "zero" before "two".
  record.Sprites = {Sprite("zero", 0), Sprite("one", 1), Sprite("two", 2), Sprite("one again", 1)};
  const fs::path saver = WriteSaver("classes", record);

  struct ClassCase {
    const char* Name;
    bool RemoveClassOne;
    bool HostStepRaises;
    std::vector<std::string> Sprites;
  };
  // Each case sets whether class-one removal is asked for and whether the host's step raises, and
  // gives the names left afterwards. In the third case all four names remain, so a raising host
  // step leaves the class 1 sprites in place.
  const ClassCase cases[] = {
      {"as the player loads", true, false, {"zero", "two"}},
      {"as the full-screen test loads", false, false, {"zero", "one", "two", "one again"}},
      {"a host step that fails keeps them", true, true, {"zero", "one", "two", "one again"}},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKinovalyScene scene;
    std::vector<std::string> seenByHost;
    TSaverLoadOptions options;
    options.RemoveClassOneSprites = c.RemoveClassOne;
    options.AfterContainer = [&](TKinovalyScene& loaded) {
      seenByHost = SpriteNames(loaded);
      // The interval of 70 comes from the container, so seeing it here proves the callback runs
      // after the container has been read.
      EXPECT_EQ(loaded.TimerInterval, 70) << "the host's step comes after the container";
      if (c.HostStepRaises) {
        throw EReadError("settings unreadable");
      }
    };
    // A raising host step is expected to escape LoadSaverScene as the same EReadError, rather than
    // be turned into a result value.
    if (c.HostStepRaises) {
      EXPECT_THROW(LoadSaverScene(scene, saver, options), EReadError);
    } else {
      EXPECT_EQ(LoadSaverScene(scene, saver, options), TSaverLoadResult::Loaded);
    }
    EXPECT_THAT(seenByHost, ElementsAreArray({"zero", "one", "two", "one again"}));
    EXPECT_THAT(SpriteNames(scene), ElementsAreArray(c.Sprites));
  }
}

TEST(SaverLoading, APreviewOfALongFileHasNoSprites) {
  SceneRecord record;
  record.Sprites = {Sprite("fish", 0)};
  // With 10,000,001 player bytes the file, less 8 bytes, still exceeds 10,000,000, which the
  // assertion below checks.
  const fs::path longSaver = WriteSaver("long", record, 10'000'001);
  const fs::path shortSaver = WriteSaver("short", record);
  ASSERT_GT(fs::file_size(longSaver) - 8, 10'000'000u);

  struct PreviewCase {
    const char* Name;
    fs::path Saver;
    bool Preview;
    std::size_t Sprites;
  };
  // Only a long file in preview mode loses its sprite. The same long file full screen and a short
  // file in preview each keep their one sprite, so neither the size alone nor the preview alone is
  // enough.
  const PreviewCase cases[] = {
      {"a long file in the preview", longSaver, true, 0},
      {"a long file full screen", longSaver, false, 1},
      {"a short file in the preview", shortSaver, true, 1},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKinovalyScene scene;
    TSaverLoadOptions options;
    options.Preview = c.Preview;
    // The result is Loaded even when the sprites are left out, so skipping them does not count as
    // a failure.
    ASSERT_EQ(LoadSaverScene(scene, c.Saver, options), TSaverLoadResult::Loaded);
    EXPECT_EQ(scene.SpriteList.size(), c.Sprites);
  }
}

TEST(SaverLoading, AnOffsetOutsideTheFileIsAContainerThatCannotBeRead) {
  const fs::path saver = test::MakeScratchSubdir("offset") / "saver.scr";
  // Player bytes, then a trailer whose offset points past the trailer.
  test::WriteFileBytes(saver, {'P', 'P', 'P', 'P', 200, 0, 0, 0, 0, 0, 0, 0});
  test::BoxRecorder boxes;
  TKinovalyScene scene;
  // An offset of 200 in a 12-byte file gives ContainerFailed and sets LoadFailed. The reason names
  // the offset, and exactly one error box with the container's text and caption is shown.
  EXPECT_EQ(LoadSaverScene(scene, saver), TSaverLoadResult::ContainerFailed);
  EXPECT_TRUE(scene.LoadFailed);
  EXPECT_THAT(scene.LoadFailureReason, ::testing::HasSubstr("200"));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Cannot read data from file.");
  EXPECT_EQ(boxes.Boxes()[0].Caption, "Error");
}

TEST(SaverLoading, AFileWithoutTrailerRaisesWithoutTheContainersBox) {
  const fs::path folder = test::MakeScratchSubdir("short");
  // Seven bytes are fewer than the eight trailer bytes used in the offset test above. The second
  // path, missing.scr, is never written at all.
  test::WriteFileBytes(folder / "tiny.scr", {1, 2, 3, 4, 5, 6, 7});
  test::BoxRecorder boxes;
  for (const fs::path& saver : {folder / "tiny.scr", folder / "missing.scr"}) {
    SCOPED_TRACE(saver.filename().string());
    TKinovalyScene scene;
    // Both files raise EStreamError before any container is read. LoadFailed therefore stays false
    // and no message box appears, because the box belongs to the container's failure path alone.
    EXPECT_THROW(LoadSaverScene(scene, saver), EStreamError);
    EXPECT_FALSE(scene.LoadFailed);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
} // namespace kinovaly
