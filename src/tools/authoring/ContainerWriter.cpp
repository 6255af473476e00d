#include "ContainerWriter.h"

#include "LzhEncoder.h"

#include "platform/core/BinaryIO.h"
#include "scenefile/SceneContainer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kinovaly {

namespace {

// Raises std::invalid_argument for a size that readers would refuse.
void CheckSize(std::size_t size, const char* what) {
  if (size > static_cast<std::size_t>(MaxSceneBodySize)) {
    throw std::invalid_argument(std::string(what) + " of " + std::to_string(size) +
                                " bytes is more than an int32 can count");
  }
}

void WriteChunk(Stream& output, std::span<const std::uint8_t> stored) {
  WriteInt32(output, static_cast<std::int32_t>(stored.size()));
  output.WriteBuffer(stored.data(), stored.size());
}

// Codes the next piece of the body that fits a chunk, and returns how much of the body it
// took. Most data shrinks; a piece that grows beyond the chunk limit (random bytes do, a
// little) is cut down in proportion and coded again.
std::size_t WriteLzhChunk(Stream& output, std::span<const std::uint8_t> rest) {
  std::size_t piece = std::min<std::size_t>(rest.size(), MaxChunkSize);
  std::vector<std::uint8_t> coded = LzhEncode(rest.first(piece));
  while (coded.size() > static_cast<std::size_t>(MaxChunkSize)) {
    piece = std::max<std::size_t>(1, piece * (MaxChunkSize - 64) / coded.size());
    coded = LzhEncode(rest.first(piece));
  }
  WriteChunk(output, coded);
  return piece;
}

void WriteChunks(Stream& output, std::span<const std::uint8_t> body, bool lzh) {
  // The count goes in front of the chunks but is known only after them.
  const std::int64_t countPosition = output.Position();
  WriteInt32(output, 0);
  std::int32_t count = 0;
  while (!body.empty()) {
    std::size_t taken = std::min<std::size_t>(body.size(), MaxChunkSize);
    if (lzh) {
      taken = WriteLzhChunk(output, body);
    } else {
      WriteChunk(output, body.first(taken));
    }
    body = body.subspan(taken);
    ++count;
  }
  const std::int64_t end = output.Position();
  output.SetPosition(countPosition);
  WriteInt32(output, count);
  output.SetPosition(end);
}

} // namespace

void WriteSceneContainer(Stream& output, std::span<const std::uint8_t> body,
                         const ContainerOptions& options) {
  const int version = options.VersionIndex;
  if (version < 1 || version > NewestSceneVersion) {
    throw std::invalid_argument("The version index of a scene is 1 to " +
                                std::to_string(NewestSceneVersion) + ", not " +
                                std::to_string(version));
  }
  CheckSize(body.size(), "A scene body");
  if (options.Preview) {
    CheckSize(options.Preview->size(), "A preview picture");
  }

  WriteBool(output, options.Compressed);
  WriteShortString(output, SceneVersionSignatures[version - 1]);
  if (options.Preview) {
    WriteShortString(output, PreviewTag);
    WriteInt32(output, static_cast<std::int32_t>(options.Preview->size()));
    output.WriteBuffer(options.Preview->data(), options.Preview->size());
  }
  if (version > LastVersionWithoutParameters) {
    WriteInt32(output, options.RingBufferSize);
    WriteInt32(output, options.LookaheadSize);
  }
  if (options.Compressed) {
    WriteChunks(output, body, version > LastRawChunkVersion);
  } else {
    output.WriteBuffer(body.data(), body.size());
  }
}

} // namespace kinovaly
