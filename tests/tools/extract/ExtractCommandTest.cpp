// kinovaly-tool extract: a saver file taken apart and packed again gives back the same file,
// at several versions and with every kind of media; names from the file never lead outside
// the folder; a folder in use and a file that cannot be read are refused with nothing
// written.

#include "tools/extract/ExtractCommand.h"

#include "ExtractFixtures.h"
#include "engine/SceneFixtures.h"

#include "platform/core/FileStream.h"
#include "support/TestSupport.h"
#include "tools/info/InfoCommand.h"
#include "tools/pack/PackCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

// Gathers the exit status and both streams' text, so tests can check them after the call returns.
struct CommandRun {
  int Status = 0;
  std::string Out, Err;
};

// Runs the command in the same process, with string streams in place of the console.
CommandRun Extract(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  CommandRun run;
  run.Status = RunExtractCommand(args, out, err);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

// Uses EXPECT_EQ because gtest's fatal ASSERT macros can only be used in functions that return
// void.
Json Info(const fs::path& saver) {
  std::ostringstream out, err;
  EXPECT_EQ(RunInfoCommand(std::vector<std::string>{"--json", saver.string()}, out, err), 0)
      << err.str();
  return Json::parse(out.str());
}

// Because this returns void, ASSERT_EQ may be used; a fatal failure leaves only this helper, not
// the calling test.
void Pack(const fs::path& description, const fs::path& saver) {
  std::ostringstream out, err;
  ASSERT_EQ(RunPackCommand(std::vector<std::string>{description.string(), "-o", saver.string()},
                           out, err),
            0)
      << err.str();
  EXPECT_EQ(err.str(), "") << "pack warns of nothing left behind";
}

// Lists names only, one level deep, as a set so comparisons do not depend on directory order.
std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class ExtractCommandTest : public testing::Test {
protected:
  void SetUp() override {
    // Every fixture saver holds a JPEG made by outside tools, so the whole suite is skipped when
    // they are missing.
    if (const std::string missing = test::MissingMediaTools(); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
    dir_ = test::MakeScratchSubdir("extract");
  }

  fs::path dir_;
};

// Versions are spread from 1 to 16, with compressed and raw bodies. Each case must extract, repack
// to the same Info summary, and then match the original file byte for byte.
TEST_F(ExtractCommandTest, TakenApartAndPackedAgainItIsTheSameSaverFile) {
  const struct {
    int Version;
    bool Compressed;
  } cases[] = {{1, true},   {2, false}, {7, true},  {12, true},
               {14, false}, {15, true}, {16, true}, {16, false}};
  for (const auto& c : cases) {
    // For example, version 2 uncompressed is "v2-raw" and version 16 compressed is "v16", which
    // keeps each case's files apart in dir_.
    const std::string name = "v" + std::to_string(c.Version) + (c.Compressed ? "" : "-raw");
    SCOPED_TRACE(name);
    const fs::path original =
        test::WriteSaver(test::EveryMediaSaver(c.Version, c.Compressed), dir_ / (name + ".scr"));
    const fs::path folder = dir_ / name;
    const CommandRun run = Extract({original.string(), "-o", folder.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");

    const fs::path again = dir_ / (name + "-again.scr");
    Pack(folder / "scene.json", again);
    // The decoded summaries are compared first, so a mismatch shows the differing fields before
    // the raw byte check.
    EXPECT_EQ(Info(again), Info(original));
    // Comparing with == under EXPECT_TRUE reports only the message on failure, not both files'
    // bytes.
    EXPECT_TRUE(test::ReadFileBytes(again) == test::ReadFileBytes(original))
        << "the same records and options make the same bytes";
  }
}

// Every medium gets a file named after it, with its kind's extension, and what it holds.
TEST_F(ExtractCommandTest, EveryMediumIsAFileOfItsKind) {
  const SaverDescription saver = test::EveryMediaSaver(16);
  const fs::path original = test::WriteSaver(saver, dir_ / "every.scr");
  const CommandRun run = Extract({original.string(), "-o", (dir_ / "out").string()});
  ASSERT_EQ(run.Status, 0) << run.Err;

  // Frames 0 and 1 come from the rich scene; the fixture then appends a JPEG, a GIF, a clip, an
  // unknown kind and an empty frame at indices 2 to 6.
  const std::vector<std::uint8_t>& clip = saver.Scene.Sprites[0].Frames[4].Media->Bytes;
  const struct {
    const char* File;
    const Bytes& Expected;
  } files[] = {
      {"preview.jpg", *saver.Preview},
      {"sea.bmp", saver.Scene.BackgroundPicture},
      {"sea.wav", saver.Scene.Playlist[0].Embedded},
      {"fish.bmp", saver.Scene.Sprites[0].Frames[0].Bitmap},
      {"fish-2.bmp", saver.Scene.Sprites[0].Frames[1].Bitmap},
      {"fish.jpg", saver.Scene.Sprites[0].Frames[2].Media->Bytes},
      {"fish.gif", saver.Scene.Sprites[0].Frames[3].Media->Bytes},
      {"fish-3.bmp", saver.Scene.Sprites[0].Frames[3].Bitmap},
      {"swim.avi", clip},
      {"sprite1-frame6.bin", saver.Scene.Sprites[0].Frames[5].Media->Bytes},
  };
  // Also holds the exact set of files, so the empty frame at index 6 must write nothing.
  std::set<std::string> expectedNames = {"scene.json"};
  for (const auto& file : files) {
    SCOPED_TRACE(file.File);
    expectedNames.insert(file.File);
    ASSERT_TRUE(fs::is_regular_file(dir_ / "out" / file.File));
    EXPECT_TRUE(test::ReadFileBytes(dir_ / "out" / file.File) == file.Expected);
  }
  EXPECT_EQ(FilesIn(dir_ / "out"), expectedNames);
  // Frame numbers in the report count from 1, so Frames[4] is reported as frame 5.
  EXPECT_NE(run.Out.find("swim.avi: sprite 1 frame 5 AVI clip, " + std::to_string(clip.size()) +
                         " bytes"),
            std::string::npos)
      << run.Out;

  const Json description = Json::parse(test::ReadFileBytes(dir_ / "out" / "scene.json"));
  // The description keeps the kind number, the name it wrote, and the name as stored with its
  // folders, which pack needs to give back the same bytes.
  EXPECT_EQ(description["sprites"][0]["Frames"][4]["Media"],
            Json::parse(R"({"Kind": 3, "File": "swim.avi", "FileName": "..\\clips\\swim.avi"})"));
  EXPECT_EQ(description["playlist"][0]["FileName"], "C:\\Sounds\\sea.wav");
  // The caption's bytes 0x81 and 0xE9 come out as the code points with the same numbers, including
  // the byte the fixture header calls undefined.
  EXPECT_EQ(description["scene"]["SettingsCaption"], "Aqua\u0081rium \u00e9");
}

// Names in a file are outside input: whatever they say, the files land directly in the folder,
// each under a name of its own, and the description still packs to the same file.
TEST_F(ExtractCommandTest, HostileNamesLandInsideTheFolder) {
  // These cases cover folders, root and drive prefixes, leading dots and control characters, which
  // are all dropped. Names left empty fall back to sprite1-frameN with N counting from 1; for
  // example ".." at index 3 becomes sprite1-frame4. The extension follows the bitmap's kind.
  // "SCENE.BMP" collides with "scene.bmp" regardless of case and becomes "SCENE-2.BMP", and byte
  // 0xE9 is written as its two UTF-8 bytes.
  const struct {
    const char* Stored;
    const char* File;
  } cases[] = {
      {"..\\..\\x.bmp", "x.bmp"},         {"/etc/passwd", "passwd.bmp"},
      {"C:evil.bmp", "evil.bmp"},         {"..", "sprite1-frame4.bmp"},
      {"", "sprite1-frame5.bmp"},         {"...hidden", "hidden.bmp"},
      {"tab\there\n.bmp", "tabhere.bmp"}, {"scene.json", "scene.bmp"},
      {"SCENE.BMP", "SCENE-2.BMP"},       {"dir/", "sprite1-frame10.bmp"},
      {"caf\xE9.jpg", "caf\xC3\xA9.bmp"},
  };
  SaverDescription saver;
  SpriteRecord& sprite = saver.Scene.Sprites.emplace_back();
  // Each frame gets different bytes, so no two frames share a file; sharing would change the
  // expected names.
  std::uint8_t seed = 0;
  for (const auto& c : cases) {
    FrameRecord& frame = sprite.Frames.emplace_back();
    frame.Bitmap = test::BmpFile(2, 2, seed++);
    frame.PictureName = c.Stored;
  }
  // A long name of characters that take two bytes each in UTF-8: cut to fit a file system.
  FrameRecord& longName = sprite.Frames.emplace_back();
  longName.Bitmap = test::BmpFile(2, 2, seed++);
  // These 250 bytes become 500 in UTF-8, past the 255-byte name limit checked below.
  longName.PictureName = std::string(250, '\xE9') + ".bmp";

  const fs::path original = test::WriteSaver(saver, dir_ / "hostile.scr");
  const fs::path folder = dir_ / "deep" / "out";
  const CommandRun run = Extract({original.string(), "-o", folder.string()});
  ASSERT_EQ(run.Status, 0) << run.Err;

  std::set<std::string> expected = {"scene.json"};
  for (const auto& c : cases) {
    expected.insert(c.File);
  }
  const std::set<std::string> written = FilesIn(folder);
  for (const auto& name : written) {
    EXPECT_LE(name.size(), 255u);
    // The exact cut of the long name is not fixed. Any name over 100 bytes is accepted if it ends
    // in .bmp and stays within 255 bytes.
    if (name.size() > 100) {
      EXPECT_TRUE(name.ends_with(".bmp")) << name;
      expected.insert(name);
    }
  }
  EXPECT_EQ(written, expected);
  // Nothing escapes the folder: the missing parents "deep" and "out" are created, and nothing else
  // is.
  EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"deep", "hostile.scr"}));
  EXPECT_EQ(FilesIn(dir_ / "deep"), (std::set<std::string>{"out"}));

  const Json description = Json::parse(test::ReadFileBytes(folder / "scene.json"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(description["sprites"][0]["Frames"][i]["Bitmap"], cases[i].File);
  }
  Pack(folder / "scene.json", dir_ / "again.scr");
  // Repacking gives the original bytes, so the description keeps every stored name as it was, even
  // though the files were renamed.
  EXPECT_TRUE(test::ReadFileBytes(dir_ / "again.scr") == test::ReadFileBytes(original));
}

// Pictures used by several frames under one name are one file; different pictures under one
// name are numbered.
TEST_F(ExtractCommandTest, OneNameForTheSameBytesAndNumbersForOthers) {
  SaverDescription saver;
  SpriteRecord& sprite = saver.Scene.Sprites.emplace_back();
  // With seeds 1, 1, 2, 1, frames 0, 1 and 3 hold the same bytes and share Fish.bmp; frame 2
  // differs and gets Fish-2.bmp, with numbering starting at 2.
  for (const std::uint8_t seed : {1, 1, 2, 1}) {
    FrameRecord& frame = sprite.Frames.emplace_back();
    frame.Bitmap = test::BmpFile(2, 2, seed);
    frame.PictureName = "Fish.bmp";
  }
  const fs::path original = test::WriteSaver(saver, dir_ / "shared.scr");
  ASSERT_EQ(Extract({original.string(), "-o", (dir_ / "out").string()}).Status, 0);
  EXPECT_EQ(FilesIn(dir_ / "out"), (std::set<std::string>{"Fish.bmp", "Fish-2.bmp", "scene.json"}));
  const Json frames =
      Json::parse(test::ReadFileBytes(dir_ / "out" / "scene.json"))["sprites"][0]["Frames"];
  EXPECT_EQ(frames[0]["Bitmap"], "Fish.bmp");
  EXPECT_EQ(frames[1]["Bitmap"], "Fish.bmp");
  EXPECT_EQ(frames[2]["Bitmap"], "Fish-2.bmp");
  EXPECT_EQ(frames[3]["Bitmap"], "Fish.bmp");
}

TEST_F(ExtractCommandTest, AFolderInUseIsWrittenOnlyWithForce) {
  SaverDescription saver;
  saver.Scene.BackgroundPicture = test::BmpFile(3, 3, 1);
  saver.Scene.BackgroundPictureName = "sea.bmp";
  const fs::path original = test::WriteSaver(saver, dir_ / "sea.scr");
  const fs::path folder = dir_ / "used";
  fs::create_directory(folder);
  test::WriteFileText(folder / "notes.txt", "mine");
  test::WriteFileText(dir_ / "elsewhere.bmp", "not to be touched");
  // The folder is already in use: it holds an unrelated file and a link named like the output,
  // pointing outside the folder.
  fs::create_symlink(dir_ / "elsewhere.bmp", folder / "sea.bmp");

  const CommandRun refused = Extract({original.string(), "-o", folder.string()});
  EXPECT_EQ(refused.Status, 1);
  // A refused run exits with 1 and adds nothing to the folder.
  EXPECT_NE(refused.Err.find("not empty; give --force"), std::string::npos) << refused.Err;
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"notes.txt", "sea.bmp"}));

  const CommandRun forced = Extract({original.string(), "-o", folder.string(), "--force"});
  ASSERT_EQ(forced.Status, 0) << forced.Err;
  // With --force, the unrelated notes.txt stays, and the link is replaced by a real file while its
  // target keeps its bytes.
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"notes.txt", "sea.bmp", "scene.json"}));
  EXPECT_FALSE(fs::is_symlink(folder / "sea.bmp")) << "the link is replaced, not followed";
  EXPECT_TRUE(test::ReadFileBytes(folder / "sea.bmp") == saver.Scene.BackgroundPicture);
  EXPECT_EQ(
      test::ReadFileBytes(dir_ / "elsewhere.bmp"),
      Bytes({'n', 'o', 't', ' ', 't', 'o', ' ', 'b', 'e', ' ', 't', 'o', 'u', 'c', 'h', 'e', 'd'}));
  EXPECT_EQ(test::ReadFileBytes(folder / "notes.txt"), Bytes({'m', 'i', 'n', 'e'}));
}

