// Reading bitmap file images and packed device-independent bitmaps.
//
// The reader takes the header apart first, then the colour table, then the pixels, and checks
// each size against the bytes that are really there before it reads or allocates anything.
#include "BmpFormat.h"

#include "GraphicsErrors.h"
#include "PixelOps.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

namespace kinovaly {

namespace {

enum : std::uint32_t {
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
  BI_ALPHABITFIELDS = 6
};

constexpr std::int64_t FileHeaderSize = 14;
constexpr std::int64_t CoreHeaderSize = 12;

[[noreturn]] void Invalid(const std::string& why) {
  throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

std::string Str(std::int64_t value) { return std::to_string(value); }

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Reads exactly `count` bytes, or fails naming what they were for.
std::vector<std::uint8_t> Take(Stream& stream, std::int64_t count, const std::string& what) {
  const std::int64_t left = stream.Remaining();
  if (count < 0 || count > left) {
    Invalid(what + " needs " + Str(count) + " bytes, " + Str(left) + " left");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

struct DibHeader {
  std::uint32_t size = 0;
  bool core = false;
  std::int64_t width = 0;
  std::int64_t height = 0; // positive; topDown says the row order
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = BI_RGB;
  std::uint32_t sizeImage = 0;
  std::uint32_t colorsUsed = 0;
  std::array<std::uint32_t, 3> masks{}; // red, green, blue for 16 and 32 bits
};

// One colour field of a 16- or 32-bit pixel.
struct Field {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t maximum = 0;

  explicit Field(std::uint32_t m) : mask(m), shift(std::countr_zero(m)) {
    maximum = m == 0 ? 0 : (std::uint64_t{m} >> shift);
  }
  std::uint32_t Scale(std::uint32_t pixel) const {
    const std::uint64_t value = (pixel & mask) >> shift;
    if (maximum == 255) {
      return static_cast<std::uint32_t>(value);
    }
    return static_cast<std::uint32_t>((value * 255 + maximum / 2) / maximum);
  }
};

void CheckMasks(const DibHeader& header) {
  const char* names[] = {"red", "green", "blue"};
  const std::uint64_t limit = header.bitCount == 16 ? 0xFFFF : 0xFFFFFFFF;
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t mask = header.masks[static_cast<std::size_t>(i)];
    if (mask == 0) {
      Invalid(std::string("the ") + names[i] + " bit field is empty");
    }
    if (mask > limit) {
      Invalid(std::string("the ") + names[i] + " bit field lies beyond the pixel's bits");
    }
    const std::uint64_t shifted = (std::uint64_t{mask} >> std::countr_zero(mask)) + 1;
    if ((shifted & (shifted - 1)) != 0) {
      Invalid(std::string("the ") + names[i] + " bit field is not contiguous");
    }
  }
  if ((header.masks[0] & header.masks[1]) != 0 || (header.masks[0] & header.masks[2]) != 0 ||
      (header.masks[1] & header.masks[2]) != 0) {
    Invalid("bit fields overlap");
  }
}

DibHeader ReadHeader(Stream& stream) {
  const std::vector<std::uint8_t> sizeBytes = Take(stream, 4, "the information header");
  DibHeader header;
  header.size = U32(sizeBytes.data());
  const std::uint32_t size = header.size;
  if (size != CoreHeaderSize && size != 40 && size != 52 && size != 56 && size != 108 &&
      size != 124) {
    Invalid("unknown information header size " + Str(size));
  }
  const std::vector<std::uint8_t> rest = Take(stream, size - 4, "the information header");
  const std::uint8_t* p = rest.data() - 4; // offsets below count from the header's start
  int planes = 0;
  if (size == CoreHeaderSize) {
    header.core = true;
    header.width = U16(p + 4);
    header.height = U16(p + 6);
    planes = U16(p + 8);
    header.bitCount = U16(p + 10);
  } else {
    header.width = static_cast<std::int32_t>(U32(p + 4));
    const auto height = static_cast<std::int32_t>(U32(p + 8));
    header.topDown = height < 0;
    header.height = height < 0 ? -std::int64_t{height} : height;
    planes = U16(p + 12);
    header.bitCount = U16(p + 14);
    header.compression = U32(p + 16);
    header.sizeImage = U32(p + 20);
    header.colorsUsed = U32(p + 32);
  }
  if (header.width <= 0) {
    Invalid("width " + Str(header.width));
  }
  if (header.height == 0) {
    Invalid("height 0");
  }
  if (planes != 1) {
    Invalid(Str(planes) + " colour planes");
  }
  const int bits = header.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    Invalid(Str(bits) + " bits per pixel");
  }
  if (header.core && bits == 16) {
    Invalid("16 bits per pixel with a core header");
  }
  switch (header.compression) {
  case BI_RGB: break;
  case BI_RLE8:
    if (bits != 8) {
      Invalid("RLE8 with " + Str(bits) + " bits per pixel");
    }
    break;
  case BI_RLE4:
    if (bits != 4) {
      Invalid("RLE4 with " + Str(bits) + " bits per pixel");
    }
    break;
  case BI_BITFIELDS:
  case BI_ALPHABITFIELDS:
    if (bits != 16 && bits != 32) {
      Invalid("bit fields with " + Str(bits) + " bits per pixel");
    }
    break;
  default: Invalid("compression " + Str(header.compression) + " is not supported");
  }
  if (header.topDown && (header.compression == BI_RLE8 || header.compression == BI_RLE4)) {
    Invalid("RLE compression with top-down rows");
  }
  if (header.compression == BI_BITFIELDS || header.compression == BI_ALPHABITFIELDS) {
    if (size >= 52) {
      header.masks = {U32(p + 40), U32(p + 44), U32(p + 48)};
    } else {
      // The information header is followed by the masks (and an alpha mask, unused here).
      const std::int64_t count = header.compression == BI_ALPHABITFIELDS ? 16 : 12;
      const std::vector<std::uint8_t> masks = Take(stream, count, "the bit fields");
      header.masks = {U32(masks.data()), U32(masks.data() + 4), U32(masks.data() + 8)};
    }
    CheckMasks(header);
  } else if (bits == 16) {
    header.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (bits == 32) {
    header.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }
  return header;
}

// The colour table: `room` is the space before the pixel data when the file says where that
// starts. Only the first 256 entries are kept.
Palette ReadColorTable(Stream& stream, const DibHeader& header, std::optional<std::int64_t> room) {
  const std::int64_t entrySize = header.core ? 3 : 4;
  const std::int64_t full = header.bitCount <= 8 ? (std::int64_t{1} << header.bitCount) : 0;
  std::int64_t count = header.colorsUsed != 0 ? header.colorsUsed : full;
  if (room) {
    const std::int64_t fits = *room / entrySize;
    if (header.colorsUsed != 0 && count > fits) {
      Invalid("a colour table of " + Str(count) + " entries, room for " + Str(fits));
    }
    count = std::min(count, fits);
  }
  const std::vector<std::uint8_t> table = Take(stream, count * entrySize, "the colour table");
  Palette palette;
  const std::int64_t kept = std::min<std::int64_t>(count, MaxPaletteEntries);
  palette.reserve(static_cast<std::size_t>(kept));
  for (std::int64_t i = 0; i < kept; ++i) {
    const std::uint8_t* e = table.data() + i * entrySize;
    palette.push_back(RGB(e[2], e[1], e[0]));
  }
  return palette;
}

TPixelFormat OutputFormat(int bitCount) {
  switch (bitCount) {
  case 1: return pf1bit;
  case 4: return pf4bit;
  case 8: return pf8bit;
  case 32: return pf32bit;
  default: return pf24bit;
  }
}

DibImage BlankImage(const DibHeader& header, Palette palette) {
  DibImage image;
  image.format = OutputFormat(header.bitCount);
  const std::int64_t stride = Bitmap::StrideFor(
      static_cast<int>(std::min<std::int64_t>(header.width, MaxBitmapSide + 1)), image.format);
  if (header.width > MaxBitmapSide || header.height > MaxBitmapSide ||
      stride * header.height > MaxBitmapBytes) {
    Invalid("a picture of " + Str(header.width) + " x " + Str(header.height) +
            " pixels is larger than the layer allows");
  }
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  image.pixels = PixelBuffer(static_cast<std::size_t>(stride * header.height / 4));
  image.palette = std::move(palette);
  return image;
}

std::uint8_t* ImageRow(DibImage& image, std::int64_t y) {
  return reinterpret_cast<std::uint8_t*>(image.pixels.Data()) +
         y * Bitmap::StrideFor(image.width, image.format);
}

// Rows as stored: bottom-up unless the header says top-down.
std::int64_t StoredRowToY(const DibHeader& header, std::int64_t row) {
  return header.topDown ? row : header.height - 1 - row;
}

// Indexed pixels must name an entry of the colour table. The number of entries they may use,
// or nothing when the table has an entry for every value of the depth.
std::optional<std::uint32_t> UsableEntries(const DibImage& image) {
  const std::size_t entries = image.palette.size();
  if (!IsIndexed(image.format) || entries >= (std::size_t{1} << BitsPerPixel(image.format))) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(entries);
}

[[noreturn]] void BeyondColorTable(std::uint32_t index, std::uint32_t entries) {
  Invalid("a pixel uses colour " + Str(index) + " of a colour table with " + Str(entries) +
          " entries");
}

// The largest colour index among the first `width` pixels of an indexed row, in one pass over
// its bytes.
std::uint32_t LargestIndex(const std::uint8_t* row, int width, int bits) {
  std::uint8_t largest = 0;
  if (bits == 8) {
    for (int x = 0; x < width; ++x) {
      largest = std::max(largest, row[x]);
    }
  } else if (bits == 4) {
    for (int i = 0; i < width / 2; ++i) {
      largest = std::max({largest, static_cast<std::uint8_t>(row[i] >> 4),
                          static_cast<std::uint8_t>(row[i] & 0x0F)});
    }
    if (width % 2 != 0) {
      largest = std::max(largest, static_cast<std::uint8_t>(row[width / 2] >> 4));
    }
  } else {
    std::uint8_t bitsSet = 0;
    for (int i = 0; i < width / 8; ++i) {
      bitsSet |= row[i];
    }
    if (width % 8 != 0) {
      bitsSet |= row[width / 8] & static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    }
    largest = bitsSet != 0 ? 1 : 0;
  }
  return largest;
}

// Reads the rows straight into the picture; 16- and 32-bit rows go through one row buffer to
// have their fields taken apart. The caller has checked that the bytes are there.
void DecodeUncompressed(Stream& stream, const DibHeader& header, DibImage& image) {
  const std::optional<std::uint32_t> entries = UsableEntries(image);
  const auto rowBytes = static_cast<std::size_t>((header.width * header.bitCount + 31) / 32 * 4);
  const bool fields = header.bitCount == 16 || header.bitCount == 32;
  const Field red(header.masks[0]), green(header.masks[1]), blue(header.masks[2]);
  const detail::PixelOps& ops = detail::OpsFor(image.format);
  std::vector<std::uint8_t> buffer(fields ? rowBytes : 0);
  for (std::int64_t row = 0; row < header.height; ++row) {
    std::uint8_t* to = ImageRow(image, StoredRowToY(header, row));
    if (!fields) {
      stream.ReadBuffer(to, rowBytes);
      if (entries) {
        const std::uint32_t largest = LargestIndex(to, image.width, header.bitCount);
        if (largest >= *entries) {
          BeyondColorTable(largest, *entries);
        }
      }
      continue;
    }
    stream.ReadBuffer(buffer.data(), rowBytes);
    const std::uint8_t* from = buffer.data();
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = header.bitCount == 16 ? U16(from + 2 * x) : U32(from + 4 * x);
      ops.Set(to, x, (red.Scale(pixel) << 16) | (green.Scale(pixel) << 8) | blue.Scale(pixel));
    }
  }
}

// RLE8 and RLE4: runs and literal groups of pixels, with escapes for the end of a row, the
// end of the picture and a jump. Pixels the data never reaches keep index 0. Only the pixels
// written are touched, so that a large picture of few runs costs little.
void DecodeRle(const std::vector<std::uint8_t>& data, const DibHeader& header, DibImage& image) {
  const bool four = header.compression == BI_RLE4;
  const detail::PixelOps& ops = detail::OpsFor(image.format);
  const std::uint32_t entries = UsableEntries(image).value_or(256);
  auto set = [&](std::uint8_t* row, std::int64_t x, std::uint32_t value) {
    if (value >= entries) {
      BeyondColorTable(value, entries);
    }
    ops.Set(row, static_cast<int>(x), value);
  };
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  const std::size_t size = data.size();
  std::int64_t x = 0;
  std::int64_t y = 0; // counted from the bottom row
  std::size_t i = 0;
  // Encoders may run a row on into its padding; pixels past the width are dropped. A pixel
  // above the top row is an error.
  auto checkRoom = [&]() {
    if (y >= height) {
      Invalid("RLE data runs past the end of the picture");
    }
  };
  for (;;) {
    if (i + 2 > size) {
      Invalid("RLE data ends without its end mark");
    }
    const std::uint8_t first = data[i];
    const std::uint8_t second = data[i + 1];
    i += 2;
    if (first > 0) {
      checkRoom();
      std::uint8_t* row = ImageRow(image, height - 1 - y);
      for (int k = 0; k < first && x + k < width; ++k) {
        set(row, x + k, !four ? second : (k % 2 == 0 ? second >> 4 : second & 0x0F));
      }
      x += first;
    } else if (second == 0) {
      x = 0;
      ++y;
    } else if (second == 1) {
      return;
    } else if (second == 2) {
      if (i + 2 > size) {
        Invalid("RLE data ends inside a jump");
      }
      x += data[i];
      y += data[i + 1];
      i += 2;
      if (x > width || y > height) {
        Invalid("an RLE jump leaves the picture");
      }
    } else {
      const std::size_t count = second;
      const std::size_t bytes = four ? (count + 1) / 2 : count;
      const std::size_t padded = (bytes + 1) / 2 * 2;
      if (i + padded > size) {
        Invalid("RLE data ends inside a group of pixels");
      }
      checkRoom();
      std::uint8_t* row = ImageRow(image, height - 1 - y);
      for (std::size_t k = 0; k < count && x + static_cast<std::int64_t>(k) < width; ++k) {
        const std::uint8_t byte = data[i + (four ? k / 2 : k)];
        set(row, x + static_cast<std::int64_t>(k),
            !four ? byte : (k % 2 == 0 ? byte >> 4 : byte & 0x0F));
      }
      x += static_cast<std::int64_t>(count);
      i += padded;
    }
  }
}

// The information header and what follows it, from the stream's position. pixelStart is the
// stream position of the pixel data when the file gives it.
DibImage ReadDib(Stream& stream, std::optional<std::int64_t> pixelStart) {
  const DibHeader header = ReadHeader(stream);
  std::optional<std::int64_t> room;
  if (pixelStart) {
    if (*pixelStart < stream.Position()) {
      Invalid("the pixel data offset lies inside the header");
    }
    room = *pixelStart - stream.Position();
  }
  Palette palette = ReadColorTable(stream, header, room);
  if (pixelStart) {
    if (*pixelStart > stream.Size()) {
      Invalid("the pixel data offset lies beyond the end of the data");
    }
    stream.SetPosition(*pixelStart);
  }
  const std::int64_t left = stream.Remaining();
  if (header.sizeImage > left) {
    Invalid("the header claims " + Str(header.sizeImage) + " bytes of pixel data, " + Str(left) +
            " left");
  }
  std::vector<std::uint8_t> data;
  const bool rle = header.compression == BI_RLE8 || header.compression == BI_RLE4;
  if (rle) {
    data = Take(stream, header.sizeImage != 0 ? header.sizeImage : left, "the RLE data");
  } else {
    const std::int64_t rowBytes = (header.width * header.bitCount + 31) / 32 * 4;
    if (header.height > left / rowBytes) {
      Invalid("pixel data of " + Str(header.width) + " x " + Str(header.height) + " pixels needs " +
              Str(rowBytes * header.height) + " bytes, " + Str(left) + " left");
    }
  }
  DibImage image = BlankImage(header, std::move(palette));
  if (UsableEntries(image) == 0u) {
    BeyondColorTable(0, 0); // not even the pixels the data leaves out have a colour
  }
  if (rle) {
    DecodeRle(data, header, image);
  } else {
    DecodeUncompressed(stream, header, image);
  }
  return image;
}

} // namespace

DibImage ReadBmpFile(Stream& stream) {
  const std::int64_t start = stream.Position();
  const std::int64_t present = stream.Remaining();
  const std::vector<std::uint8_t> fileHeader = Take(stream, FileHeaderSize, "the file header");
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') {
    Invalid("the file does not start with \"BM\"");
  }
  const std::uint32_t fileSize = U32(fileHeader.data() + 2);
  if (fileSize > present) {
    Invalid("the file header claims " + Str(fileSize) + " bytes, " + Str(present) + " present");
  }
  const std::uint32_t offset = U32(fileHeader.data() + 10);
  std::optional<std::int64_t> pixelStart;
  if (offset != 0) {
    pixelStart = start + offset;
  }
  return ReadDib(stream, pixelStart);
}

DibImage ReadPackedDib(std::span<const std::uint8_t> bytes) {
  MemoryViewStream stream(bytes);
  return ReadDib(stream, std::nullopt);
}

} // namespace kinovaly
