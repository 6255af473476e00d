// kinovaly-tool render: scenes packed here from descriptions and pictures made here, rendered
// through the command, and compared at chosen ticks with pictures worked out from the scene's
// own rules (the gradient's lines, the positions of the paths, the periods, the GIF timing, the
// key colour), never with pictures the command made before.

#include "tools/render/RenderCommand.h"
#include "tools/pack/PackCommand.h"

#include "GifFiles.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/PngWriter.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr TColor clYellow = RGB(255, 255, 0);
constexpr TColor Grey = RGB(90, 90, 90);

// Colours as a description gives them: 0x00BBGGRR.
std::string Number(TColor color) { return std::to_string(color); }

class RenderCommandTest : public testing::Test {
protected:
  void SetUp() override { dir_ = test::MakeScratchSubdir("render"); }

  // A picture file of the description's folder, drawn as text.
  void Picture(const std::string& name, const std::vector<std::string>& rows,
               const std::map<char, TColor>& legend) {
    test::PictureFromText(rows, legend)->SaveToFile(dir_ / name);
  }

  // Packs the description into a saver file and returns its path.
  fs::path Pack(const std::string& json) {
    test::WriteFileText(dir_ / "scene.json", json);
    const fs::path saver = dir_ / "scene.scr";
    std::ostringstream out, err;
    const std::vector<std::string> args = {(dir_ / "scene.json").string(), "-o", saver.string()};
    EXPECT_EQ(RunPackCommand(args, out, err), 0) << err.str();
    return saver;
  }

  int Render(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunRenderCommand(args, out_, err_);
  }

  // Renders `ticks` ticks with a picture after each, and returns them.
  std::vector<std::unique_ptr<Bitmap>> RenderEveryTick(const fs::path& saver, int ticks,
                                                       std::vector<std::string> more = {}) {
    const fs::path pattern = dir_ / "tick-%d.png";
    std::vector<std::string> args = {
        saver.string(), "--out", pattern.string(), "--ticks", std::to_string(ticks),
        "--every",      "1"};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(Render(args), 0) << err_.str();
    std::vector<std::unique_ptr<Bitmap>> pictures;
    for (int tick = 1; tick <= ticks; ++tick) {
      pictures.push_back(test::LoadPng(dir_ / ("tick-" + std::to_string(tick) + ".png")));
    }
    return pictures;
  }

  fs::path dir_;
  std::ostringstream out_, err_;
};

void FillAt(Bitmap& picture, int x, int y, int w, int h, TColor color) {
  picture.GetCanvas().Brush.Color = color;
  picture.GetCanvas().FillRect({x, y, x + w, y + h});
}

// ---------------------------------------------------------------------------------------------

constexpr TColor C1 = RGB(10, 200, 40);
constexpr TColor C2 = RGB(250, 0, 100);

// The default gradient of a filled background of height h: row y has the colour of line y of
// h, each channel from C1 to C2, rounded half to even.
TColor GradientRow(int y, int h) {
  auto channel = [&](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::nearbyint(a + (double(b) - a) * y / h));
  };
  return RGB(channel(GetRValue(C1), GetRValue(C2)), channel(GetGValue(C1), GetGValue(C2)),
             channel(GetBValue(C1), GetBValue(C2)));
}

