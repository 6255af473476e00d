// kinovaly-tool info on saver files made by the authoring side: the JSON form with the names
// of the scene description, the summary, the checksum, and files that cannot be loaded.

#include "tools/info/InfoCommand.h"

#include "engine/SpriteU.h"
#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TempFiles.h"
#include "scenefile/Real48.h"
#include "support/TestSupport.h"
#include "tools/authoring/SaverFileWriter.h"
#include "tools/scenewriter/RecordWriters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

// Serialises a 3 × 2, 24-bit bitmap. The tests compare info's BackgroundPictureSize and BitmapSize
// with the length of a fresh call instead of a fixed count.
Bytes Bitmap3x2() {
  Bitmap picture(3, 2, pf24bit);
  MemoryStream file;
  picture.SaveToStream(file);
  return file.TakeBytes();
}

// Builds a scene with one sound (five embedded bytes, one cue), one sprite with one frame and one
// step, and a few scene fields. Everything else keeps the record defaults, which the JSON test
// then expects: CycleLength 1000, DisplayTicks 4, VisibleCycles -1 and Direction 270.
SceneRecord SmallScene() {
  SceneRecord scene;
  scene.TimerInterval = 40;
  scene.BackgroundPictureName = "sea.bmp";
  scene.BackgroundPicture = Bitmap3x2();
  scene.BaseColor = 0x80000005;
  // The caption is stored as the single byte 0xE9; the JSON test expects info to print it as the
  // two UTF-8 bytes C3 A9.
  scene.SettingsCaption = "Caf\xE9";
  scene.AboutLines = {"one", "two"};
  scene.RepeatMode = 3;
  AudioFileRecord sea;
  sea.FileName = "C:\\sounds\\sea.wav";
  sea.Embedded = {1, 2, 3, 4, 5};
  sea.Items = {{10, 20, true}};
  scene.Playlist = {sea};
  SpriteRecord fish;
  fish.Periods = {{5, 9}};
  FrameRecord frame;
  frame.Bitmap = Bitmap3x2();
  frame.PictureName = "fish.bmp";
  frame.DrawTransparent = true;
  frame.Width = 3;
  frame.Height = 2;
  fish.Frames = {frame};
  StepRecord bounce;
  bounce.Kind = 1;
  // A negative start is kept as stored; the JSON test expects -1.0 back rather than a start drawn
  // at random.
  bounce.StartX = -1;
  // Only the last of the ten Extra values is set, so info must print the other nine at their
  // defaults: 8, 8, 50, 50, 6, 6, 6, 6, 0.
  bounce.Extra[9] = -5;
  fish.Moving.Steps = {bounce};
  fish.Moving.KeepAspect = true;
  fish.SpriteName = "fish";
  scene.Sprites = {fish};
  return scene;
}

ContainerOptions WithPreview(Bytes preview) {
  ContainerOptions options;
  options.Preview = std::move(preview);
  return options;
}

ContainerOptions Uncompressed() {
  ContainerOptions options;
  options.Compressed = false;
  return options;
}

// Writes the body at `version` and gives the container's VersionIndex the same number, so header
// and body layout agree whatever the caller put in `options`. The player part is a short shell
// script, and the checksum test flips a byte inside it. Each name gets its own scratch folder, so
// tests do not overwrite each other's savers.
fs::path WriteSaver(const std::string& name, const SceneRecord& scene, int version,
                    ContainerOptions options = {}) {
  MemoryStream body;
  WriteSceneBody(body, scene, version);
  options.VersionIndex = version;
  MemoryStream file;
  const std::string player = "#!/bin/sh\necho player\n";
  WriteSaverFile(file, Bytes(player.begin(), player.end()), body.View(), options);
  const fs::path path = test::MakeScratchSubdir(name) / "saver.scr";
  test::WriteFileBytes(path, file.Bytes());
  return path;
}

// Exit status and both text streams of one in-process run.
struct Outcome {
  int Status;
  std::string Out, Err;
};

