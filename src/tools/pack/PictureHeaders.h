#pragma once
// What pack needs to know of the picture files it stores: whether a file begins like one of
// its format, and the picture size its header declares (the size the player takes for the
// frame when the file does not give one).

#include <cstdint>
#include <optional>
#include <span>

namespace kinovaly {

enum class PictureFormat { Bmp, Jpeg, Gif, Avi };

struct PictureSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const PictureSize&) const = default;
};

const char* PictureFormatName(PictureFormat format);

// The format's signature at the start: "BM", FF D8 FF, "GIF8", "RIFF" with "AVI ".
bool HasPictureSignature(PictureFormat format, std::span<const std::uint8_t> bytes);

// Width and height from the header (a BMP's info header, a JPEG's frame header, a GIF's
// logical screen, an AVI's main header); nothing when the header is cut short or names no
// positive size.
std::optional<PictureSize> ReadPictureSize(PictureFormat format,
                                           std::span<const std::uint8_t> bytes);

} // namespace kinovaly