// A 64 × 48 scene on the default gradient: a red block moving 3 pixels per tick along a line, a
// keyed picture resting in place, a sprite of display class 1 that the player leaves out, and
// a yellow block shown only at ticks 3 and 4.
const char* const MovingScene = R"json({
  "scene": {"TimerInterval": 50, "BackgroundMode": 2, "FillColor1": C1, "FillColor2": C2},
  "sprites": [
    {"DisplayClass": 1, "Frames": [{"Bitmap": "blue.bmp"}],
     "Moving": {"AbsoluteCoords": true, "Steps": [{"Kind": 3, "StartX": 0, "StartY": 0, "Duration": -1}]}},
    {"Frames": [{"Bitmap": "red.bmp"}],
     "Moving": {"AbsoluteCoords": true, "Steps": [{"Kind": 2, "X1": 0, "Y1": 10, "X2": 100, "Y2": 10,
                "StartX": 0, "StartY": 10, "SpeedFrom": 3, "SpeedTo": 3}]}},
    {"Frames": [{"Bitmap": "keyed.bmp", "DrawTransparent": true}],
     "Moving": {"AbsoluteCoords": true, "Steps": [{"Kind": 3, "StartX": 30, "StartY": 30, "Duration": -1}]}},
    {"Periods": [[3, 4]], "Frames": [{"Bitmap": "yellow.bmp"}],
     "Moving": {"AbsoluteCoords": true, "Steps": [{"Kind": 3, "StartX": 50, "StartY": 5, "Duration": -1}]}}
  ]
})json";

std::string WithColours(std::string json) {
  for (const auto& [name, color] : {std::pair{"C1", C1}, {"C2", C2}}) {
    for (auto at = json.find(name); at != std::string::npos; at = json.find(name)) {
      json.replace(at, 2, Number(color));
    }
  }
  return json;
}

const std::map<char, TColor> Legend = {
    {'k', clBlack}, {'g', clLime}, {'r', clRed}, {'b', clBlue}, {'y', clYellow}};
const std::vector<std::string> KeyedRows = {"kgggk", "ggrgg", "grrrg", "ggrgg", "kgggk"};

// The picture after tick k, from the rules: a Line draws its sprite one move ahead of the
// position it committed, so after k ticks at 3 pixels the block is at x = 3 (k + 1); the keyed
// picture leaves its black pixels out; the period (3, 4) shows the yellow block in ticks 3 and
// 4 only; display class 1 is never shown.
std::unique_ptr<Bitmap> MovingSceneAfter(int k) {
  constexpr int W = 64, H = 48;
  auto picture = test::PictureOf(W, H, [](int, int y) { return GradientRow(y, H); });
  FillAt(*picture, 3 * (k + 1), 10, 6, 4, clRed);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      if (const TColor c = Legend.at(KeyedRows[y][x]); c != clBlack) {
        picture->GetCanvas().SetPixel(30 + x, 30 + y, c);
      }
    }
  }
  if (k == 3 || k == 4) {
    FillAt(*picture, 50, 5, 4, 4, clYellow);
  }
  return picture;
}

TEST_F(RenderCommandTest, AMovingSceneTickByTick) {
  Picture("blue.bmp", {"bbbb", "bbbb", "bbbb", "bbbb"}, Legend);
  Picture("red.bmp", {"rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr"}, Legend);
  Picture("keyed.bmp", KeyedRows, Legend);
  Picture("yellow.bmp", {"yyyy", "yyyy", "yyyy", "yyyy"}, Legend);
  const fs::path saver = Pack(WithColours(MovingScene));

  const auto pictures = RenderEveryTick(saver, 6, {"--size", "64x48"});
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("tick " + std::to_string(k));
    EXPECT_TRUE(test::SamePicture(*pictures[k - 1], *MovingSceneAfter(k),
                                  "render-moving-" + std::to_string(k)));
  }
  EXPECT_THAT(out_.str(), HasSubstr("tick-6.png\n"));
}

