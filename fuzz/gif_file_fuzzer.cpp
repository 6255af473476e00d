// GIF files through the GIF pack: every input loads or fails with an error of the Exception
// family; a file that loads renders every image and wraps around, each picture the size of
// the largest image.

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/gif/GifUnit.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kinovaly::MemoryViewStream input({data, size});
  kinovaly::TGifFile gif;
  try {
    gif.LoadGif(input);
  } catch (const kinovaly::Exception&) {
    return 0;
  }
  kinovaly::Bitmap picture;
  for (int i = 0; i <= gif.ImageCount(); ++i) {
    gif.RenderNext(picture);
    if (picture.Width() != gif.Width() || picture.Height() != gif.Height()) {
      __builtin_trap();
    }
  }
  if (!gif.TakeWrapped()) {
    __builtin_trap();
  }
  return 0;
}
