/*
 * Puts a saver file together in memory and copies it to the output in one write. The container is
 * built first so that its size is known. Then come the player, perhaps one zero byte, the
 * container, and a trailer with the scene offset and a zero checksum. The checksum is computed
 * over that buffer and written into the last four bytes.
 */
#include "SaverFileWriter.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/MemoryStream.h"
#include "scenefile/SaverChecksum.h"
#include "scenefile/SaverTrailer.h"

#include <climits>
#include <stdexcept>
#include <string>

namespace kinovaly {

void WriteSaverFile(Stream& output, std::span<const std::uint8_t> player,
                    std::span<const std::uint8_t> body, const ContainerOptions& options) {
  MemoryStream container;
  WriteSceneContainer(container, body, options);

  const std::size_t length = player.size() + container.View().size() + SaverTrailerSize;
  const std::size_t padding = length % SaverChecksumChunkSize == 0 ? 1 : 0;
  // The scene starts behind the padding byte, so the offset counts that byte.
  const std::size_t sceneOffset = player.size() + padding;
  if (sceneOffset > INT32_MAX) {
    throw std::invalid_argument("A scene at offset " + std::to_string(sceneOffset) +
                                " cannot be named in the trailer");
  }

  // The checksum covers the whole file except its own 4 bytes, so the file is put together
  // first with a placeholder there.
  MemoryStream file;
  // length + padding is exactly the size the file ends up with.
  file.Reserve(length + padding);
  file.WriteBuffer(player.data(), player.size());
  if (padding != 0) {
    WriteByte(file, 0);
  }
  file.WriteBuffer(container.View().data(), container.View().size());
  WriteInt32(file, static_cast<std::int32_t>(sceneOffset));
  WriteUInt32(file, 0);
  // The zero written just above is in the checksum's place while the sum is taken.
  const std::uint32_t checksum = ComputeSaverChecksum(file).value();
  file.Seek(-4, SeekOrigin::End);
  WriteUInt32(file, checksum);

  // Nothing reaches `output` before this line, so an exception in any step above writes nothing.
  output.WriteBuffer(file.View().data(), file.View().size());
}

} // namespace kinovaly
