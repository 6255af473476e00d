#include "Region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace kinovaly {

Region Region::CreateRect(int left, int top, int right, int bottom) {
  Region region;
  region.left_ = std::min(left, right);
  region.right_ = std::max(left, right);
  region.top_ = std::min(top, bottom);
  region.bottom_ = std::max(top, bottom);
  return region;
}

Region Region::CreateRoundRect(int left, int top, int right, int bottom, int ellipseWidth,
                               int ellipseHeight) {
  Region region = CreateRect(left, top, right, bottom);
  const std::int64_t width = region.right_ - region.left_;
  const std::int64_t height = region.bottom_ - region.top_;
  const std::int64_t w = std::min<std::int64_t>(std::llabs(ellipseWidth), width);
  const std::int64_t h = std::min<std::int64_t>(std::llabs(ellipseHeight), height);
  if (w >= 2 && h >= 2) {
    region.ellipseWidth_ = w;
    region.ellipseHeight_ = h;
  }
  // The outline runs from (left, top) to (right - 1, bottom - 1); the pixels whose centres
  // lie inside it are the ones before the last column and row.
  region.right_ = std::max(region.left_, region.right_ - 1);
  region.bottom_ = std::max(region.top_, region.bottom_ - 1);
  return region;
}

// Whether the centre of pixel (x, y), which lies within the region's area, is inside the
// rounded outline. Works in doubled coordinates so that centres are whole numbers; the
// corner ellipse then has the semi-axes w and h.
bool Region::InsideCorner(std::int64_t x, std::int64_t y) const {
  const std::int64_t w = ellipseWidth_;
  const std::int64_t h = ellipseHeight_;
  const std::int64_t cx = 2 * x + 1;
  const std::int64_t cy = 2 * y + 1;
  std::int64_t dx = 0;
  if (cx < 2 * left_ + w) {
    dx = 2 * left_ + w - cx;
  } else if (cx > 2 * right_ - w) {
    dx = cx - (2 * right_ - w);
  }
  std::int64_t dy = 0;
  if (cy < 2 * top_ + h) {
    dy = 2 * top_ + h - cy;
  } else if (cy > 2 * bottom_ - h) {
    dy = cy - (2 * bottom_ - h);
  }
  if (dx == 0 || dy == 0) {
    return true;
  }
  if (dx > w || dy > h) {
    return false;
  }
  // dx^2 / w^2 + dy^2 / h^2 <= 1, arranged so that no term overflows 128 bits.
  __extension__ typedef unsigned __int128 U;
  const U lhs = U(dx) * U(dx) * U(h) * U(h);
  const U rhs = U(w) * U(w) * (U(h) * U(h) - U(dy) * U(dy));
  return lhs <= rhs;
}

bool Region::RowSpan(int y, int& left, int& right) const {
  if (y < top_ || y >= bottom_ || left_ >= right_) {
    return false;
  }
  std::int64_t first = left_;
  if (ellipseWidth_ != 0) {
    // Start from the ellipse's closed form and settle the exact pixel with the integer test.
    const double h = static_cast<double>(ellipseHeight_);
    const double cy = 2.0 * y + 1;
    double dy = 0;
    if (cy < 2.0 * top_ + h) {
      dy = 2.0 * top_ + h - cy;
    } else if (cy > 2.0 * bottom_ - h) {
      dy = cy - (2.0 * bottom_ - h);
    }
    const double reach = ellipseWidth_ * std::sqrt(std::max(0.0, 1.0 - (dy / h) * (dy / h)));
    const double guess = std::ceil((2.0 * left_ + ellipseWidth_ - reach - 1) / 2);
    const std::int64_t middle = left_ + (right_ - left_ - 1) / 2;
    first = std::clamp<std::int64_t>(static_cast<std::int64_t>(guess), left_, middle);
    while (first > left_ && InsideCorner(first - 1, y)) {
      --first;
    }
    while (first <= middle && !InsideCorner(first, y)) {
      ++first;
    }
    if (first > middle) {
      return false;
    }
  }
  // The shape is symmetric: the last pixel mirrors the first.
  const std::int64_t last = left_ + right_ - first; // exclusive
  left = static_cast<int>(std::max<std::int64_t>(first, INT32_MIN));
  right = static_cast<int>(std::min<std::int64_t>(last, INT32_MAX));
  return true;
}

bool Region::Contains(int x, int y) const {
  int left = 0;
  int right = 0;
  return RowSpan(y, left, right) && x >= left && x < right;
}

TRect Region::Bounds() const {
  if (left_ >= right_ || top_ >= bottom_) {
    return {};
  }
  return {static_cast<int>(left_), static_cast<int>(top_), static_cast<int>(right_),
          static_cast<int>(bottom_)};
}

} // namespace kinovaly