// Without --every the one picture is the one after the last tick, at the default size.
TEST_F(RenderCommandTest, ThePictureAfterTheLastTickAtTheDefaultSize) {
  Picture("blue.bmp", {"b"}, Legend);
  Picture("red.bmp", {"rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr"}, Legend);
  Picture("keyed.bmp", KeyedRows, Legend);
  Picture("yellow.bmp", {"yyyy", "yyyy", "yyyy", "yyyy"}, Legend);
  const fs::path saver = Pack(WithColours(MovingScene));
  const fs::path out = dir_ / "last.png";
  ASSERT_EQ(Render({saver.string(), "-o", out.string(), "--ticks", "4"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), out.string() + "\n");
  const auto picture = test::LoadPng(out);
  ASSERT_EQ(picture->Width(), 640);
  ASSERT_EQ(picture->Height(), 480);
  EXPECT_EQ(picture->ColorAt(15, 11), clRed) << "the block after 4 ticks spans x 15 to 20";
  EXPECT_EQ(picture->ColorAt(21, 11), GradientRow(11, 480));
  EXPECT_EQ(picture->ColorAt(50, 5), clYellow);
  EXPECT_EQ(picture->ColorAt(0, 100), GradientRow(100, 480));
}

// A GIF whose images last 5 hundredths of a second at a 50 ms timer shows a new image every
// tick; it starts on image 1 when the scene is rewound, so tick k shows image k mod 3 + 1.
TEST_F(RenderCommandTest, AnAnimatedGifShowsOneImagePerTick) {
  test::GifLayout layout;
  for (const char* digit : {"1", "2", "3"}) {
    test::GifImageLayout image;
    image.Rows = {std::string(2, digit[0]), std::string(2, digit[0])};
    image.Control = true;
    image.Delay = 5;
    layout.Images.push_back(image);
  }
  test::WriteFileBytes(dir_ / "blink.gif", test::WriteGif(layout));
  const fs::path saver =
      Pack(R"json({
    "scene": {"TimerInterval": 50, "BackgroundMode": 2, "FillColor1": )json" +
           Number(Grey) + R"json(, "FillColor2": )json" + Number(Grey) + R"json(},
    "sprites": [{"Frames": [{"Media": {"Kind": 2, "File": "blink.gif"}}],
                 "Moving": {"AbsoluteCoords": true,
                            "Steps": [{"Kind": 3, "StartX": 3, "StartY": 1, "Duration": -1}]}}]
  })json");

  const auto pictures = RenderEveryTick(saver, 4, {"--size", "8x4"});
  const TColor images[] = {clRed, clLime, clBlue};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("tick " + std::to_string(k));
    auto expected = test::PictureOf(8, 4, [](int, int) { return Grey; });
    FillAt(*expected, 3, 1, 2, 2, images[k % 3]);
    EXPECT_TRUE(test::SamePicture(*pictures[k - 1], *expected, "render-gif-" + std::to_string(k)));
  }
}

// A sprite without a path rests at the top-left corner; the player draws it from the first
// tick (loading leaves its position marked as changed, and the player does not rewind a loaded
// scene). With three ticks per picture the first picture shows in ticks 1 and 2, when the
// third tick's commit moves on, and the second in ticks 3 to 5.
TEST_F(RenderCommandTest, ASpriteWithoutAPathShowsFromTheFirstTick) {
  Picture("red.bmp", {"rrr", "rrr"}, Legend);
  Picture("blue.bmp", {"bbb", "bbb"}, Legend);
  const fs::path saver =
      Pack(R"json({
    "scene": {"TimerInterval": 50, "BackgroundMode": 2, "FillColor1": )json" +
           Number(Grey) + R"json(, "FillColor2": )json" + Number(Grey) + R"json(},
    "sprites": [{"Periods": [[1, 100]],
                 "Frames": [{"Bitmap": "red.bmp", "DisplayTicks": 3},
                            {"Bitmap": "blue.bmp", "DisplayTicks": 3}]}]
  })json");

  const auto pictures = RenderEveryTick(saver, 5, {"--size", "6x4"});
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE("tick " + std::to_string(k));
    auto expected = test::PictureOf(6, 4, [](int, int) { return Grey; });
    FillAt(*expected, 0, 0, 3, 2, k <= 2 ? clRed : clBlue);
    EXPECT_TRUE(
        test::SamePicture(*pictures[k - 1], *expected, "render-still-" + std::to_string(k)));
  }
}

