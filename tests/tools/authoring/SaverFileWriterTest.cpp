/*
 * Tests WriteSaverFile with files whose lengths fall on and around the checksum's chunk
 * boundaries. Each file must keep the player bytes at its start, carry a stored checksum equal to
 * the computed one, and lead through its trailer to a container whose body reads back.
 */
#include "tools/authoring/SaverFileWriter.h"

#include "lzh_samples.h"
#include "platform/core/MemoryStream.h"
#include "scenefile/SaverChecksum.h"
#include "scenefile/SaverTrailer.h"
#include "scenefile/SceneContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Saver files whose length falls at and around the checksum's chunk boundaries: each passes
// the self-check, and the player finds its scene through the trailer.
TEST(WriteSaverFile, FilesPassTheSelfCheckAndLeadToTheirScene) {
  const Bytes body = samples::TextLike(20000);
  MemoryStream container;
  WriteSceneContainer(container, body);
  // The container and trailer have a fixed size, so player bytes of Length - fixed make the
  // unpadded file exactly Length long.
  const std::size_t fixed = container.View().size() + SaverTrailerSize;
  const std::size_t chunk = SaverChecksumChunkSize;

  const struct {
    const char* Name;
    std::size_t Length; // of the file without padding
  } cases[] = {
      {"one chunk and a bit", chunk + 1000},
      {"exactly two chunks: padded", 2 * chunk},
      {"one byte more than two chunks", 2 * chunk + 1},
      {"three bytes more than two chunks", 2 * chunk + 3},
      {"four bytes more than two chunks", 2 * chunk + 4},
      {"one byte less than two chunks", 2 * chunk - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes player = samples::Random(c.Length - fixed);
    MemoryStream file;
    WriteSaverFile(file, player, body);

    // A length that is an exact multiple of the chunk size gains one byte. For 2 * chunk, the file
    // is 2 * chunk + 1 bytes long and the scene starts at player.size() + 1, so the extra byte
    // sits between player and container.
    const bool padded = c.Length % chunk == 0;
    EXPECT_EQ(file.Size(), static_cast<std::int64_t>(c.Length + (padded ? 1 : 0)));
    EXPECT_TRUE(std::equal(player.begin(), player.end(), file.Bytes().begin()));
    EXPECT_EQ(StoredSaverChecksum(file), ComputeSaverChecksum(file));

    const SaverTrailer trailer = LocateScene(file);
    EXPECT_EQ(trailer.SceneOffset, static_cast<std::int32_t>(player.size() + (padded ? 1 : 0)));
    SceneContainer read = ReadSceneContainer(file);
    Bytes readBody(body.size());
    read.Body().ReadBuffer(readBody.data(), readBody.size());
    EXPECT_TRUE(readBody == body);
  }
  // Puts the global scene version back to the newest.
  SetSceneVersionIndex(NewestSceneVersion);
}

} // namespace
} // namespace kinovaly
