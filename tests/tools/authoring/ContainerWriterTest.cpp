/*
 * Tests writing scene containers. Every version index, compressed or raw, with or without a
 * preview, must read back with ReadSceneContainer and end exactly where the writer stopped.
 * Compressed bodies are split into chunks, each at most MaxChunkSize both as stored and once
 * decoded. Versions outside the table must throw before any byte is written.
 */
#include "tools/authoring/ContainerWriter.h"

#include "lzh_samples.h"
#include "platform/core/BinaryIO.h"
#include "platform/core/MemoryStream.h"
#include "scenefile/Lzw.h"
#include "scenefile/SceneContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(Stream& stream) {
  Bytes bytes(static_cast<std::size_t>(stream.Remaining()));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

class ContainerWriterTest : public testing::Test {
protected:
  // Puts the global scene version back to the newest after each test, so a version left behind by
  // one test cannot carry into the next.
  void TearDown() override { SetSceneVersionIndex(NewestSceneVersion); }
};

TEST_F(ContainerWriterTest, EveryVersionReadsBack) {
  // Larger than one chunk, so that compressed bodies take two.
  const Bytes body = samples::TextLike(150000);
  // Each version is tried in all four combinations of compression and preview.
  for (int version = 1; version <= NewestSceneVersion; ++version) {
    for (const bool compressed : {true, false}) {
      for (const bool preview : {false, true}) {
        SCOPED_TRACE("version " + std::to_string(version) + (compressed ? ", compressed" : "") +
                     (preview ? ", with preview" : ""));
        ContainerOptions options;
        options.VersionIndex = version;
        options.Compressed = compressed;
        if (preview) {
          options.Preview = samples::Random(500);
        }
        MemoryStream file;
        WriteSceneContainer(file, body, options);
        // A sentinel after the container. Reading it back at the end proves the reader consumed
        // exactly the container's bytes, no more and no fewer.
        WriteInt32(file, 0x5EED); // what follows the scene in a saver file

        file.SetPosition(0);
        SceneContainer container = ReadSceneContainer(file);
        EXPECT_EQ(container.VersionIndex(), version);
        EXPECT_EQ(container.Compressed(), compressed);
        EXPECT_EQ(container.HasPreview(), preview);
        Bytes read(body.size());
        container.Body().ReadBuffer(read.data(), read.size());
        EXPECT_TRUE(read == body);
        EXPECT_EQ(DemandInt32(file), 0x5EED) << "the container ends where it should";
      }
    }
  }
}

struct ChunkInfo {
  std::int32_t Stored;
  std::int32_t Decoded;
};

// The chunk headers of a container at version 5 or later with the compressed flag.
std::vector<ChunkInfo> ChunksOf(const Bytes& container, bool lzh) {
  // Skips the header fields in their order: the flag byte, the signature (a byte count then its
  // bytes) and 8 bytes of parameters. Then it reads the chunk count, and each chunk as a 32-bit
  // stored size followed by its bytes. Raw chunks decode to their stored size.
  MemoryViewStream input(container);
  DemandByte(input);                                  // compressed flag
  input.Seek(DemandByte(input), SeekOrigin::Current); // signature
  input.Seek(8, SeekOrigin::Current);                 // compression parameters
  std::vector<ChunkInfo> chunks(static_cast<std::size_t>(DemandInt32(input)));
  for (ChunkInfo& chunk : chunks) {
    chunk.Stored = DemandInt32(input);
    Bytes stored(static_cast<std::size_t>(chunk.Stored));
    input.ReadBuffer(stored.data(), stored.size());
    chunk.Decoded = lzh ? LzhDecodedSize(stored) : chunk.Stored;
  }
  return chunks;
}

TEST_F(ContainerWriterTest, ChunksStoreAndDecodeToAtMost130000Bytes) {
  const struct {
    const char* Name;
    int Version;
    Bytes Body;
    std::size_t MinChunks;
  } cases[] = {
      // Random bytes grow a little when coded, so their chunks hold less than 130000.
      {"random bytes coded", 16, samples::Random(300000), 3},
      {"text coded", 8, samples::TextLike(400000), 4},
      {"raw", 7, samples::Random(300000), 3},
      {"empty", 16, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ContainerOptions options;
    options.VersionIndex = c.Version;
    MemoryStream file;
    WriteSceneContainer(file, c.Body, options);
    // Versions 8 and up code their chunks. The version-7 case is stored raw.
    const auto chunks = ChunksOf(file.Bytes(), c.Version > 7);
    EXPECT_GE(chunks.size(), c.MinChunks);
    std::int64_t total = 0;
    for (const ChunkInfo& chunk : chunks) {
      EXPECT_GT(chunk.Stored, 0);
      EXPECT_LE(chunk.Stored, MaxChunkSize);
      EXPECT_LE(chunk.Decoded, MaxChunkSize);
      total += chunk.Decoded;
    }
    // Decoded sizes must add up to the body. The empty body gives no chunks and a total of 0.
    EXPECT_EQ(total, static_cast<std::int64_t>(c.Body.size()));

    file.SetPosition(0);
    SceneContainer container = ReadSceneContainer(file);
    EXPECT_TRUE(ReadAll(container.Body()) == c.Body);
  }
}

TEST_F(ContainerWriterTest, RejectsVersionsOutsideTheTable) {
  for (const int version : {0, -1, 17}) {
    SCOPED_TRACE(version);
    ContainerOptions options;
    options.VersionIndex = version;
    MemoryStream file;
    EXPECT_THROW(WriteSceneContainer(file, Bytes(10, 1), options), std::invalid_argument);
    // A size of 0 shows the version was checked before anything was written.
    EXPECT_EQ(file.Size(), 0) << "nothing is written";
  }
}

} // namespace
} // namespace kinovaly
