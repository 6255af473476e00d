/*
 * Checks LocateScene, which reads the 8-byte trailer at the end of a saver file: an int32 scene
 * offset, then a uint32. It returns where the trailer starts and the offset the trailer holds, and
 * leaves the stream at that offset. From there ReadSceneContainer reads a container whose body
 * ends where the trailer begins.
 */
#include "scenefile/SaverTrailer.h"

#include "lzh_samples.h"
#include "platform/core/BinaryIO.h"
#include "platform/core/FileStream.h"
#include "scenefile/SceneContainer.h"
#include "scenefile/SceneVersion.h"
#include "support/TestSupport.h"
#include "tools/authoring/SaverFileWriter.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A saver file on disk: player bytes, the container, the trailer. The player finds the
// scene through the trailer and reads the body from the file.
TEST(SaverTrailer, LeadsToTheSceneOfASaverFile) {
  const Bytes player = samples::Random(70000);
  const Bytes body = samples::TextLike(300000);
  const auto path = test::MakeScratchSubdir("trailer") / "saver.scr";
  {
    FileStream file = FileStream::CreateOrTruncate(path);
    WriteSaverFile(file, player, body);
  }

  FileStream file = FileStream::OpenRead(path);
  const SaverTrailer trailer = LocateScene(file);
  // The trailer is the last 8 bytes, and the scene starts right after the player's bytes.
  EXPECT_EQ(trailer.Position, file.Size() - 8);
  EXPECT_EQ(trailer.SceneOffset, static_cast<std::int32_t>(player.size()));
  EXPECT_EQ(file.Position(), trailer.SceneOffset);

  SceneContainer container = ReadSceneContainer(file);
  SetSceneVersionIndex(NewestSceneVersion);
  Bytes read(body.size());
  container.Body().ReadBuffer(read.data(), read.size());
  EXPECT_EQ(read, body);
  EXPECT_EQ(container.Body().Remaining(), 0);
  EXPECT_EQ(file.Position(), trailer.Position) << "the container ends where the trailer starts";
}

TEST(SaverTrailer, OffsetsFromTheStartToTheTrailerAreAccepted) {
  for (const std::int32_t offset : {0, 5, 12}) {
    SCOPED_TRACE(offset);
    // Twelve filler bytes put the trailer at 12. An offset of 12 points at the trailer itself and
    // is still accepted.
    MemoryStream file(Bytes(12, 0xAB));
    file.SetPosition(12);
    WriteInt32(file, offset);
    WriteUInt32(file, 0);
    const SaverTrailer trailer = LocateScene(file);
    EXPECT_EQ(trailer.Position, 12);
    EXPECT_EQ(trailer.SceneOffset, offset);
    EXPECT_EQ(file.Position(), offset);
  }
}

} // namespace
} // namespace kinovaly
