// The picture headers pack reads for frame sizes: any bytes, given each format's signature so
// that every header parser sees them, give a size or nothing.

#include "tools/pack/PictureHeaders.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Puts `tag` at `at` when the bytes are long enough for it.
void Stamp(std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view tag) {
  if (bytes.size() >= at + tag.size()) {
    std::copy(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kinovaly::PictureFormat;
  const struct {
    PictureFormat Format;
    std::string_view Tag;
    std::string_view SecondTag; // at offset 8
  } formats[] = {{PictureFormat::Bmp, "BM", ""},
                 {PictureFormat::Jpeg, "\xFF\xD8\xFF", ""},
                 {PictureFormat::Gif, "GIF8", ""},
                 {PictureFormat::Avi, "RIFF", "AVI "}};
  for (const auto& format : formats) {
    std::vector<std::uint8_t> bytes(data, data + size);
    Stamp(bytes, 0, format.Tag);
    Stamp(bytes, 8, format.SecondTag);
    const auto picture = kinovaly::ReadPictureSize(format.Format, bytes);
    if (picture && (picture->Width <= 0 || picture->Height <= 0)) {
      __builtin_trap(); // sizes are positive or absent
    }
  }
  return 0;
}
