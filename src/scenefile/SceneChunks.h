#pragma once
// The chunks of a compressed container, read into one scene body. A first pass over their
// headers checks every stored length and declared size and gives each chunk its place in
// the body, which is then allocated once. The chunks are independent streams, so they are
// then decoded on a few threads at once, each straight into its place.

#include "platform/core/Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kinovaly {

// The threads that decode the chunks of a container, the calling one included: as many as
// the machine has cores, unless a ScopedChunkThreads says otherwise. A container never uses
// more than one per chunk.
unsigned ChunkThreads();

// Sets the number of chunk threads while it lives (at least 1), for tests and benchmarks.
class ScopedChunkThreads {
public:
  explicit ScopedChunkThreads(unsigned count);
  ~ScopedChunkThreads();
  ScopedChunkThreads(const ScopedChunkThreads&) = delete;
  ScopedChunkThreads& operator=(const ScopedChunkThreads&) = delete;

private:
  unsigned previous_;
};

// A scene body joined from chunks.
struct ChunkedBody {
  std::unique_ptr<std::uint8_t[]> Bytes;
  std::size_t Size = 0;
};

// Reads the int32 chunk count and the chunks at the stream's position and joins them into
// one body: LZH-decoded when `lzh` is set, else as they are stored. Leaves the stream behind
// the last chunk. No thread outlives the call.
//
// Raises EReadError for a count or stored length that does not fit the stream, or chunks
// that add up to more than MaxSceneBodySize, and ElzhException, with the chunk's number in
// front of its text, for a chunk that does not decode within MaxChunkSize bytes or from its
// own bytes. Chunks whose headers show a fault fail before anything is allocated for the
// body. Whatever the number of threads, the error is that of the first faulty chunk.
ChunkedBody ReadSceneChunks(Stream& input, bool lzh);

} // namespace kinovaly
