// The player program on a real X display (Xvfb under scripts/test): what reached the screen
// is compared with what kinovaly-tool render draws of the same tick, input comes from
// xdotool, and the windows of "another program" (a preview's parent, xscreensaver's window)
// are made by a helper process. Every run must end cleanly and leave no temporary file.

#include "PlayerFixtures.h"

#include "platform/mci/AudioTestSupport.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"
#include "support/XScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace kinovaly {
namespace {

using namespace std::chrono_literals;

constexpr TColor Blue = 0xC00000;
constexpr std::uint32_t Seed = 7;
// The scenes run one cycle of this many ticks and then show their last picture.
constexpr std::int32_t SceneTicks = 12;
constexpr std::int32_t SlideShowTicks = 2;

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    return false;
  }
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.ColorAt(x, y) != b.ColorAt(x, y)) {
        return false;
      }
    }
  }
  return true;
}

void XDoTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ASSERT_EQ(test::RunProgram(argv), 0) << "xdotool " << arguments.front();
}

// A window of another process (the helper), which the test can make go away by ending it.
class ForeignWindow {
public:
  ForeignWindow(int width, int height, int x, int y)
      : output_(test::MakeScratchSubdir("foreign") / "id"),
        process_({FOREIGN_WINDOW_HELPER, std::to_string(width), std::to_string(height),
                  std::to_string(x), std::to_string(y), "202020"},
                 output_) {
    for (int i = 0; i < 500 && id_ == 0; ++i) {
      std::ifstream in(output_);
      in >> id_;
      std::this_thread::sleep_for(10ms);
    }
  }
  std::uint32_t Id() const { return id_; }
  void End() {
    process_.Signal(SIGTERM);
    process_.Wait(5s);
  }

private:
  std::filesystem::path output_;
  test::ChildProcess process_;
  std::uint32_t id_ = 0;
};