// A copy of the screen as the background: the desktop picture from its top left corner, black
// where it does not reach, and all black without one.
TEST_F(RenderCommandTest, TheScreenCopyIsTheDesktopPicture) {
  auto desktopColor = [](int x, int y) {
    return RGB(static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 77);
  };
  SavePngFile(*test::PictureOf(40, 30, desktopColor), dir_ / "desktop.png");
  const fs::path saver = Pack(R"({"scene": {"BackgroundMode": 1}})");

  struct DesktopCase {
    const char* Name;
    std::vector<std::string> Desktop;
    std::function<TColor(int, int)> Expected;
  };
  const DesktopCase cases[] = {
      {"the given picture",
       {"--desktop", (dir_ / "desktop.png").string()},
       [&](int x, int y) { return x < 40 ? desktopColor(x, y) : clBlack; }},
      {"none", {}, [](int, int) { return clBlack; }},
  };
  for (const DesktopCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = {saver.string(), "--out", (dir_ / "screen.png").string(),
                                     "--size", "50x20"};
    args.insert(args.end(), c.Desktop.begin(), c.Desktop.end());
    ASSERT_EQ(Render(args), 0) << err_.str();
    EXPECT_TRUE(test::SamePicture(*test::LoadPng(dir_ / "screen.png"),
                                  *test::PictureOf(50, 20, c.Expected),
                                  std::string("render-desktop-") + c.Name));
  }
}

// Spawned copies land at random points: the same seed gives the same pictures, another seed
// other ones, and every picture shows no more than the three 2 × 2 copies on the background.
TEST_F(RenderCommandTest, TheSeedFixesTheRandomPoints) {
  Picture("dot.bmp", {"yy", "yy"}, Legend);
  const fs::path saver =
      Pack(R"json({
    "scene": {"BackgroundMode": 2, "FillColor1": )json" +
           Number(Grey) + R"json(, "FillColor2": )json" + Number(Grey) + R"json(},
    "sprites": [{"Frames": [{"Bitmap": "dot.bmp"}],
                 "Moving": {"AbsoluteCoords": true,
                            "Steps": [{"Kind": 4, "X1": 0, "Y1": 0, "X2": 38, "Y2": 28,
                                       "Duration": 1, "CopyCount": 3, "MaxDelay": 2}]}}]
  })json");

  auto run = [&](const char* seed) {
    return RenderEveryTick(saver, 6, {"--size", "40x30", "--seed", seed});
  };
  const auto first = run("7");
  const auto again = run("7");
  const auto other = run("8");
  bool differs = false;
  for (std::size_t k = 0; k < first.size(); ++k) {
    SCOPED_TRACE("tick " + std::to_string(k + 1));
    EXPECT_TRUE(test::SamePicture(*again[k], *first[k], "render-seed-" + std::to_string(k + 1)));
    int yellow = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const TColor c = first[k]->ColorAt(x, y);
        ASSERT_TRUE(c == Grey || c == clYellow) << "at " << x << ", " << y;
        yellow += c == clYellow ? 1 : 0;
      }
    }
    EXPECT_LE(yellow, 12);
    for (int y = 0; y < 30 && !differs; ++y) {
      for (int x = 0; x < 40 && !differs; ++x) {
        differs = first[k]->ColorAt(x, y) != other[k]->ColorAt(x, y);
      }
    }
  }
  EXPECT_TRUE(differs) << "seeds 7 and 8 gave the same six pictures";
}

// -o, --output and --out name the pictures alike.
TEST_F(RenderCommandTest, EveryKthTickIsNamedByItsNumber) {
  const fs::path saver = Pack(R"({"scene": {"BackgroundMode": 2}})");
  for (const char* option : {"-o", "--output", "--out"}) {
    SCOPED_TRACE(option);
    const fs::path folder = dir_ / (std::string("with") + option);
    fs::create_directory(folder);
    const std::string pattern = (folder / "p-%03d-%%.png").string();
    ASSERT_EQ(
        Render({saver.string(), option, pattern, "--ticks", "5", "--every", "2", "--size", "4x4"}),
        0)
        << err_.str();
    const std::string a = (folder / "p-002-%.png").string(), b = (folder / "p-004-%.png").string();
    EXPECT_EQ(out_.str(), a + "\n" + b + "\n");
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_FALSE(fs::exists(folder / "p-005-%.png"));
  }
}