// Runs the info command with string streams in place of the console, so tests read exactly what it
// wrote to each.
Outcome Info(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunInfoCommand(args, out, err);
  return {status, out.str(), err.str()};
}

// Checks the container facts and a sample of keys from every object. The preview is 12 bytes, so
// preview_size must be 12, and a saver written with default options must report compressed.
TEST(InfoCommand, JsonNamesEveryFieldAsTheSceneDescriptionDoes) {
  const fs::path saver = WriteSaver("json", SmallScene(), 16, WithPreview(Bytes(12, 0xFF)));
  const Outcome run = Info({"--json", saver.string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const Json json = Json::parse(run.Out);

  EXPECT_EQ(json["signature"], "Kinovaly Scene v.5.2");
  EXPECT_EQ(json["version_index"], 16);
  EXPECT_EQ(json["compressed"], true);
  EXPECT_EQ(json["checksum_ok"], true);
  EXPECT_EQ(json["preview_size"], 12);

  const Json& scene = json["scene"];
  EXPECT_EQ(scene["TimerInterval"], 40);
  EXPECT_EQ(scene["CycleLength"], 1000);
  EXPECT_EQ(scene["BackgroundPictureName"], "sea.bmp");
  EXPECT_EQ(scene["BackgroundPictureSize"], Bitmap3x2().size());
  EXPECT_EQ(scene["BaseColor"], 0x80000005u) << "colours print unsigned";
  EXPECT_EQ(scene["SettingsCaption"], "Caf\xC3\xA9") << "texts print in UTF-8";
  EXPECT_EQ(scene["AboutLines"], Json({"one", "two"}));
  EXPECT_EQ(scene["SettingsLines"], Json::array());
  EXPECT_EQ(scene["RepeatMode"], 3);
  EXPECT_EQ(scene["ShowGoButton"], false);
  // Pins the number of scene keys at 39, so a key added to or dropped from info's scene object
  // fails here, and the dump shows which one.
  EXPECT_EQ(scene.size(), 39u) << scene.dump();

  ASSERT_EQ(json["playlist"].size(), 1u);
  // SmallScene does not set DeviceType; 12 is the value the loaded record reports without it.
  EXPECT_EQ(json["playlist"][0],
            Json::parse(R"({"FileName": "C:\\sounds\\sea.wav", "DeviceType": 12,
                            "EmbeddedSize": 5,
                            "Items": [{"StartTick": 10, "StopTick": 20, "HasStop": true}]})"));

  ASSERT_EQ(json["sprites"].size(), 1u);
  const Json& sprite = json["sprites"][0];
  EXPECT_EQ(sprite["Periods"], Json::parse("[[5, 9]]"));
  EXPECT_EQ(sprite["SpriteName"], "fish");
  EXPECT_EQ(sprite["DisplayClass"], 0);
  EXPECT_EQ(sprite["ContinueWhileHidden"], false);
  const Json& frame = sprite["Frames"][0];
  EXPECT_EQ(frame["PictureName"], "fish.bmp");
  EXPECT_EQ(frame["DrawTransparent"], true);
  EXPECT_EQ(frame["Width"], 3);
  EXPECT_EQ(frame["Height"], 2);
  EXPECT_EQ(frame["DisplayTicks"], 4);
  EXPECT_EQ(frame["HasMedia"], false);
  EXPECT_EQ(frame["BitmapSize"], Bitmap3x2().size());
  const Json& moving = sprite["Moving"];
  EXPECT_EQ(moving["KeepAspect"], true);
  EXPECT_EQ(moving["VisibleCycles"], -1);
  const Json& step = moving["Steps"][0];
  EXPECT_EQ(step["Kind"], 1);
  EXPECT_EQ(step["StartX"], -1.0) << "the stored start, not the random one drawn";
  EXPECT_EQ(step["Extra"], Json({8, 8, 50, 50, 6, 6, 6, 6, 0, -5}));
  EXPECT_EQ(step["Direction"], 270);
  // Only the presence of these two keys is checked, not their values.
  EXPECT_TRUE(step.contains("OriginX") && step.contains("DirY"));
}

// info shows the scene as the player holds it after preparing its paths: a Stream step stored
// with Direction 400 reads back 270, and every effect step holds CopyCount copies.
TEST(InfoCommand, EffectStepsShowAsPrepared) {
  SceneRecord scene = SmallScene();
  StepRecord stream;
  // Kinds 5 and 6 are the ones the summary below names Stream and Burst.
  stream.Kind = 5;
  stream.CopyCount = 3;
  stream.Direction = 400;
  StepRecord burst;
  burst.Kind = 6;
  burst.CopyCount = 2;
  scene.Sprites[0].Moving.Steps = {stream, burst};
  const fs::path saver = WriteSaver("effects", scene, 16);

  const Outcome json = Info({"--json", saver.string()});
  ASSERT_EQ(json.Status, 0) << json.Err;
  const Json printed = Json::parse(json.Out);
  const Json& steps = printed["sprites"][0]["Moving"]["Steps"];
  EXPECT_EQ(steps[0]["Direction"], 270);
  EXPECT_EQ(steps[0]["EffectSprites"], 3);
  EXPECT_EQ(steps[1]["EffectSprites"], 2);

  // The plain summary must show the same prepared values: direction 270 and each step's copy
  // count.
  const Outcome summary = Info({saver.string()});
  ASSERT_EQ(summary.Status, 0) << summary.Err;
  for (const char* expected :
       {"step 1: Stream", "direction 270, 3 copies", "step 2: Burst", ", 2 copies"}) {
    EXPECT_NE(summary.Out.find(expected), std::string::npos) << expected << "\n" << summary.Out;
  }
}

TEST(InfoCommand, RealsPrintSoThatTheyReadBackExactly) {
  SceneRecord scene = SmallScene();
  scene.Sprites[0].Moving.Steps[0].SpeedTo = 0.1; // rounded to the nearest 6-byte real
  const fs::path saver = WriteSaver("reals", scene, 16);
  const Outcome run = Info({"--json", saver.string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const double printed = Json::parse(run.Out)["sprites"][0]["Moving"]["Steps"][0]["SpeedTo"];
  // The expected value is 0.1 rounded through the 6-byte format and back, so the printed number
  // must carry enough digits to parse to that exact double.
  EXPECT_EQ(printed, Real48ToDouble(DoubleToReal48(0.1).value()));
  // Shows the rounding is real, so the equality above cannot pass by printing 0.1.
  EXPECT_NE(printed, 0.1);
}

TEST(InfoCommand, TheSummaryNamesWhatTheFileHolds) {
  // Version 9 without compression, so the first line must read "(version 9), uncompressed". The
  // cue 10-20 and the ticks 5-9 come from SmallScene's Items and Periods.
  const fs::path saver = WriteSaver("summary", SmallScene(), 9, Uncompressed());
  const Outcome run = Info({saver.string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  for (const char* expected :
       {"Kinovaly Scene v.3.10 (version 9), uncompressed", "checksum:    ok", "40 ms per tick",
        "\"C:\\sounds\\sea.wav\"", "embedded (5 bytes)", "1 cue: 10-20", "sprites:     1",
        "active at ticks 5-9", "1 frame, 1 step", "frame 1: 3 x 2", "step 1: Bounce"}) {
    EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
  }
}

TEST(InfoCommand, AChecksumThatDoesNotMatchIsReportedAndTheSceneStillLoads) {
  const fs::path saver = WriteSaver("checksum", SmallScene(), 16);
  Bytes bytes = test::ReadFileBytes(saver);
  bytes[3] ^= 0x20; // inside the player
  test::WriteFileBytes(saver, bytes);
  const Outcome run = Info({"--json", saver.string()});
  // Status 0: a wrong checksum is reported but the load goes on.
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The changed byte lies in the player part, so the checksum must cover it for this to read
  // false.
  EXPECT_EQ(Json::parse(run.Out)["checksum_ok"], false);
}

TEST(InfoCommand, NoTemporaryFileIsLeftBehind) {
  const fs::path saver = WriteSaver("temp", SmallScene(), 16);
  ASSERT_EQ(Info({saver.string()}).Status, 0);
  // After a successful run the temporary folder must be empty.
  EXPECT_TRUE(fs::is_empty(TempDirectory()));
}

// The sounds cannot be extracted into a folder that others may write to: the scene still loads
// and is described, and the user is told why its sounds are missing.
TEST(InfoCommand, AnUnsafeTemporaryFolderIsReported) {
  SceneRecord scene = SmallScene();
  // A second copy of the sound makes two sounds that need a temporary file, so the test can check
  // that the warning is given once, not once per sound.
  scene.Playlist.push_back(scene.Playlist[0]);
  const fs::path saver = WriteSaver("unsafe-temp", scene, 16);
  const fs::path runtime = test::MakeScratchSubdir("unsafe-runtime");
  fs::create_directory(runtime / "kinovaly");
  // perms::all gives group and others write access, which is what makes the folder unusable.
  fs::permissions(runtime / "kinovaly", fs::perms::all);
  // Points XDG_RUNTIME_DIR at the scratch folder for this test only; the expected warning shows
  // the temporary folder is its kinovaly subfolder.
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());

  // The warning is expected on the process's standard error, not in run.Err, so gtest's capture
  // collects it.
  testing::internal::CaptureStderr();
  const Outcome run = Info({"--json", saver.string()});
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Both sounds are still described although neither could be extracted.
  EXPECT_EQ(Json::parse(run.Out)["playlist"].size(), 2u);
  const std::string warning = "kinovaly: Temporary directory " + (runtime / "kinovaly").string() +
                              " is not usable: other users have access to it; sounds and clips "
                              "that need a temporary file are left out\n";
  EXPECT_EQ(said, warning) << "said once, for both sounds";
}

TEST(InfoCommand, FilesThatCannotBeLoaded) {
  const fs::path dir = test::MakeScratchSubdir("unloadable");
  const fs::path good = WriteSaver("good", SmallScene(), 16);
  const Bytes goodBytes = test::ReadFileBytes(good);
  const auto withBytes = [&](const std::string& name, Bytes bytes) {
    test::WriteFileBytes(dir / name, bytes);
    return (dir / name).string();
  };
  Bytes outside = goodBytes;
  // 0x7F in the offset's high byte makes it point far past the end of the file.
  outside[outside.size() - 5] = 0x7F; // the scene offset's high byte
  // Each case gives a label, the path passed to info and a text that must appear in the error.
  const struct {
    const char* Name;
    std::string Path;
    const char* Reason;
  } cases[] = {
      {"missing file", (dir / "nothing.scr").string(), "nothing.scr"},
      {"shorter than a trailer", withBytes("short.scr", {1, 2, 3}), "trailer"},
      {"trailer offset outside the file", withBytes("outside.scr", outside), "outside"},
      {"no container at the offset",
       withBytes("garbage.scr",
                 [&] {
                   Bytes garbage(100, 0x41);
                   garbage.resize(108, 0); // a trailer with the scene at offset 0
                   return garbage;
                 }()),
       "Old version is detected."},
  };
  // Every case must exit 1, print nothing on standard output, and start its error with the same
  // fixed line before the specific reason.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome run = Info({"--json", c.Path});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    // rfind from position 0 tests that the error starts with this line.
    EXPECT_EQ(run.Err.rfind("Cannot read data from file.\n", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
  }
  // Failed loads must also leave the temporary folder empty.
  EXPECT_TRUE(fs::is_empty(TempDirectory()));
}

// --help exits 0 with the usage on standard output. No saver, a misspelled option or two savers
// exit 2 with the usage on standard error.
TEST(InfoCommand, CommandLine) {
  const Outcome help = Info({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("usage: kinovaly-tool info [--json] SAVER"), std::string::npos);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--jsn", "a.scr"}, {"a.scr", "b.scr"}}) {
    const Outcome run = Info(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("usage:"), std::string::npos);
  }
}

} // namespace
} // namespace kinovaly