class PlayerDisplayTest : public testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "needs an X display (scripts/test runs the tests under Xvfb)";
    }
    static int count = 0;
    dir_ = test::MakeScratchSubdir("player-" + std::to_string(++count));
    env_.emplace_back("XDG_CONFIG_HOME", (dir_ / "config").c_str());
    env_.emplace_back("SDL_AUDIODRIVER", "disk");
    env_.emplace_back("SDL_DISKAUDIOFILE", (dir_ / "audio.raw").c_str());
    env_.emplace_back("KINOVALY_RANDOM_SEED", std::to_string(Seed).c_str());
    env_.emplace_back("XSCREENSAVER_WINDOW", nullptr);
  }

  // A scene of one cycle of SceneTicks ticks with a sprite moving along a line, one that
  // scatters copies at random, and a sound, written as the saver file `name`.
  std::string MovingScene(const std::string& name) const {
    SceneRecord scene = test::PlainScene(Blue);
    scene.CycleLength = SceneTicks;
    scene.RepeatMode = 0;
    SpriteRecord line = test::StillSprite(0, 0, 40, 30, 0x00FFFF);
    line.Moving.Steps[0].Kind = 2;
    line.Moving.Steps[0].X1 = line.Moving.Steps[0].StartX = 10;
    line.Moving.Steps[0].X2 = 600;
    line.Moving.Steps[0].Y1 = line.Moving.Steps[0].Y2 = line.Moving.Steps[0].StartY = 100;
    line.Moving.Steps[0].SpeedFrom = line.Moving.Steps[0].SpeedTo = 7;
    SpriteRecord scatter = test::StillSprite(0, 0, 6, 6, 0x00FF00);
    scatter.Moving.Steps[0].Kind = 4;
    scatter.Moving.Steps[0].CopyCount = 8;
    scatter.Moving.Steps[0].X1 = scatter.Moving.Steps[0].Y1 = 50;
    scatter.Moving.Steps[0].X2 = scatter.Moving.Steps[0].Y2 = 350;
    scene.Sprites = {line, scatter};
    const auto tone = dir_ / "tone.wav";
    test::WriteToneWav(tone, 3000);
    AudioFileRecord sound;
    sound.FileName = "C:\\Sounds\\tone.wav";
    sound.DeviceType = 0;
    sound.Embedded = test::ReadFileBytes(tone);
    sound.Items = {{1, 0, false}};
    scene.Playlist = {sound};
    const std::string path = (dir_ / name).string();
    test::WriteSaver(path, scene);
    return path;
  }

  // One cycle of SlideShowTicks ticks: a sprite without a path showing pictures of four ticks
  // each from tick 1, so that the cycle ends on its first picture.
  std::string SlideShowScene(const std::string& name) const {
    SceneRecord scene = test::PlainScene(Blue);
    scene.CycleLength = SlideShowTicks;
    scene.RepeatMode = 0;
    scene.Sprites = {test::SlideShowSprite(120, 90, {0x3060F0, 0x20C080, 0x8040A0}, 4)};
    const std::string path = (dir_ / name).string();
    test::WriteSaver(path, scene);
    return path;
  }

  // What kinovaly-tool render draws of the scene after `ticks` ticks at the given size.
  std::unique_ptr<Bitmap> Rendered(const std::string& saver, int width, int height,
                                   std::int32_t ticks) const {
    const auto png = dir_ / "rendered.png";
    EXPECT_EQ(test::RunProgram({KINOVALY_TOOL, "render", saver, "--out", png.string(), "--size",
                                std::to_string(width) + "x" + std::to_string(height), "--ticks",
                                std::to_string(ticks), "--seed", std::to_string(Seed)}),
              0);
    return test::LoadPng(png);
  }

  std::unique_ptr<test::ChildProcess> Play(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {KINOVALY_PLAYER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<test::ChildProcess>(argv, dir_ / "stdout", dir_ / "stderr");
  }

  std::string Stderr() const {
    std::ifstream in(dir_ / "stderr");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Waits until the screen shows `expected` at rect; true when it did within the time.
  static bool WaitForPicture(const TRect& rect, const Bitmap& expected,
                             std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (const auto shown = test::Screenshot(rect); shown && SamePixels(*shown, expected)) {
        return true;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_TRUE(test::SamePicture(*test::Screenshot(rect), expected, "player_display"));
    return false;
  }

  // Waits until the screen's pixel at (x, y) has the colour.
  static bool WaitForColor(int x, int y, TColor color, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (test::Screenshot({x, y, x + 1, y + 1})->ColorAt(0, 0) == color) {
        return true;
      }
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // The files in the player's private temporary directory.
  static std::vector<std::string> TempFilesLeft() {
    std::vector<std::string> left;
    const std::filesystem::path dir =
        std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "kinovaly";
    if (std::filesystem::exists(dir)) {
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        left.push_back(entry.path().filename().string());
      }
    }
    return left;
  }

  // Ends the player cleanly: exit code 0 within a few seconds and nothing left behind.
  void ExpectEndsCleanly(test::ChildProcess& player, std::chrono::milliseconds within = 5s) {
    const std::optional<int> status = player.Wait(within);
    ASSERT_TRUE(status.has_value()) << "the player still runs";
    EXPECT_EQ(*status, 0) << Stderr();
    EXPECT_THAT(TempFilesLeft(), testing::IsEmpty());
  }

  std::filesystem::path dir_;
  std::deque<test::ScopedEnv> env_;
};

// Full screen, the player shows what kinovaly-tool render draws of the same tick with the
// same seed: each scene runs one cycle and keeps its last picture, which both must match to
// the pixel. The moving scene has a line, the scattered copies the seed placed and the
// background; the slide show, a sprite without a path whose first picture is still up when
// its two-tick cycle ends, is what a first tick must draw although the sprite has not moved.
TEST_F(PlayerDisplayTest, TheFullScreenWindowShowsWhatRenderDrawsOfTheSameTick) {
  const struct {
    const char* name;
    std::string saver;
    std::int32_t ticks;
  } scenes[] = {
      {"moving", MovingScene("Test.scr"), SceneTicks},
      {"slide show", SlideShowScene("Slides.scr"), SlideShowTicks},
  };
  const TRect screen = test::ScreenRect();
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const std::unique_ptr<Bitmap> expected =
        Rendered(scene.saver, screen.Width(), screen.Height(), scene.ticks);
    ASSERT_NE(expected, nullptr);
    const auto player = Play({"--saver", scene.saver, "sp"});
    EXPECT_TRUE(WaitForPicture(screen, *expected)) << Stderr();
    XDoTool({"key", "Escape"});
    ExpectEndsCleanly(*player);
  }
}

// xdotool arguments for `count` mouse moves along a row, made by one run of xdotool so that
// they arrive together whatever the load of the machine.
std::vector<std::string> MouseMoves(int count, int x, int y) {
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    arguments.insert(arguments.end(), {"mousemove", std::to_string(x + 10 * i), std::to_string(y)});
  }
  return arguments;
}

