#include "Rect.h"

#include <algorithm>

namespace kinovaly {

TRect IntersectRect(const TRect& a, const TRect& b) {
  const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

bool RectsIntersect(const TRect& a, const TRect& b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) {
    return b.IsEmpty() ? TRect{} : b;
  }
  if (b.IsEmpty()) {
    return a;
  }
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

bool LiesWithin(const TRect& inner, const TRect& outer) {
  return inner.IsEmpty() || UnionRect(inner, outer) == outer;
}

} // namespace kinovaly
