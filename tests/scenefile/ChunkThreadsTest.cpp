// The chunks of a container decoded on several threads: the same body, the same error and no
// thread left behind, whatever the number of threads. These tests also run under the thread
// and address sanitizers (label "threads").

#include "scenefile/SceneContainer.h"

#include "ContainerFields.h"
#include "lzh_samples.h"
#include "scenefile/SceneVersion.h"
#include "tools/authoring/LzhEncoder.h"
#include "tools/authoring/LzhStreamWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ContainerFields;

constexpr unsigned ThreadCounts[] = {1, 2, 8};

// Threads of this process, as the system counts them.
int ProcessThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) {
      return std::stoi(line.substr(8));
    }
  }
  return -1;
}

// What the container holds in its chunks, and the body they join to.
struct ChunkedScene {
  Bytes Container;
  Bytes Body;
};

// Chunks of every kind that add to the body: pieces of text of several sizes, an empty chunk,
// a chunk that declares nothing, and two whose last match runs past their declared size.
ChunkedScene ManyChunks() {
  ChunkedScene scene;
  ContainerFields fields;
  fields.Header(true, 16).Parameters().Int32(14);
  auto add = [&](const Bytes& stored, const Bytes& decoded) {
    fields.Chunk(stored);
    scene.Body.insert(scene.Body.end(), decoded.begin(), decoded.end());
  };
  auto overrunning = [](std::uint8_t byte) {
    LzhStreamWriter writer(5);
    writer.Literal(byte);
    writer.Match(1, 60);
    return writer.Finish();
  };
  for (int i = 0; i < 10; ++i) {
    const Bytes piece = samples::TextLike(1000 + 9000 * static_cast<std::size_t>(i), 20 + i);
    add(LzhEncode(piece), piece);
    if (i == 2) {
      add({}, {});
      add({0, 0, 0, 0, 0xAB}, {});
    }
    if (i == 5) {
      add(overrunning('o'), Bytes(61, 'o'));
    }
  }
  add(overrunning('e'), Bytes(61, 'e'));
  scene.Container = fields.Bytes();
  return scene;
}

Bytes ReadBody(const Bytes& container) {
  MemoryViewStream input(container);
  SceneContainer read = ReadSceneContainer(input);
  EXPECT_EQ(input.Remaining(), 0) << "the stream is left behind the last chunk";
  Bytes body(static_cast<std::size_t>(read.Body().Size()));
  read.Body().ReadBuffer(body.data(), body.size());
  return body;
}

// The text of the error reading a container raises; empty when it reads.
std::string ReadError(const Bytes& container) {
  MemoryViewStream input(container);
  try {
    ReadSceneContainer(input);
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

class ChunkThreadsTest : public testing::Test {
protected:
  void TearDown() override { SetSceneVersionIndex(NewestSceneVersion); }
};

TEST_F(ChunkThreadsTest, EveryNumberOfThreadsJoinsTheSameBody) {
  const ChunkedScene scene = ManyChunks();
  {
    // The first threads may start those of a sanitizer's runtime, which stay.
    ScopedChunkThreads decodeWith(8);
    ReadBody(scene.Container);
  }
  const int threadsBefore = ProcessThreads();
  for (const unsigned threads : ThreadCounts) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ScopedChunkThreads decodeWith(threads);
    EXPECT_TRUE(ReadBody(scene.Container) == scene.Body);
    EXPECT_EQ(ProcessThreads(), threadsBefore) << "a thread outlived the read";
  }
}

// Chunk 3 of 5 is damaged; with chunk 5 damaged as well, and small enough to fail long before
// chunk 3 does, chunk 3 still gives the error.
TEST_F(ChunkThreadsTest, TheFirstFaultyChunkGivesTheError) {
  std::vector<Bytes> chunks;
  for (int i = 0; i < 5; ++i) {
    chunks.push_back(LzhEncode(samples::TextLike(i == 2 ? 120000 : 2000, 30 + i)));
  }
  auto cut = [](Bytes chunk) {
    chunk.pop_back();
    return chunk;
  };
  auto container = [](const std::vector<Bytes>& stored) {
    ContainerFields fields;
    fields.Header(true, 16).Parameters().Int32(static_cast<std::int32_t>(stored.size()));
    for (const Bytes& chunk : stored) {
      fields.Chunk(chunk);
    }
    return fields.Bytes();
  };
  std::vector<Bytes> third = chunks;
  third[2] = cut(third[2]);
  std::vector<Bytes> thirdAndLast = third;
  thirdAndLast[4] = cut(thirdAndLast[4]);

  std::string serial;
  {
    ScopedChunkThreads decodeWith(1);
    serial = ReadError(container(third));
  }
  EXPECT_THAT(serial, testing::StartsWith("chunk 3 of 5: LZH : the chunk's code runs past"));
  for (const unsigned threads : ThreadCounts) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ScopedChunkThreads decodeWith(threads);
    for (int run = 0; run < 10; ++run) {
      EXPECT_EQ(ReadError(container(third)), serial);
      EXPECT_EQ(ReadError(container(thirdAndLast)), serial);
    }
  }
}

} // namespace
} // namespace kinovaly