// Saver mode with real input: the mouse moving in the first two seconds, and four moves at
// a time later, leave it running; a burst of moves ends it.
TEST_F(PlayerDisplayTest, TheSaverClosesOnInputByItsGraceRules) {
  const std::string saver = MovingScene("Saver.scr");
  const auto started = std::chrono::steady_clock::now();
  const auto player = Play({"--saver", saver, "/s"});
  ASSERT_TRUE(WaitForColor(5, 5, Blue)) << Stderr();
  const auto shown = std::chrono::steady_clock::now();
  XDoTool(MouseMoves(10, 100, 200));
  // The window is made after the start, so moves that end within two seconds of the start
  // fall into its first grace period; a machine too busy for that cannot show it.
  if (const auto took = std::chrono::steady_clock::now() - started; took > 1800ms) {
    GTEST_SKIP() << "the first picture and the moves took "
                 << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                 << " ms, too late for the first two seconds (the headless table covers them)";
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(player->Running()) << "moves in the first two seconds are forgiven";
  std::this_thread::sleep_until(shown + 2500ms);
  XDoTool(MouseMoves(4, 300, 250));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(player->Running()) << "four moves are forgiven";
  XDoTool(MouseMoves(12, 400, 300));
  ExpectEndsCleanly(*player);
}

// A demo (a saver file named .exe) ignores the mouse moving; a key or a click closes it.
TEST_F(PlayerDisplayTest, ADemoClosesOnAKeyOrAClickButNotOnMouseMoves) {
  const std::string saver = MovingScene("Demo.exe");
  for (const std::vector<std::string>& input :
       {std::vector<std::string>{"key", "Escape"}, std::vector<std::string>{"click", "1"}}) {
    SCOPED_TRACE(input[0]);
    const auto player = Play({"--saver", saver});
    ASSERT_TRUE(WaitForColor(5, 5, Blue)) << Stderr();
    XDoTool(MouseMoves(12, 100, 150));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(player->Running());
    XDoTool(input);
    ExpectEndsCleanly(*player);
  }
}

// The preview draws into a child of another process's window and ends when that window goes,
// or on SIGTERM.
TEST_F(PlayerDisplayTest, ThePreviewDrawsIntoAnotherProgramsWindowAndEndsWithIt) {
  const std::string saver = MovingScene("Preview.scr");
  for (const bool parentGoes : {true, false}) {
    SCOPED_TRACE(parentGoes ? "parent destroyed" : "SIGTERM");
    ForeignWindow parent(320, 240, 50, 60);
    ASSERT_NE(parent.Id(), 0u);
    const auto player = Play({"--saver", saver, "/p", std::to_string(parent.Id())});
    EXPECT_TRUE(WaitForColor(55, 65, Blue)) << Stderr();
    EXPECT_NE(test::Screenshot({49, 59, 50, 60})->ColorAt(0, 0), Blue) << "only inside the parent";
    if (parentGoes) {
      parent.End();
    } else {
      player->Signal(SIGTERM);
    }
    ExpectEndsCleanly(*player);
  }
}

// As an xscreensaver hack the player draws into the window it is given, handles no input, and
// ends on SIGTERM or with the window.
TEST_F(PlayerDisplayTest, AsAScreenSaverHackItDrawsIntoTheGivenWindowAndEndsWhenTold) {
  const std::string saver = MovingScene("Hack.scr");
  for (const char* how : {"--window-id", "XSCREENSAVER_WINDOW", "window destroyed"}) {
    SCOPED_TRACE(how);
    ForeignWindow given(400, 300, 30, 40);
    ASSERT_NE(given.Id(), 0u);
    const std::string id = std::to_string(given.Id());
    std::optional<test::ScopedEnv> variable;
    std::unique_ptr<test::ChildProcess> player;
    if (std::string(how) == "XSCREENSAVER_WINDOW") {
      variable.emplace("XSCREENSAVER_WINDOW", id.c_str());
      player = Play({"--saver", saver, "--root"});
    } else {
      player = Play({"--saver", saver, "--window-id", id});
    }
    EXPECT_TRUE(WaitForColor(35, 45, Blue)) << Stderr();
    EXPECT_THAT(TempFilesLeft(), testing::SizeIs(1)) << "the scene's sound, while it runs";
    XDoTool({"mousemove", "100", "100", "click", "1", "key", "space"});
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(player->Running()) << "xscreensaver, not the hack, ends it on input";
    if (std::string(how) == "window destroyed") {
      given.End();
    } else {
      player->Signal(SIGTERM);
    }
    ExpectEndsCleanly(*player);
  }
}

// The command line outside the flows: --help, an option that is wrong, no display, and the
// options that xscreensaver's settings file gives.
TEST_F(PlayerDisplayTest, TheCommandLineSaysWhatIsWrongBeforeAnyFlowRuns) {
  const std::string saver = MovingScene("Options.scr");
  std::string xml;
  {
    std::ifstream in(test::SourceDir() / "xscreensaver" / "kinovaly.xml");
    xml.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Every arg= of the settings file with its lowest and highest value, or the saver file.
  std::vector<std::string> fromXml;
  const std::regex argument(R"re(arg="([^"]*)")re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), argument);
       it != std::sregex_iterator(); ++it) {
    std::istringstream words((*it)[1].str());
    for (std::string word; words >> word;) {
      fromXml.push_back(word == "%" ? "" : word);
    }
  }
  ASSERT_THAT(fromXml, testing::ElementsAre("--root", "--saver", "", "--fps", ""));
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* display;
    int status;
    const char* says;
  } cases[] = {
      {"help", {"--help"}, nullptr, 0, "Usage: kinovaly"},
      {"settings file, slowest",
       {"--root", "--saver", saver, "--fps", "1", "--help"},
       nullptr,
       0,
       "Usage"},
      {"settings file, fastest",
       {"--root", "--saver", saver, "--fps", "40", "--help"},
       nullptr,
       0,
       "Usage"},
      {"unknown option",
       {"--saver", saver, "--speed", "3"},
       nullptr,
       2,
       "unknown option '--speed'"},
      {"no display", {"--saver", saver, "sp"}, "", 1, "cannot open the display"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<test::ScopedEnv> display;
    std::optional<test::ScopedEnv> wayland;
    if (c.display != nullptr) {
      display.emplace("DISPLAY", nullptr);
      wayland.emplace("WAYLAND_DISPLAY", nullptr);
    }
    auto player = Play(c.arguments);
    EXPECT_EQ(player->Wait(10s), c.status);
    std::ifstream out(dir_ / "stdout");
    const std::string said = std::string(std::istreambuf_iterator<char>(out), {}) + Stderr();
    EXPECT_THAT(said, testing::HasSubstr(c.says));
  }
}

} // namespace
} // namespace kinovaly
