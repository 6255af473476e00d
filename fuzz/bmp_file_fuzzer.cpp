// Bitmap file images through the raster layer's reader: every input loads or fails with an
// error of the Exception family, and what loads is written and read back unchanged.

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"

#include <cstdint>
#include <cstring>

namespace {

using kinovaly::Bitmap;

// Whether row y shows the same colours in both pictures, which have the same size and format.
// Equal pixel bytes under equal colour tables do, and one comparison of the bytes keeps a
// picture of a hundred million pixels from taking minutes here; anything else is compared
// colour by colour.
bool SameColours(const Bitmap& a, const Bitmap& b, int y, bool sameTables) {
  const std::int64_t bits = std::int64_t{a.Width()} * kinovaly::BitsPerPixel(a.Format());
  const auto whole = static_cast<std::size_t>(bits / 8);
  const int rest = static_cast<int>(bits % 8); // bits of pixels in the last, partial byte
  const std::uint8_t* rowA = a.ScanLine(y);
  const std::uint8_t* rowB = b.ScanLine(y);
  if (sameTables && std::memcmp(rowA, rowB, whole) == 0 &&
      (rest == 0 || ((rowA[whole] ^ rowB[whole]) & (0xFF << (8 - rest)) & 0xFF) == 0)) {
    return true;
  }
  for (int x = 0; x < a.Width(); ++x) {
    if (a.ColorAt(x, y) != b.ColorAt(x, y)) {
      return false;
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kinovaly::MemoryViewStream input({data, size});
  Bitmap bitmap;
  try {
    bitmap.LoadFromStream(input);
  } catch (const kinovaly::Exception&) {
    return 0;
  }
  kinovaly::MemoryStream written;
  bitmap.SaveToStream(written);
  written.SetPosition(0);
  Bitmap again;
  again.LoadFromStream(written);
  if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height() ||
      again.Format() != bitmap.Format()) {
    __builtin_trap();
  }
  const bool sameTables =
      !kinovaly::IsIndexed(bitmap.Format()) || again.ColorTable() == bitmap.ColorTable();
  for (int y = 0; y < bitmap.Height(); ++y) {
    if (!SameColours(bitmap, again, y, sameTables)) {
      __builtin_trap();
    }
  }
  return 0;
}
