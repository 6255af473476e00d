// The background built ahead: the full-screen flow builds it from the scene it reads for the
// header alone, on another thread, while the full load reads the body on this one. The load
// must then show the same background as one it builds itself.

#include "SceneFixtures.h"

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/PaletteMode.h"
#include "scenefile/SceneVersion.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <string>

namespace kinovaly {
namespace {

constexpr int Width = 64;
constexpr int Height = 48;

std::unique_ptr<TKinovalyScene> SceneOfSize(int width, int height) {
  auto scene = std::make_unique<TKinovalyScene>();
  scene->ScreenWidth = width;
  scene->ScreenHeight = height;
  return scene;
}

void Load(TKinovalyScene& scene, const std::vector<std::uint8_t>& file) {
  MemoryViewStream stream(file);
  scene.LoadContainer(stream);
}

// The header pass of the full-screen flow.
std::unique_ptr<TKinovalyScene> HeaderOf(const std::vector<std::uint8_t>& file, int width,
                                         int height) {
  auto header = SceneOfSize(width, height);
  header->LoadSprites = false;
  header->BuildsBackground = false;
  Load(*header, file);
  return header;
}

// Builds the header's background on another thread; `built` learns which bitmap it made.
std::future<std::unique_ptr<Bitmap>> BuildAhead(TKinovalyScene& header, const Bitmap*& built) {
  return std::async(std::launch::async, [&header, &built] {
    std::unique_ptr<Bitmap> background = header.BuildBackgroundAhead();
    built = background.get();
    return background;
  });
}

struct AheadCase {
  const char* Name;
  int Version;
  std::int32_t PictureLayout;
  friend void PrintTo(const AheadCase& c, std::ostream* os) { *os << c.Name; }
};

class BackgroundAhead : public testing::TestWithParam<AheadCase> {};

// Sprites are read before the header fields up to version 2 and after them since.
INSTANTIATE_TEST_SUITE_P(Scenes, BackgroundAhead,
                         testing::Values(AheadCase{"centred", NewestSceneVersion, 1},
                                         AheadCase{"tiled", NewestSceneVersion, 2},
                                         AheadCase{"stretched", NewestSceneVersion, 3},
                                         AheadCase{"version2", 2, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(BackgroundAhead, TheLoadShowsTheBackgroundItWouldBuild) {
  SceneRecord record = test::RichScene();
  record.PictureLayout = GetParam().PictureLayout;
  const std::vector<std::uint8_t> file = test::SceneFile(record, GetParam().Version);
  const auto reference = SceneOfSize(Width, Height);
  Load(*reference, file);
  ASSERT_FALSE(reference->LoadFailed) << reference->LoadFailureReason;

  const auto header = HeaderOf(file, Width, Height);
  ASSERT_TRUE(header->CanBuildBackgroundAhead());
  const Bitmap* built = nullptr;
  const auto scene = SceneOfSize(Width, Height);
  scene->UseBackgroundBuiltAhead(BuildAhead(*header, built));
  Load(*scene, file);

  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
  EXPECT_EQ(scene->Background.get(), built) << "the load took the background built ahead";
  EXPECT_TRUE(test::SamePicture(*scene->Background, *reference->Background, GetParam().Name));
}

// The screen changed size between the header pass and the load: the load builds its own.
TEST(BackgroundAheadOfAnotherSize, IsLeftForOneOfThePictureSize) {
  const std::vector<std::uint8_t> file = test::SceneFile(test::RichScene(), NewestSceneVersion);
  const auto reference = SceneOfSize(Width, Height);
  Load(*reference, file);
  const auto header = HeaderOf(file, Width + 1, Height);
  const Bitmap* built = nullptr;
  const auto scene = SceneOfSize(Width, Height);
  scene->UseBackgroundBuiltAhead(BuildAhead(*header, built));
  Load(*scene, file);

  EXPECT_NE(scene->Background.get(), built);
  EXPECT_TRUE(test::SamePicture(*scene->Background, *reference->Background, "own"));
}

// A build that failed fails the load as a build of its own would: the message and the reason.
TEST(BackgroundAheadThatFailed, FailsTheLoad) {
  test::BoxRecorder boxes;
  std::promise<std::unique_ptr<Bitmap>> failed;
  failed.set_exception(std::make_exception_ptr(Exception("the background picture has no pixels")));
  const auto scene = SceneOfSize(Width, Height);
  scene->UseBackgroundBuiltAhead(failed.get_future());
  Load(*scene, test::SceneFile(test::RichScene(), NewestSceneVersion));

  EXPECT_TRUE(scene->LoadFailed);
  EXPECT_EQ(scene->LoadFailureReason, "the background picture has no pixels");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Cannot read data from file.");
}

// A copy of the screen is taken as the scene is shown, and a palette display's background takes
// the palette of the sprites' pictures, which the header pass does not read.
TEST(BackgroundAheadIsNotBuilt, ForACopyOfTheScreenOrOnAPaletteDisplay) {
  TKinovalyScene scene;
  scene.BackgroundMode = 2;
  EXPECT_TRUE(scene.CanBuildBackgroundAhead());
  SetPaletteMode(true);
  EXPECT_FALSE(scene.CanBuildBackgroundAhead()) << "palette display";
  SetPaletteMode(false);
  scene.BackgroundMode = 1;
  EXPECT_FALSE(scene.CanBuildBackgroundAhead()) << "copy of the screen";
}

} // namespace
} // namespace kinovaly
