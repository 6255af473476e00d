#pragma once
// Clipping regions in place of the platform's rectangle and rounded-rectangle regions.
//
// Both kinds are convex, so each row of a region is one span of pixels (or none). Spans are
// computed from the shape when asked, so a region of any size costs no memory.
//
// The pixel rules:
// - Rectangle (left, top, right, bottom): the pixels left <= x < right, top <= y < bottom.
//   Swapped sides are put in order first.
// - Rounded rectangle (left, top, right, bottom, w, h): after putting the sides in order,
//   the ellipse sizes are taken as their absolute values and limited to the rectangle's width
//   and height. Like the platform's rounded region it leaves out its last column and row: its
//   pixels lie within left <= x < right - 1, top <= y < bottom - 1 (which is why callers pass
//   width + 1 and height + 1). Within that, a pixel belongs to the region when its centre
//   (x + 0.5, y + 0.5) lies inside the shape whose outline is the rectangle from (left, top)
//   to (right - 1, bottom - 1) with its corners replaced by quarters of a w x h ellipse (the
//   boundary counts as inside). With w or h below 2 the corners are square.

#include "Rect.h"

#include <cstdint>

namespace kinovaly {

class Region {
public:
  // Like the platform's rectangle region.
  static Region CreateRect(int left, int top, int right, int bottom);
  // Like the platform's round-rectangle region (see the rules above).
  static Region CreateRoundRect(int left, int top, int right, int bottom, int ellipseWidth,
                                int ellipseHeight);

  // The span of row y: sets left and right (exclusive) and returns true, or false when the
  // row holds no pixel of the region.
  bool RowSpan(int y, int& left, int& right) const;
  bool Contains(int x, int y) const;
  // The smallest rectangle holding every pixel of the region (empty for an empty region).
  TRect Bounds() const;

private:
  Region() = default;
  bool InsideCorner(std::int64_t x, std::int64_t y) const;

  // The area the pixels lie in; 64 bits, since sides from files may be far apart.
  std::int64_t left_ = 0;
  std::int64_t top_ = 0;
  std::int64_t right_ = 0;
  std::int64_t bottom_ = 0;
  std::int64_t ellipseWidth_ = 0; // 0: square corners
  std::int64_t ellipseHeight_ = 0;
};

} // namespace kinovaly
