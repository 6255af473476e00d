// Start-up, loading the scene and the flows on the headless driver: the header pass, the
// sprites each run mode keeps, the preview's size limit, the settings, and the teardown.

#include "host/Flows.h"

#include "HostTestSupport.h"
#include "PasswordDouble.h"
#include "PlayerFixtures.h"

#include "platform/mci/AudioTestSupport.h"

#include "engine/Scene.h"
#include "host/SceneLoading.h"
#include "host/ScrSaver.h"
#include "platform/core/FileStream.h"
#include "platform/core/ResourceGuard.h"
#include "platform/core/TempFiles.h"
#include "platform/gdi/PaletteMode.h"
#include "platform/registry/Registry.h"
#include "platform/win/Keyboard.h"
#include "platform/win/headless/HeadlessWindowDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kinovaly {
namespace {

constexpr TColor Blue = 0xC00000;

class FlowsTest : public test::HostTest {
protected:
  FlowsTest()
      : installed_(driver_), boxes_(IDOK), audioDriver_("SDL_AUDIODRIVER", "disk"),
        audioFile_("SDL_DISKAUDIOFILE", (dir_ / "audio.raw").c_str()) {
    driver_.SetScreenSize(64, 48);
    saver_ = (dir_ / "Test.scr").string();
    InitResourceGuard();
  }

  void StartHost(TRunMode mode, std::vector<std::string> arguments = {}) const {
    Host() = HostState{};
    Host().OwnPath = saver_;
    Host().RunMode = mode;
    Host().Arguments = std::move(arguments);
  }

  // Ends the run that the flow starts at `time`: keys and a click for the saver window, Esc
  // for the settings dialog.
  void EndRunAt(std::uint64_t time) {
    driver_.At(time, [this] {
      for (const WindowHandle window : driver_.TopLevelWindows()) {
        driver_.PressKey(window, VK_ESCAPE);
        driver_.PressKey(window, 'A');
        driver_.Click(window, WM_LBUTTONDOWN, 1, 1);
      }
    });
  }

  std::vector<std::filesystem::path> TempFilesLeft() const {
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(TempDirectory())) {
      left.push_back(entry.path());
    }
    return left;
  }

  HeadlessWindowDriver driver_;
  ScopedWindowDriver installed_;
  test::MessageBoxRecorder boxes_;
  test::ScopedEnv audioDriver_;
  test::ScopedEnv audioFile_;
  std::string saver_;
};

// A scene with a sprite of each display class, in the order 1, 0, 2, 1.
SceneRecord ScenesWithEveryClass() {
  SceneRecord scene = test::PlainScene(Blue);
  for (const std::uint8_t displayClass : {1, 0, 2, 1}) {
    scene.Sprites.push_back(test::StillSprite(4, 4, 4, 4, 0xFFFFFF, displayClass));
    scene.Sprites.back().SpriteName = "class " + std::to_string(displayClass);
  }
  return scene;
}

std::vector<std::string> SpriteNames(const TKinovalyScene& scene) {
  std::vector<std::string> names;
  for (const auto& sprite : scene.SpriteList) {
    names.push_back(sprite->SpriteName);
  }
  return names;
}

TEST_F(FlowsTest, EveryRunModeButTheFullScreenTestRemovesTheSpritesOfClassOne) {
  test::WriteSaver(saver_, ScenesWithEveryClass());
  for (const TRunMode mode :
       {rmDemo, rmPreview, rmSaver, rmConfig, rmConfigNoSave, rmFullScreenTest}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    StartHost(mode);
    TKinovalyScene scene;
    Host().Scene = &scene;
    LoadScene();
    EXPECT_EQ(SpriteNames(scene),
              mode == rmFullScreenTest
                  ? (std::vector<std::string>{"class 1", "class 0", "class 2", "class 1"})
                  : (std::vector<std::string>{"class 0", "class 2"}));
  }
  EXPECT_TRUE(boxes_.Boxes.empty());
}

