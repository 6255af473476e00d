#pragma once
// Writes a whole saver file: the player, the scene container, and the trailer with the scene
// offset and the file's checksum. The counterpart of LocateScene and the self-check.

#include "ContainerWriter.h"

#include "platform/core/Stream.h"

#include <cstdint>
#include <span>

namespace kinovaly {

// Writes the saver file at the stream's position. A file whose length is a multiple of the
// checksum's chunk size would sum its own checksum bytes; one zero byte behind the player
// keeps the file off those lengths. Raises what WriteSceneContainer raises, and
// std::invalid_argument when the scene would start beyond what the trailer can hold.
void WriteSaverFile(Stream& output, std::span<const std::uint8_t> player,
                    std::span<const std::uint8_t> body, const ContainerOptions& options = {});

} // namespace kinovaly
