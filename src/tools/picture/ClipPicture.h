#pragma once
// A frame of an AVI clip decoded the way the player shows clips: the file opened by the clip
// object TAVIImage, the frame fetched by its number as the clip object takes it.

#include "scenefile/MinGDIBitmapU.h"

#include <filesystem>
#include <memory>

namespace kinovaly {

// Whether the file starts as an AVI file does ("RIFF", a size, "AVI "); false when it cannot
// be read.
bool IsAviClipFile(const std::filesystem::path& path);

// Frame `frame` of the clip: a number before the clip's first frame gives its first frame, as
// in the player. Raises an Exception that says why when the clip or the frame cannot be shown,
// or when the clip ends before the frame.
std::unique_ptr<TMinGDIBitmap> DecodeClipFrame(const std::filesystem::path& path, int frame);

} // namespace kinovaly
