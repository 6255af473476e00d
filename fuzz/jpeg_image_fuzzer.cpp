// JPEG files through TJPEGImage: every input is decoded into a picture or refused with an error
// of the Exception family, and a refused input leaves no picture.

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "scenefile/JpgImg_small.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kinovaly::MemoryViewStream input({data, size});
  kinovaly::TJPEGImage jpeg;
  try {
    jpeg.LoadData(input);
  } catch (const kinovaly::Exception&) {
    if (jpeg.GetBitmap() != nullptr) {
      __builtin_trap();
    }
    return 0;
  }
  if (size > 0 && (jpeg.GetBitmap() == nullptr || jpeg.GetBitmap()->Empty())) {
    __builtin_trap();
  }
  return 0;
}
