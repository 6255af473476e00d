// Writing bitmap file images and packed device-independent bitmaps.
#include "BmpFormat.h"

#include "platform/core/Stream.h"

#include <cstring>

namespace kinovaly {

namespace {

// Writes little-endian, low byte first; each cast keeps only the low 8 bits, so anything above bit
// 15 is dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
// Four little-endian bytes, low half first: 40 becomes 28 00 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Indexed bitmaps write their colour table; others their logical palette, if any.
const Palette& WrittenTable(const Bitmap& bitmap) {
  return IsIndexed(bitmap.Format()) ? bitmap.ColorTable() : bitmap.GetPalette();
}

// The information header, colour table and bottom-up rows.
std::vector<std::uint8_t> PackedDib(const Bitmap& bitmap, std::size_t reserveBefore) {
  const int bits = BitsPerPixel(bitmap.Format());
  const Palette& palette = WrittenTable(bitmap);
  const std::size_t imageBytes =
      static_cast<std::size_t>(bitmap.Stride()) * static_cast<std::size_t>(bitmap.Height());
  // A table with exactly 2^bits entries is written with a colour count of 0, which readers take as
  // a full table. At 8 bits, 256 entries write 0 and 16 entries write 16. Above 8 bits the
  // palette's size is always written.
  const bool fullTable = bits <= 8 && palette.size() == (std::size_t{1} << bits);
  std::vector<std::uint8_t> out;
  out.reserve(reserveBefore + 40 + palette.size() * 4 + imageBytes);
  // These zero bytes are the room WriteBmpFile later fills with the 14-byte file header.
  out.resize(reserveBefore);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(bitmap.Width()));
  // A positive height marks the rows as bottom-up, as the copy loop below stores them.
  Put32(out, static_cast<std::uint32_t>(bitmap.Height()));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, 0); // uncompressed
  Put32(out, static_cast<std::uint32_t>(imageBytes));
  Put32(out, 0); // no resolution
  Put32(out, 0);
  Put32(out, fullTable ? 0 : static_cast<std::uint32_t>(palette.size()));
  Put32(out, 0);
  for (const TColor color : palette) {
    out.push_back(GetBValue(color));
    out.push_back(GetGValue(color));
    out.push_back(GetRValue(color));
    // Each entry is 4 bytes (blue, green, red, 0), the entry size a 40-byte header implies.
    out.push_back(0);
  }
  const std::size_t start = out.size();
  out.resize(start + imageBytes);
  for (int y = 0; y < bitmap.Height(); ++y) {
    // Top row y goes to stored row Height-1-y: with height 3, row 0 lands last. Whole strides are
    // copied, padding included.
    std::memcpy(out.data() + start +
                    static_cast<std::size_t>(bitmap.Height() - 1 - y) *
                        static_cast<std::size_t>(bitmap.Stride()),
                bitmap.ScanLine(y), static_cast<std::size_t>(bitmap.Stride()));
  }
  return out;
}

} // namespace

std::vector<std::uint8_t> WritePackedDib(const Bitmap& bitmap) { return PackedDib(bitmap, 0); }

void WriteBmpFile(const Bitmap& bitmap, Stream& stream) {
  std::vector<std::uint8_t> image = PackedDib(bitmap, 14);
  const auto colorTable = static_cast<std::uint32_t>(WrittenTable(bitmap).size() * 4);
  std::vector<std::uint8_t> header;
  header.push_back('B');
  header.push_back('M');
  // The size counts the whole output, the 14 header bytes included.
  Put32(header, static_cast<std::uint32_t>(image.size()));
  Put32(header, 0);
  // 14 + 40 + 4 per table entry is exactly where PackedDib put the first row, since both take the
  // table from WrittenTable.
  Put32(header, 14 + 40 + colorTable);
  // The header is 14 bytes (2+4+4+4) and overwrites the reserved front of the image.
  std::memcpy(image.data(), header.data(), header.size());
  stream.WriteBuffer(image.data(), image.size());
}

} // namespace kinovaly
