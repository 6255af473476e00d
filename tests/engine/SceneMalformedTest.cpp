// Hostile saver scenes: each one ends in the load failure, with the player's message box,
// SceneVersionIndex back at the newest version, nothing allocated from the sizes it claims
// and no temporary file left behind. Runs under AddressSanitizer too.

#include "SceneFixtures.h"

#include "platform/core/TempFiles.h"
#include "platform/gdi/PictureMemory.h"
#include "platform/win/MessageBox.h"
#include "scenefile/ContainerFields.h"
#include "scenefile/SceneVersion.h"
#include "support/TestSupport.h"
#include "tools/authoring/LzhEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ContainerFields;

// An uncompressed container at `version` whose body starts right after it.
ContainerFields& Uncompressed(ContainerFields& fields, int version) {
  // The parameters block is written only above version 4, so a body at versions 1 to 4 starts
  // right after the header.
  fields.Header(false, version);
  if (version > 4) {
    fields.Parameters();
  }
  return fields;
}

// Without compression the body's bytes appear in the file as written. CutInside and the patches on
// the last bytes of a file rely on this.
ContainerOptions UncompressedOptions() {
  ContainerOptions options;
  options.Compressed = false;
  return options;
}

// The scene record's fields 3 to 11 with a picture length P and no picture bytes.
ContainerFields& SceneStart(ContainerFields& fields, std::int32_t pictureLength = 0) {
  // Every caller leaves pictureLength at 0, so the next field starts right after these eight
  // values.
  return fields.Int32(50)
      .Int32(pictureLength)
      .Int32(1000)
      .Int32(0)
      .ShortString("")
      .Int32(0)
      .Int32(0)
      .Int32(0);
}

ContainerFields& Padding(ContainerFields& fields, std::size_t size) {
  // Zero bytes after the hostile value make sure the data does not simply end there, so the
  // failure comes from that value.
  return fields.Raw(Bytes(size, 0));
}

// A version-1 body whose one sprite record starts with `sprite`: at version 1 the sprites
// come first.
Bytes EarlySprite(const std::function<void(ContainerFields&)>& sprite) {
  ContainerFields fields;
  // At version 1 the sprite count of 1 follows the header directly, and the sprite record comes
  // next.
  Uncompressed(fields, 1).Int32(1);
  sprite(fields);
  return Padding(fields, 400).Bytes();
}

// The file of `scene` at `version`, uncompressed, cut where `marker` starts plus `keep`.
Bytes CutInside(const SceneRecord& scene, int version, const Bytes& marker, std::size_t keep) {
  // The marker must appear in the file as written, hence the uncompressed file. The first match is
  // taken, and keep bytes of it stay before the cut.
  Bytes file = test::SceneFile(scene, version, UncompressedOptions());
  const auto at = std::search(file.begin(), file.end(), marker.begin(), marker.end());
  file.erase(at + static_cast<std::ptrdiff_t>(keep), file.end());
  return file;
}

