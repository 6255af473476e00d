#pragma once
// The trailer that closes a saver file: the int32 offset of the scene data, counted from the
// start of the file, and the int32 checksum of the file.

#include "platform/core/Stream.h"

#include <cstdint>

namespace kinovaly {

inline constexpr std::int64_t SaverTrailerSize = 8;

struct SaverTrailer {
  // Where the trailer starts: the file's size less 8. A preview of a file whose trailer
  // starts beyond 10,000,000 shows the scene without its sprites.
  std::int64_t Position = 0;
  // Where the scene data starts.
  std::int32_t SceneOffset = 0;
};

// Reads the trailer of a saver file and leaves the stream at the scene data. Raises
// EReadError when the file is too short for a trailer or the offset does not point into the
// part of the file before the trailer.
SaverTrailer LocateScene(Stream& file);

} // namespace kinovaly