TEST_F(RenderCommandTest, WrongCommandLinesAndFilesThatCannotBeRead) {
  const fs::path saver = Pack(R"({"scene": {"BackgroundMode": 2}})");
  test::WriteFileBytes(dir_ / "garbage.scr", std::vector<std::uint8_t>(64, 0xAB));
  const std::string s = saver.string(), out = (dir_ / "out.png").string();
  struct ArgumentCase {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::string Message;
  };
  const ArgumentCase cases[] = {
      {"no picture name", {s}, 2, "--output FILE.png is missing"},
      {"no saver", {"--out", out}, 2, "SAVER is missing"},
      {"--every without a tick number", {s, "--out", out, "--every", "2"}, 2, "needs %d"},
      {"--every past the last tick",
       {s, "--out", (dir_ / "%d.png").string(), "--every", "3", "--ticks", "2"},
       2,
       "no picture would be written"},
      {"another directive", {s, "--out", (dir_ / "%s.png").string()}, 2, "%d or %0Nd"},
      {"two tick numbers", {s, "--out", (dir_ / "%d-%d.png").string()}, 2, "one tick number"},
      {"a size without x", {s, "--out", out, "--size", "640"}, 2, "--size needs WxH"},
      {"a side of 0", {s, "--out", out, "--size", "0x480"}, 2, "--size needs WxH"},
      {"too many pixels", {s, "--out", out, "--size", "65535x65535"}, 2, "--size needs WxH"},
      {"no ticks", {s, "--out", out, "--ticks", "0"}, 2, "--ticks needs a number from 1"},
      {"a seed out of range", {s, "--out", out, "--seed", "4294967296"}, 2, "--seed needs"},
      {"an unknown option", {s, "--out", out, "--fast"}, 2, "unknown option --fast"},
      {"a value missing", {s, "--out"}, 2, "--out needs a value"},
      {"a file that is no saver",
       {(dir_ / "garbage.scr").string(), "--out", out},
       1,
       "Cannot read data from file."},
      {"a missing file",
       {(dir_ / "missing.scr").string(), "--out", out},
       1,
       "Cannot read data from file."},
      {"a missing desktop picture",
       {s, "--out", out, "--desktop", (dir_ / "missing.png").string()},
       1,
       "missing.png"},
      {"a folder that does not exist",
       {s, "--out", (dir_ / "no" / "out.png").string()},
       1,
       "cannot write"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Render(c.Args), c.Status);
    EXPECT_THAT(err_.str(), HasSubstr(c.Message));
    EXPECT_TRUE(out_.str().empty());
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(Render({"--help"}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("usage: kinovaly-tool render SAVER -o FILE.png"));
}

// The whole tool: the command is reached by its name, and writes what it says.
TEST_F(RenderCommandTest, TheToolRendersByName) {
  const fs::path saver =
      Pack(R"json({"scene": {"BackgroundMode": 2, "FillColor1": )json" + Number(Grey) +
           R"json(, "FillColor2": )json" + Number(Grey) + R"json(}})json");
  const fs::path picture = dir_ / "tool.png";
  const fs::path printed = dir_ / "stdout.txt";
  ASSERT_EQ(test::RunProgram({KINOVALY_TOOL, "render", saver.string(), "--out", picture.string(),
                              "--size", "16x8"},
                             printed),
            0);
  EXPECT_EQ(test::ReadFileBytes(printed).size(), picture.string().size() + 1);
  EXPECT_TRUE(test::SamePicture(*test::LoadPng(picture),
                                *test::PictureOf(16, 8, [](int, int) { return Grey; }),
                                "render-tool"));
}

} // namespace
} // namespace kinovaly
