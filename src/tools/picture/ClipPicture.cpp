/*
 * Recognises AVI files by their header and decodes one numbered frame into a bitmap through the
 * player's TAVIImage clip object.
 */
#include "ClipPicture.h"

#include "platform/core/Errors.h"
#include "platform/core/FileStream.h"
#include "scenefile/AVIFileU.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kinovaly {

// Reads the first 12 bytes, and a file that is shorter or cannot be opened is not a clip. Bytes 4
// to 7, the size, are not checked.
bool IsAviClipFile(const std::filesystem::path& path) {
  std::array<std::uint8_t, 12> head{};
  try {
    FileStream file = FileStream::OpenRead(path);
    if (file.Read(head.data(), head.size()) != head.size()) {
      return false;
    }
  } catch (const Exception&) {
    return false;
  }
  constexpr std::string_view riff = "RIFF";
  constexpr std::string_view avi = "AVI ";
  return std::equal(riff.begin(), riff.end(), head.begin()) &&
         std::equal(avi.begin(), avi.end(), head.begin() + 8);
}

std::unique_ptr<TMinGDIBitmap> DecodeClipFrame(const std::filesystem::path& path, int frame) {
  TAVIImage clip;
  clip.OpenFile(path.string());
  if (!clip.HasVideoStream()) {
    throw Exception("the AVI library cannot open the clip, or it has no video stream");
  }
  auto picture = std::make_unique<TMinGDIBitmap>();
  const bool shown = clip.GetFrame(frame, *picture);
  // A wrapped fetch is taken as the frame lying past the clip's end. It is checked before the
  // decode result so that case gets its own message. The last frame is summed in 64 bits: e.g. a
  // first frame of 1 and 10 frames give 10.
  if (clip.TakeWrapped()) {
    const std::int64_t last = std::int64_t{clip.FirstFrame} + clip.FrameCount - 1;
    throw Exception(
        "AVI clip has no frame " + std::to_string(frame) +
        (clip.FrameCount > 0 ? " (its last is " + std::to_string(last) + ")" : " (it has none)"));
  }
  if (!shown) {
    throw Exception("frame " + std::to_string(frame) + " of the AVI clip cannot be decoded");
  }
  return picture;
}

} // namespace kinovaly
