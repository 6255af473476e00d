/*
 * Draws into a Bitmap: filled rectangles, framed rectangles, lines, even-odd polygons and single
 * pixels, plus block copies handed to CopyBlock and StretchBlock. Each shape call first turns its
 * pen or brush colour into one raw pixel value with RawColor, then writes only through
 * HorizontalSpan or PlotPixel. Those clip through ClipRow to the bitmap and, when one is selected,
 * to the clip region's span on that row. Before drawing, shapes note the box they may change, and
 * AppendTouched keeps only its part inside the bitmap and the clip bounds. LineTo reads and moves
 * the pen position that MoveTo sets.
 */
#include "Canvas.h"

#include "PixelOps.h"
#include "Transfer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kinovaly {

using detail::OpsFor;

namespace {

// The rectangle holding the pixels from (left, top) to (right, bottom) inclusive; sides that
// fall outside the coordinate range are limited to it.
TRect InclusiveBox(int left, int top, int right, int bottom) {
  // Right and bottom are raised by one in 64 bits, so INT32_MAX stays INT32_MAX instead of
  // overflowing. For example, (3,4,3,4) gives {3,4,4,5}, one pixel.
  auto limit = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return {left, top, limit(std::int64_t{right} + 1), limit(std::int64_t{bottom} + 1)};
}

} // namespace

bool Canvas::ClipRow(int y, int& left, int& right) const {
  if (y < 0 || y >= bitmap_.Height()) {
    return false;
  }
  left = std::max(left, 0);
  right = std::min(right, bitmap_.Width());
  if (clip_) {
    int clipLeft = 0;
    int clipRight = 0;
    if (!clip_->RowSpan(y, clipLeft, clipRight)) {
      return false;
    }
    left = std::max(left, clipLeft);
    right = std::min(right, clipRight);
  }
  return left < right;
}

// Empty results are not stored, so boxes wholly outside the bitmap or clip add nothing.
void Canvas::AppendTouched(const TRect& rect) {
  TRect area = IntersectRect(rect, {0, 0, bitmap_.Width(), bitmap_.Height()});
  if (clip_) {
    area = IntersectRect(area, clip_->Bounds());
  }
  if (!area.IsEmpty()) {
    touched_->push_back(area);
  }
}

// Null removes the clip, leaving only the bitmap's edges to limit drawing.
void Canvas::SelectClipRegion(const Region* region) {
  if (region != nullptr) {
    clip_ = *region;
  } else {
    clip_.reset();
  }
}

// Indexed formats get the nearest colour-table index, others a packed pixel. Callers compute this
// once per call, not per pixel.
std::uint32_t Canvas::RawColor(TColor color) const {
  const TColor rgb = ColorToRGB(color);
  if (IsIndexed(bitmap_.Format())) {
    return static_cast<std::uint32_t>(NearestPaletteIndex(bitmap_.ColorTable(), rgb));
  }
  return PixelFromRGB(rgb);
}

void Canvas::HorizontalSpan(int y, int left, int right, std::uint32_t raw) {
  if (ClipRow(y, left, right)) {
    OpsFor(bitmap_.Format()).Fill(bitmap_.ScanLine(y), left, right - left, raw);
  }
}

// The pixel is drawn only if the clipped span [x, x+1) stays non-empty, so negative x, rows
// outside and clipped pixels draw nothing.
void Canvas::PlotPixel(int x, int y, std::uint32_t raw) {
  int left = x;
  int right = x + 1;
  if (x < bitmap_.Width() && ClipRow(y, left, right)) {
    OpsFor(bitmap_.Format()).Set(bitmap_.ScanLine(y), x, raw);
  }
}

void Canvas::FillRect(const TRect& rect) {
  if (rect.IsEmpty() || bitmap_.Empty()) {
    return;
  }
  // The box is noted before clipping, and AppendTouched trims it.
  NoteTouched(rect);
  const std::uint32_t raw = RawColor(Brush.Color);
  // Only the bitmap's rows are visited, so a huge rectangle costs no more than the bitmap's
  // height.
  const int top = std::max(rect.Top, 0);
  const int bottom = std::min(rect.Bottom, bitmap_.Height());
  for (int y = top; y < bottom; ++y) {
    HorizontalSpan(y, rect.Left, rect.Right, raw);
  }
}

// Reversed corners are swapped. The interior gets the brush and a one-pixel border the pen. For
// (0,0,4,3), the fill is x 1..2 on row 1, the pen draws rows 0 and 2 and columns 0 and 3.
void Canvas::Rectangle(int left, int top, int right, int bottom) {
  if (left > right) {
    std::swap(left, right);
  }
  if (top > bottom) {
    std::swap(top, bottom);
  }
  if (left == right || top == bottom || bitmap_.Empty()) {
    return;
  }
  NoteTouched({left, top, right, bottom});
  // At width or height 1 or 2 this rectangle is empty and FillRect draws nothing.
  FillRect({left + 1, top + 1, right - 1, bottom - 1});
  const std::uint32_t pen = RawColor(Pen.Color);
  HorizontalSpan(top, left, right, pen);
  HorizontalSpan(bottom - 1, left, right, pen);
  const int first = std::max(top, 0);
  const int last = std::min(bottom, bitmap_.Height());
  for (int y = first; y < last; ++y) {
    PlotPixel(left, y, pen);
    PlotPixel(right - 1, y, pen);
  }
}

void Canvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void Canvas::LineTo(int x, int y) {
  const TPoint from = penPos_;
  // The pen moves even when nothing is drawn, so the next LineTo starts here.
  penPos_ = {x, y};
  if (bitmap_.Empty()) {
    return;
  }
  // The line's box; the end point is left out, but one pixel more changes nothing.
  NoteTouched(InclusiveBox(std::min(from.X, x), std::min(from.Y, y), std::max(from.X, x),
                           std::max(from.Y, y)));
  const std::uint32_t raw = RawColor(Pen.Color);
  const std::int64_t dx = std::int64_t{x} - from.X;
  const std::int64_t dy = std::int64_t{y} - from.Y;
  if (dy == 0) {
    // Horizontal: the pixels from the start up to, not including, the end.
    const std::int64_t left = dx >= 0 ? from.X : std::int64_t{x} + 1;
    const std::int64_t right = dx >= 0 ? std::int64_t{x} : std::int64_t{from.X} + 1;
    if (left < right) {
      HorizontalSpan(from.Y, static_cast<int>(std::max<std::int64_t>(left, INT32_MIN)),
                     static_cast<int>(std::min<std::int64_t>(right, INT32_MAX)), raw);
    }
    return;
  }
  // Exact diagonals count as x-major.
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
  const std::int64_t minorDelta = xMajor ? dy : dx;
  const std::int64_t minorStep = minorDelta < 0 ? -1 : 1;
  const std::int64_t minorLength = std::llabs(minorDelta);
  const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t majorStart = xMajor ? from.X : from.Y;
  const std::int64_t minorStart = xMajor ? from.Y : from.X;
  // Only the steps whose major coordinate lies inside the bitmap can draw anything.
  const std::int64_t majorSize = xMajor ? bitmap_.Width() : bitmap_.Height();
  std::int64_t firstStep = 0;
  std::int64_t endStep = steps;
  // Clips the step range to the bitmap along the major axis. Start -3, width 10, 20 steps gives
  // steps 3..12, drawing x 0..9. Going left from 12 gives steps 3..12, drawing x 9 down to 0.
  if (majorStep > 0) {
    firstStep = std::max<std::int64_t>(firstStep, -majorStart);
    endStep = std::min<std::int64_t>(endStep, majorSize - majorStart);
  } else {
    firstStep = std::max<std::int64_t>(firstStep, majorStart - (majorSize - 1));
    endStep = std::min<std::int64_t>(endStep, majorStart + 1);
  }
  // The pixels of a line running mostly along x come in runs on one row; each run is drawn as
  // one span, so that the clip region is asked once per run rather than once per pixel.
  std::int64_t runRow = 0, runFirst = 0, runLast = 0;
  bool inRun = false;
  auto drawRun = [&] {
    if (inRun) {
      HorizontalSpan(static_cast<int>(runRow), static_cast<int>(std::min(runFirst, runLast)),
                     static_cast<int>(std::max(runFirst, runLast) + 1), raw);
    }
    inRun = false;
  };
  for (std::int64_t i = firstStep; i < endStep; ++i) {
    // round(i * minorLength / steps) with halves towards the start.
    const std::int64_t offset = (2 * i * minorLength + steps - 1) / (2 * steps);
    const std::int64_t major = majorStart + majorStep * i;
    const std::int64_t minor = minorStart + minorStep * offset;
    // A pixel whose minor coordinate cannot be an int ends the current run and is skipped.
    if (minor < INT32_MIN || minor > INT32_MAX) {
      drawRun();
      continue;
    }
    // Lines running mostly along y put one pixel per row, so they plot directly.
    if (!xMajor) {
      PlotPixel(static_cast<int>(minor), static_cast<int>(major), raw);
    } else if (inRun && minor == runRow) {
      // When stepping left, runFirst exceeds runLast, hence the min and max in drawRun.
      runLast = major;
    } else {
      drawRun();
      runRow = minor;
      runFirst = runLast = major;
      inRun = true;
    }
  }
  // Draws the last run, which no later pixel has closed.
  drawRun();
}

