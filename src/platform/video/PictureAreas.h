#pragma once
// Putting the changed areas of a picture into an encoder's frame, so that a frame after the
// first costs what changed rather than the whole picture: 32-bit pixels turned into YUV 4:2:0
// for H.264 and VP9, or copied as they are for FFV1 and the GIF filters.
//
// An area is clipped to the picture first; the YUV conversion rounds it out to even sides, so
// that each chroma sample it writes comes from the 2 x 2 pixels of the picture under it and
// never from pixels outside the area.

#include "VideoWriter.h"

#include "platform/gdi/Rect.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kinovaly::video_detail {

struct Yuv420Planes {
  std::uint8_t* Y;
  int YStride;
  std::uint8_t* U;
  int UStride;
  std::uint8_t* V;
  int VStride;
};

// Converts `area` of the picture into the planes, in the limited range of BT.601 (Y 16..235,
// U and V 16..240), each chroma sample the mean of its 2 x 2 pixels (of 2 x 1 or 1 x 2 at an
// odd right or bottom edge).
void ConvertToYuv420(const PixelView& picture, const TRect& area, const Yuv420Planes& planes);

// Copies `area` of the picture into 32-bit pixels at `to`; with `opaque`, every pixel's fourth
// byte becomes 0xFF (a picture's is 0, which the GIF filters take for transparent).
void CopyArea(const PixelView& picture, const TRect& area, std::uint8_t* to, int stride,
              bool opaque);

// The areas of `picture` to write into a frame that holds the picture given before it: its
// changed areas, or the whole picture for the first one (`first`), for one given without its
// changed areas, and when the areas add up to its size or more (one pass over the whole
// picture then costs no more than the areas one by one).
std::vector<TRect> AreasToWrite(const PixelView& picture, bool first);

} // namespace kinovaly::video_detail
