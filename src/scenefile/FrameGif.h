#pragma once
// GIF file objects of frames. Their images are TMinGDIBitmap objects, which keep a file image of
// themselves and give their image back after every use when resources are low, as every frame
// picture does.

#include "platform/gif/GifUnit.h"

#include <memory>

namespace kinovaly {

std::unique_ptr<TGifFile> CreateFrameGif();

} // namespace kinovaly