// The preview leaves the sprites out of a file whose scene ends beyond 10,000,000 bytes; the
// saver shows them.
TEST_F(FlowsTest, APreviewOfAFileLongerThanTenMillionBytesShowsNoSprites) {
  SceneRecord record = test::PlainScene(Blue);
  record.Sprites = {test::StillSprite(4, 4, 4, 4, 0xFFFFFF)};
  test::WriteSaver(saver_, record);
  const std::uintmax_t small = std::filesystem::file_size(saver_);
  const std::uintmax_t playerOfSmall = 64;
  const struct {
    const char* name;
    std::uintmax_t trailerAt; // the file's length less its 8-byte trailer
    TRunMode mode;
    std::size_t sprites;
  } cases[] = {
      {"trailer at 10,000,000, preview", 10'000'000, rmPreview, 1},
      {"trailer at 10,000,001, preview", 10'000'001, rmPreview, 0},
      {"trailer at 10,000,001, saver", 10'000'001, rmSaver, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteSaver(saver_, record, c.trailerAt + 8 - (small - playerOfSmall));
    ASSERT_EQ(std::filesystem::file_size(saver_), c.trailerAt + 8);
    StartHost(c.mode);
    TKinovalyScene scene;
    Host().Scene = &scene;
    LoadScene();
    EXPECT_EQ(scene.SpriteList.size(), c.sprites);
  }
}

TEST_F(FlowsTest, TheStoredPeriodAppliesInTheModesThatReadSettingsAndFpsOverridesIt) {
  SceneRecord record = test::PlainScene(Blue);
  record.TimerInterval = 40;
  test::WriteSaver(saver_, record);
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Qorvix\\Screen Savers\\Test", true));
    registry.WriteString("Timer Interval", "200");
  }
  const struct {
    TRunMode mode;
    std::optional<std::int32_t> fpsPeriod;
    std::int32_t expected;
  } cases[] = {
      {rmDemo, {}, 40},    {rmPreview, {}, 200},      {rmSaver, {}, 200},
      {rmConfig, {}, 200}, {rmConfigNoSave, {}, 200}, {rmFullScreenTest, {}, 40},
      {rmSaver, 100, 100}, {rmDemo, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.fpsPeriod ? " with --fps" : ""));
    StartHost(c.mode);
    Host().TimerIntervalOverride = c.fpsPeriod;
    TKinovalyScene scene;
    Host().Scene = &scene;
    LoadScene();
    EXPECT_EQ(scene.TimerInterval, c.expected);
  }
}

// A setting that cannot be read is reported and the run goes on with the scene as read; the
// sprites of class 1 then stay.
TEST_F(FlowsTest, ASettingThatCannotBeReadIsReportedAndTheRunGoesOn) {
  test::WriteSaver(saver_, ScenesWithEveryClass());
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Qorvix\\Screen Savers\\Test", true));
    registry.WriteInteger("Timer Interval", 200);
  }
  StartHost(rmSaver);
  TKinovalyScene scene;
  Host().Scene = &scene;
  LoadScene();
  ASSERT_EQ(boxes_.Boxes.size(), 1u);
  EXPECT_EQ(boxes_.Boxes[0].Text, "Cannot read data from file.");
  EXPECT_EQ(boxes_.Boxes[0].Caption, "Error");
  EXPECT_EQ(boxes_.Boxes[0].Style, 0u);
  EXPECT_EQ(scene.SpriteList.size(), 4u);
}

