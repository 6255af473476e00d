/*
 * Tests the pack command, both in process through RunPackCommand and as the built kinovaly-tool
 * program. Savers are read back with the scene-file readers for trailer, container and checksum.
 * The body is compared with what WriteSceneBody gives for the same description at the same
 * version, so these tests check pack's framing and options rather than the record layouts. Other
 * cases check that failures leave an existing target and its folder as they were, and that
 * command-line mistakes exit 2 with the usage.
 */
#include "tools/pack/PackCommand.h"
#include "tools/pack/SaverFile.h"
#include "tools/pack/SceneDescription.h"

#include "MediaFixtures.h"

#include "platform/core/MemoryStream.h"
#include "scenefile/SaverChecksum.h"
#include "scenefile/SaverTrailer.h"
#include "scenefile/SceneContainer.h"
#include "scenefile/SceneVersion.h"
#include "support/TestSupport.h"
#include "tools/ByteLayout.h"
#include "tools/scenewriter/RecordWriters.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The relative media paths name the files SetUp makes beside scene.json.
const char* const SceneJson = R"json({
  "scene": {"TimerInterval": 40, "BackgroundPicture": "pictures/sea.bmp",
            "AboutLines": ["An aquarium"]},
  "playlist": [{"Embedded": "sounds/sea.wav"}],
  "sprites": [{
    "Periods": [[1, 600]],
    "Frames": [{"Bitmap": "pictures/fish.bmp"}, {"Media": {"Kind": 1, "File": "fish.jpg"}}],
    "Moving": {"Steps": [{"Kind": 2, "X1": 0, "X2": 100}]}
  }]
})json";

class PackCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = test::MakeScratchSubdir("pack-command");
    std::filesystem::create_directories(dir_ / "pictures");
    std::filesystem::create_directories(dir_ / "sounds");
    test::MakePicture(dir_ / "pictures" / "sea.bmp", 32, 24, "BMP3");
    test::MakePicture(dir_ / "pictures" / "fish.bmp", 8, 6, "BMP3");
    test::MakePicture(dir_ / "fish.jpg", 8, 6);
    test::MakeSound(dir_ / "sounds" / "sea.wav");
    test::WriteFileText(dir_ / "scene.json", SceneJson);
  }

  // Clears both streams so each call's output stands alone.
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunPackCommand(args, out_, err_);
  }

  // The body the description gives at a version.
  Bytes ExpectedBody(int version) {
    // Reads the same description and writes its scene with the record writers, giving the bytes
    // that pack must store at that version.
    const SaverDescription saver = ReadSceneDescription(dir_ / "scene.json", {version, false});
    MemoryStream body;
    WriteSceneBody(body, saver.Scene, version);
    return body.TakeBytes();
  }

  std::filesystem::path dir_;
  std::ostringstream out_, err_;
};

struct Loaded {
  int Version;
  bool Compressed;
  Bytes Body;
  bool ChecksumPasses;
};

// Reads a saver back and returns its version, compression, body bytes and whether the stored
// checksum matches the computed one.
Loaded Load(const std::filesystem::path& path) {
  const Bytes file = test::ReadFileBytes(path);
  MemoryViewStream stream(file);
  const SaverTrailer trailer = LocateScene(stream);
  SceneContainer container = ReadSceneContainer(stream);
  SetSceneVersionIndex(NewestSceneVersion);
  Stream& body = container.Body();
  // A compressed body is its own stream and ends at its size; an uncompressed one is read in place
  // and ends at trailer.Position.
  const std::int64_t end = container.Compressed() ? body.Size() : trailer.Position;
  Loaded loaded{container.VersionIndex(), container.Compressed(), {}, false};
  // The body runs from its current position, after the container header, up to that end.
  loaded.Body.resize(static_cast<std::size_t>(end - body.Position()));
  body.ReadBuffer(loaded.Body.data(), loaded.Body.size());
  loaded.ChecksumPasses = ComputeSaverChecksum(stream) == StoredSaverChecksum(stream);
  return loaded;
}

TEST_F(PackCommandTest, TheToolPacksADescriptionWithItsMedia) {
  const auto saver = dir_ / "out" / "aquarium.scr";
  std::filesystem::create_directories(saver.parent_path());
  // The program gets no --signature-index or --uncompressed, so the saver must be version 16 and
  // compressed.
  ASSERT_EQ(test::RunProgram(
                {KINOVALY_TOOL, "pack", (dir_ / "scene.json").string(), "-o", saver.string()},
                dir_ / "stdout.txt", dir_ / "stderr.txt"),
            0);
  const Bytes file = test::ReadFileBytes(saver);
  ASSERT_GT(file.size(), PlayerStub.size());
  EXPECT_TRUE(std::equal(PlayerStub.begin(), PlayerStub.end(), file.begin()))
      << "without --player the file begins with the stub";
  const Loaded loaded = Load(saver);
  EXPECT_EQ(loaded.Version, 16);
  EXPECT_TRUE(loaded.Compressed);
  EXPECT_TRUE(loaded.ChecksumPasses);
  EXPECT_TRUE(test::SameBytes(loaded.Body, ExpectedBody(16)));
}