// Copies the characters of text without its terminating zero.
Bytes Bad(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

struct MalformedCase {
  const char* Name;
  std::function<Bytes()> File;
};

TEST(SceneMalformed, EveryHostileFileEndsInTheLoadFailure) {
  const SceneRecord rich = test::RichScene();
  const Bytes richFile = test::SceneFile(rich, 16);
  const MalformedCase cases[] = {
      {"empty file", [] { return Bytes{}; }},
      {"unknown signature",
       [] { return ContainerFields().Byte(0).ShortString("Kinovaly Scene v.9.9").Bytes(); }},
      {"mis-cased signature",
       [] { return ContainerFields().Byte(0).ShortString("kinovaly scene v.5.2").Bytes(); }},
      {"truncated chunk", [&] { return Bytes(richFile.begin(), richFile.end() - 10); }},
      {"chunk count 0x7fffffff",
       [] {
         // Asks for 0x7FFFFFFF chunks, but only one chunk of 9 bytes follows.
         return ContainerFields()
             .Header(true, 16)
             .Parameters()
             .Int32(0x7FFFFFFF)
             .Chunk(Bytes(9, 1))
             .Bytes();
       }},
      {"negative chunk length",
       [] { return ContainerFields().Header(true, 16).Parameters().Int32(2).Int32(-5).Bytes(); }},
      {"chunk that decodes past its buffer",
       [] {
         // A chunk made by LZH-encoding 130,001 bytes, which the case name says decodes past the
         // reader's buffer.
         return ContainerFields()
             .Header(true, 16)
             .Parameters()
             .Int32(1)
             .Chunk(LzhEncode(Bytes(130001, 'x')))
             .Bytes();
       }},
      {"truncated background picture",
       [&] { return CutInside(rich, 16, rich.BackgroundPicture, 20); }},
      {"background picture that is no bitmap",
       [] {
         SceneRecord scene;
         // Starts with "BM", and the rest is plain text.
         scene.BackgroundPicture = Bad("BM but not a bitmap at all");
         return test::SceneFile(scene, 16);
       }},
      {"bad bitmap in a frame",
       [] {
         SceneRecord scene;
         scene.Sprites.resize(1);
         scene.Sprites[0].Frames.resize(1);
         scene.Sprites[0].Frames[0].Bitmap =
             Bad("BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
         return test::SceneFile(scene, 16);
       }},
      {"truncated frame bitmap",
       [&] { return CutInside(rich, 3, rich.Sprites[0].Frames[1].Bitmap, 30); }},
      {"truncated embedded sound",
       [&] { return CutInside(rich, 16, rich.Playlist[0].Embedded, 4); }},
      {"string list count near 2^31",
       [] {
         ContainerFields fields;
         // A version 2 body: sprite count 0, the scene's start, then 0, an empty string and 0, and
         // then a list count of 0x7FFFFFF0 followed by just one string.
         Uncompressed(fields, 2);
         fields.Int32(0); // no early sprites
         SceneStart(fields).Int32(0).ShortString("").Int32(0).Int32(0x7FFFFFF0).ShortString("a");
         return Padding(fields, 100).Bytes();
       }},
      {"playlist count near 2^31",
       [] {
         ContainerFields fields;
         Uncompressed(fields, 16);
         // At version 16 the playlist count follows the scene's start, and here it claims
         // 0x7FFFFFFF sounds.
         SceneStart(fields).Int32(0x7FFFFFFF);
         return Padding(fields, 100).Bytes();
       }},
      {"negative embedded sound size",
       [] {
         ContainerFields fields;
         Uncompressed(fields, 16);
         // One sound named a.wav, then a byte of 12 and an embedded size of -8.
         SceneStart(fields).Int32(1).ShortString("a.wav").Byte(12).Int32(-8).Int32(0);
         return Padding(fields, 100).Bytes();
       }},
      {"sound item count near 2^31",
       [] {
         ContainerFields fields;
         Uncompressed(fields, 16);
         // The same sound with an embedded size of 0, followed by an item count of 0x7FFFFFFF.
         SceneStart(fields).Int32(1).ShortString("a.wav").Byte(12).Int32(0).Int32(0x7FFFFFFF);
         return Padding(fields, 100).Bytes();
       }},
      {"early sprite count near 2^31",
       [] {
         ContainerFields fields;
         Uncompressed(fields, 1);
         // At version 1 the first value after the header is the sprite count.
         fields.Int32(0x7FFFFFFF);
         return Padding(fields, 1000).Bytes();
       }},
      {"sprite count near 2^31",
       [] {
         SceneRecord scene;
         Bytes file = test::SceneFile(scene, 16, UncompressedOptions());
         // The body of an empty scene ends with its sprite count. Filling those 4 bytes with 0x7F
         // makes it 0x7F7F7F7F, and 1000 zero bytes are appended after it.
         std::fill(file.end() - 4, file.end(), 0x7F);
         file.insert(file.end(), 1000, 0);
         return file;
       }},
      {"period count near 2^31", [] { return EarlySprite([](auto& s) { s.Int32(0x10000000); }); }},
      {"frame count near 2^31",
       [] { return EarlySprite([](auto& s) { s.Int32(0).Int32(0x7FFFFFFF); }); }},
      {"step count near 2^31",
       [] { return EarlySprite([](auto& s) { s.Int32(0).Int32(0).Int32(0x7FFFFFFF); }); }},
      {"negative extra block of a frame",
       [] {
         return EarlySprite([](auto& s) {
           // A sprite with 0 periods and 1 frame, whose frame fields end in an extra-block length
           // of -100.
           s.Int32(0).Int32(1).Int32(0).ShortString("").Int32(4).Byte(0).Int32(0).Int32(-100);
         });
       }},
      {"negative skip block of version 14",
       [] {
         SceneRecord scene;
         // The empty block has no bytes, so the skip length is the 4 bytes just before the sprite
         // count. Setting them all to 0xFF makes it -1 as a signed 32-bit value.
         Bytes file = test::SceneFile(scene, 14, UncompressedOptions());
         // The body ends with the skip length, an empty block and the sprite count.
         std::fill(file.end() - 8, file.end() - 4, 0xFF);
         return file;
       }},
      {"JPEG media beyond the data",
       [] {
         SceneRecord scene;
         scene.Sprites.resize(1);
         FrameRecord& frame = scene.Sprites[0].Frames.emplace_back();
         frame.HasMedia = true;
         frame.MediaKind = 1;
         frame.Media = MediaRecord{Bytes(300, 0xD8), ""};
         // The frame's media claims 300 bytes of 0xD8, but the file is cut 100 bytes into them.
         return CutInside(scene, 16, Bytes(300, 0xD8), 100);
       }},
      {"a JPEG that does not decode",
       [] {
         SceneRecord scene;
         scene.Sprites.resize(1);
         FrameRecord& frame = scene.Sprites[0].Frames.emplace_back();
         frame.HasMedia = true;
         frame.MediaKind = 1;
         // Starts like a JPEG, and the rest is text.
         frame.Media = MediaRecord{Bad("\xFF\xD8\xFF\xE0 not really a JPEG"), ""};
         return test::SceneFile(scene, 16);
       }},
  };
  // The same directory is checked after every case, so it must already be empty before the first
  // one.
  const std::filesystem::path tempDir = TempDirectory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh recorder for each case, so exactly one box is expected per file.
    test::BoxRecorder boxes;
    {
      const auto scene = test::LoadScene(c.File());
      EXPECT_TRUE(scene->LoadFailed);
      EXPECT_FALSE(scene->LoadFailureReason.empty());
      // SceneVersionIndex is process-wide, and every failure path is expected to set it back to
      // NewestSceneVersion.
      EXPECT_EQ(SceneVersionIndex(), NewestSceneVersion);
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].Text, "Cannot read data from file.");
      EXPECT_EQ(boxes.Boxes()[0].Caption, "Error");
      EXPECT_EQ(boxes.Boxes()[0].Style, unsigned(MB_OK | MB_ICONERROR));
      // Prints each reason, so the log lists the message of every hostile file.
      std::cout << "  " << c.Name << ": " << scene->LoadFailureReason << "\n";
    }
    EXPECT_TRUE(std::filesystem::is_empty(tempDir)) << "a temporary file was left behind";
  }
}

