/*
 * Builds complete saver files with BuildSaverFile from a sample description and a small player
 * stub, then reads them back as the player does. LocateScene finds the trailer and
 * ReadSceneContainer opens the scene container. Every combination of version 1 to 16, compressed
 * or not, and with or without a preview must give back the same scene offset, version, flags and
 * body bytes. The stored checksum must also equal the one computed over the file.
 */
#include "tools/pack/SaverFile.h"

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

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected body comes from the scene writer at the description's own version, so it is
// compared like for like with what Unpack extracts.
Bytes Body(const SaverDescription& saver) {
  MemoryStream out;
  WriteSceneBody(out, saver.Scene, saver.VersionIndex);
  return out.TakeBytes();
}

// A scene with something in every record, and a body large enough for several chunks.
SaverDescription SampleSaver() {
  SaverDescription saver;
  SceneRecord& scene = saver.Scene;
  scene.SettingsCaption = "Aquarium";
  scene.Playlist.push_back({"sea.wav", 12, Bytes(1000, 0x80), {{10, 50, true}}});
  for (int i = 0; i < 3; ++i) {
    SpriteRecord& sprite = scene.Sprites.emplace_back();
    sprite.Periods = {{1, 100 * i}};
    FrameRecord& frame = sprite.Frames.emplace_back();
    // Each bitmap has a different size: 150000, 151000 and 152000 bytes.
    frame.Bitmap.resize(150000 + 1000 * i); // beyond one chunk of 130000 bytes
    for (std::size_t b = 0; b < frame.Bitmap.size(); ++b) {
      // The byte pattern repeats every 600 bytes and is shifted by the sprite index, so the three
      // bitmaps differ in content.
      frame.Bitmap[b] = static_cast<std::uint8_t>((b % 600) / 4 + i);
    }
    // The first two bytes are set to "BM" so each bitmap begins with a BMP signature.
    frame.Bitmap[0] = 'B';
    frame.Bitmap[1] = 'M';
    sprite.Moving.Steps.emplace_back().Kind = 2;
  }
  return saver;
}

// Holds what Unpack reads back from a built file, for comparison with the description used to
// build it.
struct Unpacked {
  SaverTrailer Trailer;
  int Version = 0;
  bool Compressed = false;
  bool HasPreview = false;
  Bytes Body;
};

// Reads a saver file the way the player finds and unpacks its scene.
Unpacked Unpack(const Bytes& file) {
  MemoryViewStream stream(file);
  Unpacked unpacked;
  // LocateScene runs first; its trailer gives the scene offset and the position where the scene
  // data ends.
  unpacked.Trailer = LocateScene(stream);
  SceneContainer container = ReadSceneContainer(stream);
  SetSceneVersionIndex(NewestSceneVersion);
  unpacked.Version = container.VersionIndex();
  unpacked.Compressed = container.Compressed();
  unpacked.HasPreview = container.HasPreview();
  Stream& body = container.Body();
  // An uncompressed body runs on to the trailer.
  const std::int64_t end = unpacked.Compressed ? body.Size() : unpacked.Trailer.Position;
  // The length is measured from the body's current position, so any container header already
  // consumed is not counted.
  unpacked.Body.resize(static_cast<std::size_t>(end - body.Position()));
  body.ReadBuffer(unpacked.Body.data(), unpacked.Body.size());
  return unpacked;
}

void ExpectChecksumPasses(const Bytes& file) {
  MemoryViewStream stream(file);
  const auto computed = ComputeSaverChecksum(stream);
  const auto stored = StoredSaverChecksum(stream);
  // Both values must exist before they are dereferenced. ASSERT stops this helper but not the
  // caller's loop.
  ASSERT_TRUE(computed.has_value());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*computed, *stored);
}

TEST(SaverFile, ContainersOfEveryVersionUnpack) {
  const SaverDescription sample = SampleSaver();
  // The stub starts with "MZ". The built file must begin with these 5 bytes unchanged, and the
  // scene offset must then be 5.
  const Bytes player = {'M', 'Z', 1, 2, 3};
  const Bytes preview = {0xFF, 0xD8, 0xFF, 0xD9};
  // 16 versions times 2 compression settings times 2 preview settings gives 64 files.
  for (int version = 1; version <= 16; ++version) {
    for (const bool compressed : {true, false}) {
      for (const bool withPreview : {false, true}) {
        SCOPED_TRACE("version " + std::to_string(version) + (compressed ? ", compressed" : "") +
                     (withPreview ? ", with preview" : ""));
        // Each combination starts from a fresh copy, so a preview set in one iteration cannot
        // carry over into the next.
        SaverDescription saver = sample;
        saver.VersionIndex = version;
        saver.Compressed = compressed;
        if (withPreview) {
          saver.Preview = preview;
        }
        const Bytes file = BuildSaverFile(saver, player);
        ASSERT_TRUE(std::equal(player.begin(), player.end(), file.begin()));
        const Unpacked unpacked = Unpack(file);
        EXPECT_EQ(unpacked.Trailer.SceneOffset, static_cast<std::int32_t>(player.size()));
        EXPECT_EQ(unpacked.Version, version);
        EXPECT_EQ(unpacked.Compressed, compressed);
        EXPECT_EQ(unpacked.HasPreview, withPreview);
        EXPECT_TRUE(test::SameBytes(unpacked.Body, Body(saver)));
        ExpectChecksumPasses(file);
      }
    }
  }
}

} // namespace
} // namespace kinovaly
