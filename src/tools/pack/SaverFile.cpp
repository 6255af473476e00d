/*
 * Builds a saver file in memory: the scene body is written first at the description's version,
 * then handed with the player bytes and the container options to WriteSaverFile, whose bytes are
 * returned.
 */
#include "SaverFile.h"

#include "platform/core/MemoryStream.h"
#include "tools/authoring/SaverFileWriter.h"
#include "tools/scenewriter/RecordWriters.h"

#include <stdexcept>

namespace kinovaly {

std::vector<std::uint8_t> BuildSaverFile(const SaverDescription& saver,
                                         std::span<const std::uint8_t> player) {
  MemoryStream body;
  WriteSceneBody(body, saver.Scene, saver.VersionIndex);

  ContainerOptions options;
  options.VersionIndex = saver.VersionIndex;
  options.Compressed = saver.Compressed;
  options.Preview = saver.Preview;
  options.RingBufferSize = saver.RingBufferSize;
  options.LookaheadSize = saver.LookaheadSize;
  MemoryStream file;
  try {
    WriteSaverFile(file, player, body.View(), options);
  } catch (const std::invalid_argument& e) {
    throw EWriteError(e.what());
  }
  return file.TakeBytes();
}

} // namespace kinovaly
