/*
 * Checks a scene offset against the stream's position and the int32 range, then writes it and the
 * checksum as the trailer.
 */
#include "SaverTrailerWriter.h"

#include "platform/core/BinaryIO.h"

#include <climits>
#include <stdexcept>
#include <string>

namespace kinovaly {

void WriteSaverTrailer(Stream& output, std::int64_t sceneOffset, std::uint32_t checksum) {
  // At position 5000 an offset of 5000 passes and 5001 raises.
  if (sceneOffset < 0 || sceneOffset > output.Position() || sceneOffset > INT32_MAX) {
    throw std::invalid_argument("A scene offset of " + std::to_string(sceneOffset) +
                                " cannot be written at position " +
                                std::to_string(output.Position()));
  }
  WriteInt32(output, static_cast<std::int32_t>(sceneOffset));
  WriteUInt32(output, checksum);
}

} // namespace kinovaly
