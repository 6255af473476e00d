// How much memory reading a compressed container takes at its peak: the body once, allocated
// at its final size, and one chunk's stored bytes for each decoding thread; no copy of the
// body and no decoded chunk apart from it; nothing for chunks that claim more than they can
// hold.
//
// This program counts every allocation made through operator new, so it runs on its own.

#include "scenefile/SceneContainer.h"

#include "ContainerFields.h"
#include "lzh_samples.h"
#include "scenefile/Lzw.h"
#include "scenefile/SceneVersion.h"
#include "support/AllocationCounter.h"
#include "tools/authoring/ContainerWriter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace kinovaly {
namespace {

TEST(ContainerMemory, TheBodyIsHeldOnceBesideOneChunkPerThread) {
  // Random bytes, which the coding cannot shrink: each chunk stores about as much as it
  // decodes to, the most a thread can hold.
  const std::vector<std::uint8_t> body = samples::Random(40 * MaxChunkSize + 5000);
  MemoryStream file;
  WriteSceneContainer(file, body);
  const std::size_t chunks = body.size() / MaxChunkSize + 2;

  for (const unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ScopedChunkThreads decodeWith(threads);
    file.SetPosition(0);
    const std::size_t before = test::AllocatedBytes();
    test::ResetPeakAllocation();
    {
      SceneContainer container = ReadSceneContainer(file);
      ASSERT_EQ(container.Body().Size(), static_cast<std::int64_t>(body.size()));
    }
    const std::size_t peak = test::PeakAllocatedBytes() - before;
    std::cout << threads << " threads: peak " << peak << " bytes for a body of " << body.size()
              << " bytes\n";
    // The body with room for what last matches may add, a stored chunk per thread, and a
    // little for the plan of the chunks and the threads' own.
    EXPECT_LE(peak, body.size() + 59 * chunks + threads * (MaxChunkSize + 64) + 16384);
  }
  SetSceneVersionIndex(NewestSceneVersion);
}

// Chunks of 8 bytes that each claim 129941 decoded bytes: 2 GB from a container of 200 KB, if
// it were believed. The pass over the headers refuses the first of them, so next to nothing
// is allocated.
TEST(ContainerMemory, ChunksThatClaimMoreThanTheirCodeGivesAreRefusedBeforeAllocating) {
  test::ContainerFields fields;
  fields.Header(true, 16).Parameters().Int32(16500);
  for (int i = 0; i < 16500; ++i) {
    fields.Chunk({0x95, 0xFB, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78});
  }
  const std::vector<std::uint8_t> container = fields.Bytes();
  MemoryViewStream input(container);
  const std::size_t before = test::AllocatedBytes();
  test::ResetPeakAllocation();
  EXPECT_THROW(ReadSceneContainer(input), ElzhException);
  EXPECT_LE(test::PeakAllocatedBytes() - before, 4096u);
  SetSceneVersionIndex(NewestSceneVersion);
}

} // namespace
} // namespace kinovaly