// An RLE8 bitmap of `width` × `height` whose data is only the end mark: 1,080 bytes for any
// size, and all of its pixels need memory once decoded.
Bytes EmptyRleBitmap(int width, int height) {
  ContainerFields fields;
  // File header: "BM", then a file size of 14 + 40 + 1024 + 2 = 1080, a reserved 0, and a
  // pixel-data offset of 14 + 40 + 1024 = 1078.
  fields.Byte('B').Byte('M').Int32(14 + 40 + 1024 + 2).Int32(0).Int32(14 + 40 + 1024);
  // Info header: size 40, the width and height, one plane, 8 bits per pixel, compression 1 (RLE8)
  // and an image size of 2 bytes.
  fields.Int32(40).Int32(width).Int32(height).Byte(1).Byte(0).Byte(8).Byte(0).Int32(1).Int32(2);
  // Resolution and colour counts are all zero. With 8 bits per pixel, a colour count of zero means
  // the full 256-entry palette.
  fields.Int32(0).Int32(0).Int32(0).Int32(0);
  // 1024 bytes are the 256 palette entries of 4 bytes each. The pair 0, 1 is the RLE8
  // end-of-bitmap mark, so no pixels are coded.
  return fields.Raw(Bytes(1024, 0)).Byte(0).Byte(1).Bytes();
}

