#pragma once
// Copying pixels between bitmaps: the one place that knows how to move pixels of any format
// into any other, with or without a key colour, one to one or stretched. The canvas
// operations and BitBlt call these after working out the rectangles.

#include "Bitmap.h"
#include "Region.h"

#include <cstdint>

namespace kinovaly {
class Canvas;
}

namespace kinovaly::detail {

struct TransferRule {
  // Between indexed bitmaps of the same depth, move indexes instead of colours.
  bool keepIndexes = false;
  // Leave out source pixels of this colour (0x00BBGGRR).
  bool keyed = false;
  TColor key = 0;
};

// Copies width x height pixels from (sourceX, sourceY) of source to (x, y) of the canvas's
// bitmap, clipped to both bitmaps and to the canvas's clip region.
void CopyBlock(Canvas& target, int x, int y, int width, int height, const Bitmap& source,
               int sourceX, int sourceY, const TransferRule& rule);

// Scales sourceRect of source into destRect of the canvas's bitmap by nearest neighbour
// (the rule is on Canvas::StretchDraw). Pixels whose source lies outside the source bitmap
// are left alone.
void StretchBlock(Canvas& target, const TRect& destRect, const Bitmap& source,
                  const TRect& sourceRect, const TransferRule& rule);

} // namespace kinovaly::detail
