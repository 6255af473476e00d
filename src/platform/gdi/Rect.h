#pragma once
// Rectangles and points, as the platform's rectangle functions treat them: four signed 32-bit
// sides, Right and Bottom exclusive.
//
// - A rectangle is empty when its width or height is not positive.
// - The union of two rectangles is their bounding rectangle; an empty rectangle adds nothing
//   to it (two empty rectangles give the all-zero rectangle).
// - Two rectangles intersect when their overlap has a positive width and height: rectangles
//   that only touch do not.
// - A rectangle lies within another when their union is that other rectangle, which an empty
//   rectangle always does.

#include <algorithm>
#include <cstdint>

namespace kinovaly {

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  // For rectangles whose sides lie less than 2^31 apart.
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// The overlap of two rectangles; the all-zero rectangle when they do not intersect.
TRect IntersectRect(const TRect& a, const TRect& b);

// Whether the overlap of the two has a positive area.
inline bool RectsIntersect(const TRect& a, const TRect& b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// The bounding rectangle of the two, by the rules above.
inline TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) {
    return b.IsEmpty() ? TRect{} : b;
  }
  if (b.IsEmpty()) {
    return a;
  }
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// Whether `inner` lies within `outer`, by the rules above.
inline bool LiesWithin(const TRect& inner, const TRect& outer) {
  return inner.IsEmpty() || UnionRect(inner, outer) == outer;
}

} // namespace kinovaly
