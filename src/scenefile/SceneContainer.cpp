#include "SceneContainer.h"

#include "SceneVersion.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"

#include <array>
#include <cstring>
#include <string>

namespace kinovaly {

namespace {

// Skips a preview block when the bytes at the position are its tag and returns the size of
// its picture; otherwise leaves the position where it was, and those bytes are the next
// fields.
std::optional<std::int32_t> SkipPreview(Stream& input) {
  const std::int64_t start = input.Position();
  std::array<std::uint8_t, 1 + PreviewTag.size()> tag{};
  if (input.Read(tag.data(), tag.size()) == tag.size() && tag[0] == PreviewTag.size() &&
      std::memcmp(tag.data() + 1, PreviewTag.data(), PreviewTag.size()) == 0) {
    const std::int32_t length = DemandInt32(input);
    if (length < 0 || length > input.Remaining()) {
      throw EReadError("The preview picture claims " + std::to_string(length) + " bytes, " +
                       std::to_string(input.Remaining()) + " are left");
    }
    input.Seek(length, SeekOrigin::Current);
    return length;
  }
  input.SetPosition(start);
  return std::nullopt;
}

} // namespace

SceneContainer ReadSceneContainer(Stream& input) {
  const bool compressed = DemandByte(input) != 0;
  std::string signature;
  ReadShortString(input, signature);
  const std::optional<std::int32_t> previewSize = SkipPreview(input);

  SetSceneVersionIndex(0);
  const int version = FindSceneVersion(signature);
  if (version == 0) {
    throw EReadError("Old version is detected.");
  }
  SetSceneVersionIndex(version);

  if (version > LastVersionWithoutParameters) {
    DemandInt32(input); // ring-buffer size, not used: the decoder's window is fixed
    DemandInt32(input); // lookahead size, likewise
  }
  if (!compressed) {
    return SceneContainer(version, previewSize, input);
  }
  return SceneContainer(version, previewSize, input,
                        ReadSceneChunks(input, version > LastRawChunkVersion));
}

} // namespace kinovaly
