/*
 * Reads the scene offset from the trailer's first 4 bytes and moves the stream there, rejecting an
 * offset outside the bytes before the trailer.
 */
#include "SaverTrailer.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"

#include <string>

namespace kinovaly {

SaverTrailer LocateScene(Stream& file) {
  const std::int64_t size = file.Size();
  if (size < SaverTrailerSize) {
    throw EReadError("A saver file ends with an 8-byte trailer; this one has " +
                     std::to_string(size) + " bytes");
  }
  SaverTrailer trailer;
  // Seek returns the new position, size minus 8, which becomes Position.
  trailer.Position = file.Seek(-SaverTrailerSize, SeekOrigin::End);
  trailer.SceneOffset = DemandInt32(file);
  // An offset equal to Position is accepted: the scene data then starts right at the trailer.
  if (trailer.SceneOffset < 0 || trailer.SceneOffset > trailer.Position) {
    throw EReadError("The trailer puts the scene at " + std::to_string(trailer.SceneOffset) +
                     ", outside the " + std::to_string(trailer.Position) +
                     " bytes before the trailer");
  }
  file.SetPosition(trailer.SceneOffset);
  return trailer;
}

} // namespace kinovaly
