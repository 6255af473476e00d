// The demo scene the build makes: it holds every kind of picture and step it is meant to show,
// and it plays through render.

#include "tools/info/InfoCommand.h"
#include "tools/render/RenderCommand.h"

#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

namespace kinovaly {
namespace {

// Reads the demo saver through the info command's JSON output and gathers, over every sprite, the
// media kinds of frames that have media and the kinds of all movement steps.
TEST(DemoScene, HoldsEveryKindOfPictureAndStep) {
  std::ostringstream out, err;
  const std::vector<std::string> args = {"--json", KINOVALY_DEMO};
  ASSERT_EQ(RunInfoCommand(args, out, err), 0) << err.str();
  const auto demo = nlohmann::json::parse(out.str());
  std::set<int> media, steps;
  bool bitmap = false;
  for (const auto& sprite : demo["sprites"]) {
    for (const auto& frame : sprite["Frames"]) {
      // One frame with a nonzero BitmapSize is enough; once set, the flag stays true for the rest
      // of the loop.
      bitmap = bitmap || frame["BitmapSize"].get<int>() > 0;
      if (frame["HasMedia"].get<bool>()) {
        media.insert(frame["MediaKind"].get<int>());
      }
    }
    for (const auto& step : sprite["Moving"]["Steps"]) {
      steps.insert(step["Kind"].get<int>());
    }
  }
  EXPECT_TRUE(bitmap) << "a still BMP frame";
  // The sets must match exactly, so a kind that is missing and an extra kind both fail.
  EXPECT_EQ(media, (std::set<int>{1, 2, 3})) << "JPEG, GIF and AVI frames";
  EXPECT_EQ(steps, (std::set<int>{1, 2, 3, 4, 5, 6})) << "every kind of step";
  ASSERT_FALSE(demo["playlist"].empty());
  EXPECT_GT(demo["playlist"][0]["EmbeddedSize"].get<int>(), 0) << "a sound of its own";
  EXPECT_EQ(demo["scene"]["BackgroundMode"], 2);
}

TEST(DemoScene, Plays) {
  const auto dir = test::MakeScratchSubdir("demo");
  std::ostringstream out, err;
  // 100 ticks with a picture every 50 gives demo-50.png and demo-100.png; seed 1 fixes any random
  // placement, so the two pictures are the same on every run.
  const std::vector<std::string> args = {KINOVALY_DEMO, "--out",  (dir / "demo-%d.png").string(),
                                         "--ticks",     "100",    "--every",
                                         "50",          "--seed", "1"};
  ASSERT_EQ(RunRenderCommand(args, out, err), 0) << err.str();
  const auto first = test::LoadPng(dir / "demo-50.png");
  const auto second = test::LoadPng(dir / "demo-100.png");
  EXPECT_EQ(first->ColorAt(0, 0), clBlack) << "the rounded frame leaves the corner black";
  int changed = 0;
  // Counts the pixels that differ between the two pictures; more than 1000 is taken as the scene
  // moving.
  for (int y = 0; y < first->Height(); ++y) {
    for (int x = 0; x < first->Width(); ++x) {
      changed += first->ColorAt(x, y) != second->ColorAt(x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(changed, 1000) << "the scene moves";
}

} // namespace
} // namespace kinovaly