// The header pass ends the program on a scene that cannot be read before any window exists;
// a saver file that cannot be opened is reported by the self-check.
TEST_F(FlowsTest, AFileThatCannotBeReadEndsTheProgramBeforeAnyWindow) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    std::vector<std::string> boxes;
  } cases[] = {
      {"container damaged",
       [](const std::string& path) {
         SceneRecord record = test::PlainScene(Blue);
         test::WriteSaver(path, record);
         // The container's signature, just behind the 64-byte player, is no longer one.
         std::vector<std::uint8_t> bytes = test::ReadFileBytes(path);
         for (std::size_t i = 64; i < 90; ++i) {
           bytes[i] ^= 0x5A;
         }
         bytes.resize(bytes.size() - 4);
         test::WriteSaverFile(path, bytes);
       },
       {"Cannot read data from file."}},
      {"trailer pointing outside the file",
       [](const std::string& path) {
         std::vector<std::uint8_t> bytes(100, 0);
         bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x0F}); // the scene's offset
         test::WriteSaverFile(path, bytes);
       },
       {"Cannot read data from file."}},
      {"no file", [](const std::string&) {}, {"Cannot open "}},
  };
  for (const char* sw : {"/s", "sp"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + sw);
      std::filesystem::remove(saver_);
      c.make(saver_);
      boxes_.Boxes.clear();
      StartHost(rmConfig, {sw});
      RunPlayer();
      EXPECT_TRUE(driver_.TopLevelWindows().empty());
      EXPECT_EQ(Host().SaverWindow, 0u) << "no window was made";
      ASSERT_EQ(boxes_.Boxes.size(), c.boxes.size());
      EXPECT_EQ(boxes_.Boxes[0].Text.substr(0, c.boxes[0].size()), c.boxes[0]);
      EXPECT_TRUE(TempFilesLeft().empty());
    }
  }
}

// The shown scene is read from the body that the header pass decoded: a file changed after
// the header pass still shows the scene the header pass checked.
TEST_F(FlowsTest, TheFirstTickReadsTheBodyTheHeaderPassDecoded) {
  SceneRecord checked = ScenesWithEveryClass();
  checked.TimerInterval = 200;
  test::WriteSaver(saver_, checked);
  StartHost(rmDemo, {"sp"});
  driver_.At(driver_.Now() + 50, [&] {
    ASSERT_FALSE(Host().Initialised) << "the scene is still to be loaded";
    SceneRecord other = test::PlainScene(Blue);
    other.Sprites = {test::StillSprite(4, 4, 4, 4, 0xFFFFFF, 0)};
    other.Sprites.back().SpriteName = "changed";
    test::WriteSaver(saver_, other);
  });
  std::vector<std::string> shown;
  driver_.At(driver_.Now() + 600, [&] { shown = SpriteNames(*Host().Scene); });
  EndRunAt(driver_.Now() + 700);
  RunPlayer();
  EXPECT_EQ(shown, (std::vector<std::string>{"class 1", "class 0", "class 2", "class 1"}));
  EXPECT_EQ(Host().HeaderContainer, nullptr) << "let go once the scene is read";
  EXPECT_TRUE(boxes_.Boxes.empty());
}

// The screen is read before the window covers it only for a background that copies it.
TEST_F(FlowsTest, TheDesktopIsTakenOnlyForABackgroundThatCopiesTheScreen) {
  for (const std::int32_t backgroundMode : {0, 1, 2}) {
    SCOPED_TRACE("background mode " + std::to_string(backgroundMode));
    SceneRecord record = test::PlainScene(Blue);
    record.BackgroundMode = backgroundMode;
    test::WriteSaver(saver_, record);
    StartHost(rmDemo, {"/s"});
    driver_.SetDesktopPictureWanted(backgroundMode != 1);
    bool wanted = backgroundMode != 1;
    driver_.At(driver_.Now() + 100, [&] { wanted = driver_.DesktopPictureWanted(); });
    EndRunAt(driver_.Now() + 200);
    RunPlayer();
    EXPECT_EQ(wanted, backgroundMode == 1);
  }
}

