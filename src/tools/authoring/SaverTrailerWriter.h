#pragma once
// Writes the 8-byte trailer that closes a saver file: the counterpart of LocateScene.

#include "platform/core/Stream.h"

#include <cstdint>

namespace kinovaly {

// Writes the scene offset and the checksum at the stream's position, which becomes the end
// of the file. Raises std::invalid_argument for an offset that is not within the bytes
// before the trailer or that an int32 cannot hold.
void WriteSaverTrailer(Stream& output, std::int64_t sceneOffset, std::uint32_t checksum);

} // namespace kinovaly