TEST_F(PackCommandTest, PlayerVersionAndCompressionFromTheCommandLine) {
  const Bytes player = {'M', 'Z', 0x90, 0, 3};
  test::WriteFileBytes(dir_ / "player.exe", player);
  const auto saver = dir_ / "demo.exe";
  // Options come both before and after the description, and -o is given in its long form --output.
  ASSERT_EQ(Run({"--uncompressed", (dir_ / "scene.json").string(), "--signature-index", "5",
                 "--player", (dir_ / "player.exe").string(), "--output", saver.string()}),
            0)
      << err_.str();
  // Version 5's signature is printed on standard output.
  EXPECT_NE(out_.str().find("Kinovaly Scene v.1.31"), std::string::npos) << out_.str();
  const Bytes file = test::ReadFileBytes(saver);
  // The --player bytes start the file in place of the stub.
  EXPECT_TRUE(std::equal(player.begin(), player.end(), file.begin()));
  const Loaded loaded = Load(saver);
  EXPECT_EQ(loaded.Version, 5);
  EXPECT_FALSE(loaded.Compressed);
  EXPECT_TRUE(loaded.ChecksumPasses);
  EXPECT_TRUE(test::SameBytes(loaded.Body, ExpectedBody(5)));
}

TEST_F(PackCommandTest, FailuresLeaveTheTargetAsItWas) {
  const auto saver = dir_ / "out" / "saver.scr";
  std::filesystem::create_directories(saver.parent_path());
  test::WriteFileText(saver, "old");
  // A key that differs from TimerInterval only in case counts as an unknown key.
  test::WriteFileText(dir_ / "bad.json", R"({"scene": {"Timerinterval": 5}})");
  test::WriteFileText(dir_ / "missing-media.json",
                      R"({"sprites": [{"Frames": [{"Bitmap": "none.bmp"}]}]})");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {"unknown key", {(dir_ / "bad.json").string()}, "scene.Timerinterval: unknown key"},
      {"missing media",
       {(dir_ / "missing-media.json").string()},
       "sprites[0].Frames[0].Bitmap: \"none.bmp\""},
      {"missing description", {(dir_ / "none.json").string()}, "none.json"},
      {"missing player",
       {(dir_ / "scene.json").string(), "--player", (dir_ / "none.exe").string()},
       "none.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", saver.string()});
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    // After each failure the target must still hold "old" and the folder must hold only it, so
    // nothing written part-way remains.
    EXPECT_EQ(test::ReadFileBytes(saver), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saver.parent_path()), {}), 1)
        << "nothing else is left in the folder";
  }
}

TEST_F(PackCommandTest, CommandLineMistakes) {
  const std::string json = (dir_ / "scene.json").string();
  const std::string saver = (dir_ / "x.scr").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "a description and -o SAVER are needed"},
      {{json}, "a description and -o SAVER are needed"},
      {{json, "-o"}, "-o needs a value"},
      {{json, "-o", saver, "--signature-index", "0"}, "--signature-index takes"},
      {{json, "-o", saver, "--signature-index", "17"}, "--signature-index takes"},
      {{json, "-o", saver, "--signature-index", "5x"}, "--signature-index takes"},
      {{json, "-o", saver, "--compress"}, "unknown option --compress"},
      {{json, json, "-o", saver}, "more than one description"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("usage:"), std::string::npos);
    // A mistake must not create the saver.
    EXPECT_FALSE(std::filesystem::exists(saver));
  }
  EXPECT_EQ(Run({"--help"}), 0);
  // The help must list every option.
  for (const char* option : {"-o", "--player", "--signature-index", "--uncompressed"}) {
    EXPECT_NE(out_.str().find(option), std::string::npos) << option;
  }
}

// Runs the built program with both output streams sent to one file, so the expected text is found
// wherever it was printed.
TEST(KinovalyTool, ChoosesACommand) {
  const auto dir = test::MakeScratchSubdir("tool");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* output; // in what the tool printed
  };
  const Case cases[] = {
      {{}, 2, "usage: kinovaly-tool COMMAND"},
      {{"--help"}, 0, "pack"},
      {{"unpack"}, 2, "unknown command unpack"},
      {{"pack", "--help"}, 0, "--signature-index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> argv = {KINOVALY_TOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(test::RunProgram(argv, dir / "out.txt", dir / "out.txt"), c.status);
    const Bytes printed = test::ReadFileBytes(dir / "out.txt");
    EXPECT_NE(std::string(printed.begin(), printed.end()).find(c.output), std::string::npos);
  }
}

} // namespace
} // namespace kinovaly
