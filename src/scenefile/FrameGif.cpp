#include "FrameGif.h"

#include "MinGDIBitmapU.h"

namespace kinovaly {

std::unique_ptr<TGifFile> CreateFrameGif() {
  GifImageStorage storage;
  storage.Create = [] { return std::make_unique<TMinGDIBitmap>(); };
  // The pack hands back only the pictures Create made.
  storage.Restore = [](Bitmap& image) { static_cast<TMinGDIBitmap&>(image).EnsureImage(); };
  storage.Release = [](Bitmap& image) { static_cast<TMinGDIBitmap&>(image).SaveAndRelease(); };
  return std::make_unique<TGifFile>(std::move(storage));
}

} // namespace kinovaly
