/*
 * Reads the width and height declared in the header of a BMP, JPEG, GIF or AVI file held in
 * memory. ReadPictureSize first checks the format's signature and then hands the bytes to that
 * format's parser, so each parser can rely on the signature bytes being there. Each parser checks
 * offsets against the buffer size before reading. It returns nothing for a cut-short header or for
 * a size that Positive rejects.
 */
#include "PictureHeaders.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace kinovaly {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t Le16(Bytes b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t Be16(Bytes b, std::size_t at) { return b[at] << 8 | b[at + 1]; }
// The top byte is widened to uint32 before shifting, since shifting a promoted int left by 24
// overflows for bytes of 0x80 and up.
std::uint32_t Le32(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
         static_cast<std::uint32_t>(b[at + 3]) << 24;
}
bool TagAt(Bytes b, std::size_t at, std::string_view tag) {
  return at + tag.size() <= b.size() &&
         std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char t, std::uint8_t byte) { return static_cast<std::uint8_t>(t) == byte; });
}

std::optional<PictureSize> Positive(std::int64_t width, std::int64_t height) {
  // Also rejects 32-bit values past INT32_MAX, which an AVI's unsigned fields can hold.
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
    return std::nullopt;
  }
  return PictureSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

std::optional<PictureSize> BmpSize(Bytes b) {
  if (b.size() < 18) {
    return std::nullopt;
  }
  // The info header follows the 14-byte file header. A size of 12 marks the older header with
  // 16-bit width and height; 16 or more marks the one with signed 32-bit fields.
  const std::uint32_t headerSize = Le32(b, 14);
  if (headerSize == 12 && b.size() >= 22) {
    return Positive(Le16(b, 18), Le16(b, 20));
  }
  if (headerSize >= 16 && b.size() >= 26) {
    // A negative height marks rows stored top-down.
    const auto height = static_cast<std::int32_t>(Le32(b, 22));
    // A height of INT32_MIN has magnitude 2147483648, which Positive rejects; a width with the top
    // bit set reads as negative and is rejected too.
    return Positive(static_cast<std::int32_t>(Le32(b, 18)), std::llabs(height));
  }
  return std::nullopt;
}

std::optional<PictureSize> JpegSize(Bytes b) {
  // Offset 2 is just past the start-of-image marker that the signature check saw.
  std::size_t at = 2;
  while (at < b.size()) {
    if (b[at] != 0xFF) {
      return std::nullopt;
    }
    while (at < b.size() && b[at] == 0xFF) {
      ++at;
    }
    if (at >= b.size()) {
      return std::nullopt;
    }
    const std::uint8_t marker = b[at++];
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      continue; // markers without a segment
    }
    if (marker == 0xD9 || marker == 0xDA || at + 2 > b.size()) {
      return std::nullopt; // the image ends or its data begins before a frame header
    }
    // The length counts its own two bytes, so adding it to at lands on the next marker; a length
    // below 2 would not move forward.
    const std::uint32_t length = Be16(b, at);
    // C4, C8 and CC lie in the C0 to CF range but are not frame headers.
    const bool frameHeader =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frameHeader) {
      if (length < 7 || at + 7 > b.size()) {
        return std::nullopt;
      }
      // After the length and one precision byte come the height at +3 and the width at +5.
      return Positive(Be16(b, at + 5), Be16(b, at + 3));
    }
    if (length < 2) {
      return std::nullopt;
    }
    at += length;
  }
  return std::nullopt;
}

std::optional<PictureSize> GifSize(Bytes b) {
  if (b.size() < 10) {
    return std::nullopt;
  }
  // After the six bytes of signature and version, the logical screen's width is at 6 and its
  // height at 8.
  return Positive(Le16(b, 6), Le16(b, 8));
}

// The main header of an AVI file is the "avih" chunk inside the "hdrl" list.
std::optional<PictureSize> AviSize(Bytes b) {
  // Walks the chunks between from and end, each an id, a 32-bit size and data padded to an even
  // length, so a size of 5 advances 14 bytes. It returns the first size that visit finds. 64-bit
  // offsets keep at + 8 + size from wrapping, and a chunk running past end stops the walk with
  // nothing.
  auto chunks = [&](std::uint64_t from, std::uint64_t end, auto&& visit) {
    std::uint64_t at = from;
    while (at + 8 <= end && end <= b.size()) {
      const std::uint64_t size = Le32(b, at + 4);
      if (at + 8 + size > end) {
        return std::optional<PictureSize>{};
      }
      if (auto found = visit(at, size)) {
        return found;
      }
      at += 8 + size + (size & 1);
    }
    return std::optional<PictureSize>{};
  };
  // Top-level chunks start after the 12-byte RIFF header; inside the hdrl list they start after
  // its four-byte list type.
  return chunks(12, b.size(), [&](std::uint64_t list, std::uint64_t listSize) {
    if (!TagAt(b, list, "LIST") || listSize < 4 || !TagAt(b, list + 8, "hdrl")) {
      return std::optional<PictureSize>{};
    }
    return chunks(list + 12, list + 8 + listSize, [&](std::uint64_t chunk, std::uint64_t size) {
      if (!TagAt(b, chunk, "avih") || size < 40) {
        return std::optional<PictureSize>{};
      }
      // Width and height sit at offsets 32 and 36 of the avih data, past its 8-byte chunk header.
      return Positive(Le32(b, chunk + 8 + 32), Le32(b, chunk + 8 + 36));
    });
  });
}

} // namespace

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
  case PictureFormat::Bmp: return "BMP";
  case PictureFormat::Jpeg: return "JPEG";
  case PictureFormat::Gif: return "GIF";
  case PictureFormat::Avi: return "AVI";
  }
  return "?";
}

bool HasPictureSignature(PictureFormat format, Bytes bytes) {
  switch (format) {
  case PictureFormat::Bmp: return TagAt(bytes, 0, "BM");
  case PictureFormat::Jpeg: return TagAt(bytes, 0, "\xFF\xD8\xFF");
  case PictureFormat::Gif: return TagAt(bytes, 0, "GIF8");
  case PictureFormat::Avi: return TagAt(bytes, 0, "RIFF") && TagAt(bytes, 8, "AVI ");
  }
  return false;
}

std::optional<PictureSize> ReadPictureSize(PictureFormat format, Bytes bytes) {
  if (!HasPictureSignature(format, bytes)) {
    return std::nullopt;
  }
  switch (format) {
  case PictureFormat::Bmp: return BmpSize(bytes);
  case PictureFormat::Jpeg: return JpegSize(bytes);
  case PictureFormat::Gif: return GifSize(bytes);
  case PictureFormat::Avi: return AviSize(bytes);
  }
  return std::nullopt;
}

} // namespace kinovaly
