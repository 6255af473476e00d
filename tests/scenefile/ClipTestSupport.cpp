/*
 * Builds clip records in the layout TAVIImage::LoadClip reads, lists the private temporary
 * directory in a fixed order, and turns tightly packed BGR pictures into 24-bit bitmaps for
 * comparison.
 */
#include "ClipTestSupport.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TempFiles.h"

#include <algorithm>
#include <cstring>

namespace kinovaly::test {

// The length is written as given, whatever the byte count, so a record can claim zero, a negative
// size or more than follows.
std::vector<std::uint8_t> ClipRecordClaiming(const std::string& name, std::int32_t length,
                                             const std::vector<std::uint8_t>& bytes) {
  MemoryStream record;
  WriteShortString(record, name);
  WriteInt32(record, length);
  record.WriteBuffer(bytes.data(), bytes.size());
  return record.TakeBytes();
}

std::vector<std::uint8_t> ClipRecord(const std::string& name,
                                     const std::vector<std::uint8_t>& clip) {
  return ClipRecordClaiming(name, static_cast<std::int32_t>(clip.size()), clip);
}

std::vector<std::string> TempDirectoryListing() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(TempDirectory())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so sorting lets tests compare listings directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<Bitmap> ToBitmap(const Picture& picture) {
  const int stride = Bitmap::StrideFor(picture.Width, pf24bit);
  PixelBuffer pixels(static_cast<std::size_t>(stride / 4) * picture.Height);
  auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.Data());
  for (int y = 0; y < picture.Height; ++y) {
    // Each picture row is 3 * Width packed bytes, copied to the start of its row in the bitmap,
    // whose stride comes from StrideFor.
    std::memcpy(bytes + static_cast<std::size_t>(y) * stride,
                picture.Bgr.data() + static_cast<std::size_t>(y) * 3 * picture.Width,
                3 * static_cast<std::size_t>(picture.Width));
  }
  auto bitmap = std::make_unique<Bitmap>();
  // The empty braces give the bitmap no palette.
  bitmap->SetImage(picture.Width, picture.Height, pf24bit, std::move(pixels), {});
  return bitmap;
}

} // namespace kinovaly::test
