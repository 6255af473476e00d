#include "SceneContainer.h"

#include "SceneVersion.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"

#include <array>
#include <cstring>
#include <string>

namespace kinovaly {

namespace {

// Skips a preview block when the bytes at the position are its tag and returns where its
// picture lies; otherwise leaves the position where it was, and those bytes are the next
// fields.
std::optional<PreviewBlock> SkipPreview(Stream& input) {
  const std::int64_t start = input.Position();
  std::array<std::uint8_t, 1 + PreviewTag.size()> tag{};
  if (input.Read(tag.data(), tag.size()) == tag.size() && tag[0] == PreviewTag.size() &&
      std::memcmp(tag.data() + 1, PreviewTag.data(), PreviewTag.size()) == 0) {
    const std::int32_t length = DemandInt32(input);
    if (length < 0 || length > input.Remaining()) {
      throw EReadError("The preview picture claims " + std::to_string(length) + " bytes, " +
                       std::to_string(input.Remaining()) + " are left");
    }
    const PreviewBlock block{input.Position(), length};
    input.Seek(length, SeekOrigin::Current);
    return block;
  }
  input.SetPosition(start);
  return std::nullopt;
}

} // namespace

SceneContainer ReadSceneContainer(Stream& input) {
  const bool compressed = DemandByte(input) != 0;
  std::string signature;
  ReadShortString(input, signature);
  ContainerHeader header;
  header.Preview = SkipPreview(input);

  SetSceneVersionIndex(0);
  header.VersionIndex = FindSceneVersion(signature);
  if (header.VersionIndex == 0) {
    throw EReadError("Old version is detected.");
  }
  SetSceneVersionIndex(header.VersionIndex);

  if (header.VersionIndex > LastVersionWithoutParameters) {
    // Kept for the tools; the decoder's window is fixed whatever they say.
    CompressionParameters& parameters = header.Parameters.emplace();
    parameters.RingBufferSize = DemandInt32(input);
    parameters.LookaheadSize = DemandInt32(input);
  }
  if (!compressed) {
    return SceneContainer(header, input);
  }
  return SceneContainer(header, input,
                        ReadSceneChunks(input, header.VersionIndex > LastRawChunkVersion));
}

} // namespace kinovaly