TEST_F(ExtractCommandTest, AFileThatCannotBeReadWritesNothing) {
  const Bytes good =
      test::ReadFileBytes(test::WriteSaver(test::EveryMediaSaver(16), dir_ / "good.scr"));
  const struct {
    const char* Name;
    Bytes File;
  } cases[] = {
      {"not a saver file", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"cut short", Bytes(good.begin(), good.end() - 100)},
      {"a damaged chunk", [&] {
         // The chunks come last, before the 8-byte trailer.
         Bytes damaged = good;
         // XOR with 0x5A changes every one of the 100 bytes lying 300 to 400 bytes before the end.
         for (std::size_t i = good.size() - 400; i < good.size() - 300; ++i) {
           damaged[i] ^= 0x5A;
         }
         return damaged;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path saver = dir_ / "bad.scr";
    test::WriteFileBytes(saver, c.File);
    const fs::path folder = dir_ / "never";
    const CommandRun run = Extract({saver.string(), "-o", folder.string()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.starts_with("Cannot read data from file.\n")) << run.Err;
    // A failed read leaves no folder, so the file is read in full before anything is created.
    EXPECT_FALSE(fs::exists(folder));
  }
  const CommandRun missing =
      Extract({(dir_ / "missing.scr").string(), "-o", (dir_ / "never").string()});
  // A saver file that does not exist also exits with 1; its message is not checked.
  EXPECT_EQ(missing.Status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "never"));
}

TEST_F(ExtractCommandTest, CommandLine) {
  // Exit codes: 0 for help, 2 for usage errors such as a missing folder, a missing or second saver
  // file, or an unknown option.
  EXPECT_EQ(Extract({"--help"}).Status, 0);
  EXPECT_EQ(Extract({"saver.scr"}).Status, 2) << "no folder";
  EXPECT_EQ(Extract({"-o", "dir"}).Status, 2) << "no saver file";
  EXPECT_EQ(Extract({"a.scr", "b.scr", "-o", "dir"}).Status, 2);
  EXPECT_EQ(Extract({"a.scr", "-o", "dir", "--frobnicate"}).Status, 2);
}

} // namespace
} // namespace kinovaly
