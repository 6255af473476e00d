#pragma once
// What the palette gathering and the GIF writer share: frames of opaque 32-bit pixels, and
// filter graphs fed from buffer sources.

#include "FfmpegObjects.h"
#include "VideoWriter.h"

#include <span>
#include <string>

namespace kinovaly::video_detail {

// A frame of BGRA pixels of the size, to copy pictures into.
FramePtr NewOpaqueFrame(int width, int height);
// Copies the areas of the picture into the frame with every pixel opaque: a picture's fourth
// byte is 0, which the GIF filters would take for transparent. The rest of the frame keeps
// what it held.
void CopyOpaque(const PixelView& picture, std::span<const TRect> areas, AVFrame& frame);

// The side of the square frame that holds a palette of 256 colours in the filters.
inline constexpr int PaletteSide = 16;

struct FilterGraph {
  FilterGraphPtr Graph;
  AVFilterContext* Input = nullptr;   // BGRA frames of the picture size
  AVFilterContext* Palette = nullptr; // BGRA frames of PaletteSide², when asked for
  AVFilterContext* Output = nullptr;
};

// A graph of `filters`, whose inputs are labelled [in] (and [palette]) and whose output is
// [out].
FilterGraph MakeFilterGraph(int width, int height, AVRational timeBase, const std::string& filters,
                            bool paletteInput);

} // namespace kinovaly::video_detail
