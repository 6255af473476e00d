// Bitmap file images through the raster layer's reader: every input loads or fails with an
// error of the Exception family, and what loads is written and read back unchanged.

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kinovaly::MemoryViewStream input({data, size});
  kinovaly::Bitmap bitmap;
  try {
    bitmap.LoadFromStream(input);
  } catch (const kinovaly::Exception&) {
    return 0;
  }
  kinovaly::MemoryStream written;
  bitmap.SaveToStream(written);
  written.SetPosition(0);
  kinovaly::Bitmap again;
  again.LoadFromStream(written);
  if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height() ||
      again.Format() != bitmap.Format()) {
    __builtin_trap();
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (again.ColorAt(x, y) != bitmap.ColorAt(x, y)) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