// Freeing each scene deletes the sounds it extracted: after the header pass and the run, and
// after a run whose window closes, nothing is left in the temporary directory.
TEST_F(FlowsTest, NoTemporaryFileOutlivesTheFlows) {
  SceneRecord record = test::PlainScene(Blue);
  AudioFileRecord sound;
  sound.FileName = "C:\\Sounds\\sea.wav";
  sound.DeviceType = 0;
  test::WriteToneWav(dir_ / "tone.wav", 2000);
  sound.Embedded = test::ReadFileBytes(dir_ / "tone.wav");
  sound.Items = {{1, 0, false}};
  record.Playlist = {sound};
  record.Sprites = {test::StillSprite(4, 4, 4, 4, 0xFFFFFF)};
  test::WriteSaver(saver_, record);
  for (const char* sw : {"/s", "/c"}) {
    SCOPED_TRACE(sw);
    StartHost(rmDemo, {sw});
    std::size_t filesDuringTheRun = 0;
    driver_.At(driver_.Now() + 500, [&] { filesDuringTheRun = TempFilesLeft().size(); });
    EndRunAt(driver_.Now() + 1000);
    RunPlayer();
    if (std::string(sw) == "/s") {
      EXPECT_EQ(filesDuringTheRun, 1u) << "the scene's sound while it runs";
    }
    EXPECT_TRUE(TempFilesLeft().empty());
    EXPECT_EQ(Host().Scene, nullptr);
  }
}

// The settings flow shows the settings dialog over the scene read without its sprites; OK
// stores the settings in mode 3 only, Esc nowhere.
TEST_F(FlowsTest, TheSettingsFlowShowsTheDialogAndOkStoresInModeThreeOnly) {
  SceneRecord record = ScenesWithEveryClass();
  record.TimerInterval = 40;
  test::WriteSaver(saver_, record);
  const struct {
    const char* sw;
    unsigned key;
    bool stores;
  } cases[] = {{"/c", VK_RETURN, true}, {"pr", VK_RETURN, false}, {"/c", VK_ESCAPE, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sw) + (c.key == VK_RETURN ? " OK" : " Esc"));
    std::filesystem::remove(registryFile_);
    StartHost(rmDemo, {c.sw});
    std::size_t sprites = 99;
    driver_.At(driver_.Now() + 300, [&] {
      sprites = Host().Scene->SpriteList.size();
      driver_.PressKey(Host().SaverWindow, c.key);
    });
    RunPlayer();
    EXPECT_EQ(sprites, 0u) << "the dialog needs no sprites";
    EXPECT_EQ(Host().SaverWindow, 0u) << "the dialog is gone";
    std::map<std::string, std::string> expected;
    if (c.stores) {
      expected = {{"Timer Interval", "40"}, {"Play Sound", "10"}};
    }
    EXPECT_EQ(test::StoredSettings("SOFTWARE\\Qorvix\\Screen Savers\\Test"), expected);
  }
}

TEST_F(FlowsTest, ThePaletteModeFollowsTheScreensDepth) {
  test::WriteSaver(saver_, test::PlainScene(Blue));
  for (const int bits : {4, 8, 15, 16, 24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits per pixel");
    driver_.SetScreenBitsPerPixel(bits);
    StartHost(rmChangePassword, {"/a"});
    RunPlayer();
    EXPECT_EQ(PaletteMode(), bits <= 8);
  }
  SetPaletteMode(false);
}

TEST_F(FlowsTest, ThePasswordChangeModeOnlyCallsTheChangeDialog) {
  test::WriteSaver(saver_, test::PlainScene(Blue));
  test::PasswordServicesDouble services;
  StartHost(rmConfig, {"/a", "1234"});
  RunPlayer();
  EXPECT_EQ(Host().RunMode, rmChangePassword);
  ASSERT_EQ(services.Changes.size(), 1u);
  EXPECT_EQ(services.Changes[0].Parent, 1234u);
  EXPECT_TRUE(driver_.TopLevelWindows().empty());
}

TEST_F(FlowsTest, APreviewWithoutAParentShowsNothing) {
  test::WriteSaver(saver_, test::PlainScene(Blue));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/p"}, {"/p", "0"}, {"/p", "parent"}, {"/p", "12345"}}) {
    SCOPED_TRACE(arguments.size() > 1 ? arguments[1] : "no parent");
    StartHost(rmPreview, arguments);
    RunPreviewFlow();
    EXPECT_EQ(Host().SaverWindow, 0u);
  }
  EXPECT_TRUE(boxes_.Boxes.empty());
}

} // namespace
} // namespace kinovaly
