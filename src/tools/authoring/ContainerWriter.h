#pragma once
// Writes the container of a scene body at any version of the format: the counterpart of
// ReadSceneContainer.

#include "platform/core/Stream.h"
#include "scenefile/SceneVersion.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kinovaly {

struct ContainerOptions {
  int VersionIndex = NewestSceneVersion; // 1 to 16
  // Store the body in chunks (LZH-coded above version 7, as they are up to it) rather than
  // directly behind the container's fields.
  bool Compressed = true;
  // The bytes of a preview picture to put in a preview block; none without.
  std::optional<std::vector<std::uint8_t>> Preview;
  // The compression parameters written from version 5 on; readers do not use them.
  std::int32_t RingBufferSize = 4096;
  std::int32_t LookaheadSize = 60;
};

// Writes the container with `body` at the stream's position. Every chunk stores and decodes
// to at most MaxChunkSize bytes. Raises std::invalid_argument for a version outside 1 to 16
// or a body or preview an int32 cannot count, EWriteError when the stream fails.
void WriteSceneContainer(Stream& output, std::span<const std::uint8_t> body,
                         const ContainerOptions& options = {});

} // namespace kinovaly