void Canvas::Polygon(std::span<const TPoint> points) {
  if (points.size() < 2 || bitmap_.Empty()) {
    return;
  }
  // Fill by scan lines, even-odd.
  int top = points[0].Y;
  int bottom = points[0].Y;
  for (const TPoint& p : points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  int left = points[0].X;
  int right = points[0].X;
  for (const TPoint& p : points) {
    left = std::min(left, p.X);
    right = std::max(right, p.X);
  }
  NoteTouched(InclusiveBox(left, top, right, bottom));
  top = std::max(top, 0);
  bottom = std::min(bottom, bitmap_.Height());
  // Rows run from the top vertex to one before the bottom vertex.
  const std::uint32_t brush = RawColor(Brush.Color);
  std::vector<std::int64_t> crossings;
  for (int y = top; y < bottom; ++y) {
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const TPoint& a = points[i];
      // The index wraps so the last point joins the first.
      const TPoint& b = points[(i + 1) % points.size()];
      if (a.Y == b.Y) {
        continue;
      }
      const TPoint& upper = a.Y < b.Y ? a : b;
      const TPoint& lower = a.Y < b.Y ? b : a;
      // Each edge covers upper.Y <= y < lower.Y, so a vertex shared by two edges is counted once,
      // and horizontal edges never.
      if (y < upper.Y || y >= lower.Y) {
        continue;
      }
      // x = upper.X + (y - upper.Y) * (lower.X - upper.X) / (lower.Y - upper.Y), rounded up.
      const std::int64_t numerator =
          (std::int64_t{y} - upper.Y) * (std::int64_t{lower.X} - upper.X);
      const std::int64_t denominator = std::int64_t{lower.Y} - upper.Y;
      std::int64_t quotient = numerator / denominator;
      // Division truncates toward zero, which already rounds a negative quotient up (-3/2 gives
      // -1), so only positive remainders need the increment.
      if (numerator % denominator != 0 && numerator > 0) {
        ++quotient;
      }
      crossings.push_back(upper.X + quotient);
    }
    std::sort(crossings.begin(), crossings.end());
    // Crossings are filled pairwise as [c0, c1); an unpaired last crossing draws nothing.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const std::int64_t left = std::max<std::int64_t>(crossings[i], INT32_MIN);
      const std::int64_t right = std::min<std::int64_t>(crossings[i + 1], INT32_MAX);
      if (left < right) {
        HorizontalSpan(y, static_cast<int>(left), static_cast<int>(right), brush);
      }
    }
  }
  // Outline: each edge leaves out its end, which the next edge starts with.
  const TPoint saved = penPos_;
  MoveTo(points.back().X, points.back().Y);
  for (const TPoint& p : points) {
    LineTo(p.X, p.Y);
  }
  penPos_ = saved;
}

void Canvas::Draw(int x, int y, const Bitmap& source) {
  detail::TransferRule rule;
  // A transparent source passes its transparent colour as the key.
  rule.keyed = source.Transparent();
  rule.key = source.TransparentColor();
  detail::CopyBlock(*this, x, y, source.Width(), source.Height(), source, 0, 0, rule);
}

void Canvas::StretchDraw(const TRect& rect, const Bitmap& source) {
  detail::TransferRule rule;
  rule.keyed = source.Transparent();
  rule.key = source.TransparentColor();
  // Equal sizes copy directly; otherwise the whole source is stretched into rect.
  if (rect.Width() == source.Width() && rect.Height() == source.Height()) {
    detail::CopyBlock(*this, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, rule);
    return;
  }
  detail::StretchBlock(*this, rect, source, {0, 0, source.Width(), source.Height()}, rule);
}

void Canvas::CopyRect(const TRect& destRect, const Canvas& source, const TRect& sourceRect) {
  // The default rule carries no key.
  const detail::TransferRule rule;
  if (destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height()) {
    detail::CopyBlock(*this, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(),
                      source.Target(), sourceRect.Left, sourceRect.Top, rule);
    return;
  }
  detail::StretchBlock(*this, destRect, source.Target(), sourceRect, rule);
}

TColor Canvas::Pixel(int x, int y) const {
  int left = x;
  int right = x + 1;
  if (x >= bitmap_.Width() || !ClipRow(y, left, right)) {
    // Pixels outside the bitmap or the clip read as CLR_INVALID.
    return CLR_INVALID;
  }
  return bitmap_.ColorAt(x, y);
}

void Canvas::SetPixel(int x, int y, TColor color) {
  // The box is noted even for pixels outside, which AppendTouched then drops.
  NoteTouched(InclusiveBox(x, y, x, y));
  PlotPixel(x, y, RawColor(color));
}

void BitBlt(Bitmap& target, int x, int y, int width, int height, const Bitmap& source, int sourceX,
            int sourceY) {
  BitBlt(target.GetCanvas(), x, y, width, height, source, sourceX, sourceY);
}

void BitBlt(Canvas& target, int x, int y, int width, int height, const Bitmap& source, int sourceX,
            int sourceY) {
  detail::TransferRule rule;
  // Unlike Draw, this copy sets keepIndexes and passes no key.
  rule.keepIndexes = true;
  detail::CopyBlock(target, x, y, width, height, source, sourceX, sourceY, rule);
}

} // namespace kinovaly