// Every frame holds the same 1080 bytes. The file grows by that much per frame, while decoding
// each frame takes the whole picture's memory.
Bytes SceneOfFrames(const Bytes& bitmap, int count) {
  SceneRecord scene;
  scene.Sprites.resize(1);
  scene.Sprites[0].Frames.resize(static_cast<std::size_t>(count));
  for (FrameRecord& frame : scene.Sprites[0].Frames) {
    frame.Bitmap = bitmap;
  }
  return test::SceneFile(scene, 16);
}

// A tiny file may ask for pictures of any size; together they may take the scene's budget
// (1 GiB unless KINOVALY_PICTURE_BUDGET_MB says otherwise) and no more: the picture that would
// pass it fails the load before its memory is taken.
TEST(SceneMalformed, PicturesPastTheSceneBudgetFailTheLoad) {
  // Worked numbers: rows of 8-bit pixels are padded to 4 bytes. 65535 × 4095 therefore takes 65536
  // × 4095 = 268,369,920 bytes. Four such pictures fit in 1024 MiB, and the fifth would pass the
  // budget, hence "frame 5". 1024 × 600 takes 614,400 bytes, so a second one passes 1 MiB but fits
  // in 2 MiB.
  constexpr std::int64_t MiB = std::int64_t{1} << 20;
  const struct {
    const char* Name;
    Bytes File;
    const char* BudgetVariable; // nullptr: unset
    const char* Reason;         // nullptr: loads
    std::int64_t MostTaken;     // the budget, and 1 MiB for the scene's own bitmaps
  } cases[] = {
      {"20 frames of 65535 x 4095 in 1,165 bytes", SceneOfFrames(EmptyRleBitmap(65535, 4095), 20),
       nullptr,
       "sprite 1: frame 5: Out of system resources: a picture of 268369920 bytes would "
       "take the decoded pictures past their budget of 1024 MiB",
       1025 * MiB},
      {"two frames of 600 KiB in a budget of 1 MiB", SceneOfFrames(EmptyRleBitmap(1024, 600), 2),
       "1", "frame 2: Out of system resources", 2 * MiB},
      {"the same in a budget of 2 MiB", SceneOfFrames(EmptyRleBitmap(1024, 600), 2), "2", nullptr,
       3 * MiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A null BudgetVariable leaves the variable unset, which gives the default budget.
    test::ScopedEnv budget(ScenePictureBudgetVariable, c.BudgetVariable);
    // A PictureBudget with a limit of 2^40 bytes is read for its Peak after the load. That peak
    // must stay within MostTaken, showing the failing picture's memory was never taken.
    const PictureBudget measured(std::int64_t{1} << 40);
    test::BoxRecorder boxes;
    const auto scene = test::LoadScene(c.File);
    if (c.Reason == nullptr) {
      EXPECT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    } else {
      EXPECT_TRUE(scene->LoadFailed);
      EXPECT_NE(scene->LoadFailureReason.find(c.Reason), std::string::npos)
          << scene->LoadFailureReason;
    }
    EXPECT_LE(measured.Peak(), c.MostTaken);
  }
}

} // namespace
} // namespace kinovaly
