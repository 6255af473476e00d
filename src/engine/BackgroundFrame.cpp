// The background frame and the gradient fill.
//
// The gradient is drawn as n + 1 straight lines, one pixel apart, across the whole bitmap
// (the clip region limits them). e = 180 - angle, limited to -180..180, picks one of eight
// directions; a line slanted by up to 45 degrees from an axis needs d more lines than the
// bitmap's side, so that the slanted lines cover every corner:
//
//   e             d                    n      line i from        to
//   1 to 45       tan(e) H             W + d  (i, 0)             (i - d, H)
//   46 to 90      tan(90 - e) W        H + d  (0, i)             (W, i - d)
//   91 to 135     tan(e - 90) W        H + d  (W, i)             (-1, i - d)
//   136 to 180    tan(180 - e) H       W + d  (W - i + d, H)     (W - i, -1)
//   -180 to -136  tan(180 + e) H       W + d  (W - i + d, -1)    (W - i, H)
//   -135 to -91   tan(-90 - e) W       H + d  (-1, H + d - i)    (W, H - i)
//   -90 to -46    tan(90 + e) W        H + d  (W, H + d - i)     (-1, H - i)
//   -45 to -1     tan(-e) H            W + d  (i - d, 0)         (i, H)
//   0             0                    W      (i, 0)             (i, H)
//
// with d rounded half to even; each line leaves out its end point.

#include "BackgroundFrame.h"

#include "Rounding.h"

#include "platform/gdi/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <numbers>
#include <span>

namespace kinovaly {

namespace {

// d of the table: tan(degrees) × side, rounded.
std::int64_t TangentTimes(std::int64_t degrees, std::int32_t side) {
  return RoundToInt32(std::tan(static_cast<double>(degrees) * std::numbers::pi / 180) * side);
}

// The rows of the table above.
enum class TLineRow {
  Down,
  Right,
  Left,
  Up,
  UpReversed,
  RightReversed,
  LeftReversed,
  DownSlant,
  Vertical
};

struct TGradientLines {
  TLineRow Row = TLineRow::Vertical;
  std::int64_t D = 0;
  std::int64_t Last = 0; // n: lines 0 to n are drawn
};

TGradientLines LinesFor(std::int64_t e, std::int32_t w, std::int32_t h) {
  if (e >= 1 && e <= 45) {
    const std::int64_t d = TangentTimes(e, h);
    return {TLineRow::Down, d, w + d};
  }
  if (e >= 46 && e <= 90) {
    const std::int64_t d = TangentTimes(90 - e, w);
    return {TLineRow::Right, d, h + d};
  }
  if (e >= 91 && e <= 135) {
    const std::int64_t d = TangentTimes(e - 90, w);
    return {TLineRow::Left, d, h + d};
  }
  if (e >= 136) {
    const std::int64_t d = TangentTimes(180 - e, h);
    return {TLineRow::Up, d, w + d};
  }
  if (e <= -136) {
    const std::int64_t d = TangentTimes(180 + e, h);
    return {TLineRow::UpReversed, d, w + d};
  }
  if (e <= -91) {
    const std::int64_t d = TangentTimes(-90 - e, w);
    return {TLineRow::RightReversed, d, h + d};
  }
  if (e <= -46) {
    const std::int64_t d = TangentTimes(90 + e, w);
    return {TLineRow::LeftReversed, d, h + d};
  }
  if (e <= -1) {
    const std::int64_t d = TangentTimes(-e, h);
    return {TLineRow::DownSlant, d, w + d};
  }
  return {TLineRow::Vertical, 0, w};
}

// Draws line i of the table, leaving out its end point.
void DrawLine(Canvas& canvas, const TGradientLines& lines, std::int64_t i, std::int64_t w,
              std::int64_t h) {
  const std::int64_t d = lines.D;
  std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  switch (lines.Row) {
  case TLineRow::Down: x1 = i, y1 = 0, x2 = i - d, y2 = h; break;
  case TLineRow::Right: x1 = 0, y1 = i, x2 = w, y2 = i - d; break;
  case TLineRow::Left: x1 = w, y1 = i, x2 = -1, y2 = i - d; break;
  case TLineRow::Up: x1 = w - i + d, y1 = h, x2 = w - i, y2 = -1; break;
  case TLineRow::UpReversed: x1 = w - i + d, y1 = -1, x2 = w - i, y2 = h; break;
  case TLineRow::RightReversed: x1 = -1, y1 = h + d - i, x2 = w, y2 = h - i; break;
  case TLineRow::LeftReversed: x1 = w, y1 = h + d - i, x2 = -1, y2 = h - i; break;
  case TLineRow::DownSlant: x1 = i - d, y1 = 0, x2 = i, y2 = h; break;
  case TLineRow::Vertical: x1 = i, y1 = 0, x2 = i, y2 = h; break;
  }
  canvas.MoveTo(static_cast<int>(x1), static_cast<int>(y1));
  canvas.LineTo(static_cast<int>(x2), static_cast<int>(y2));
}

// channel1 + (channel2 - channel1) × i / n, rounded half to even; raises EInvalidOp for n 0.
std::uint8_t Blend(std::uint8_t channel1, std::uint8_t channel2, std::int64_t i, std::int64_t n) {
  const double value = channel1 + (static_cast<double>(channel2) - channel1) *
                                      static_cast<double>(i) / static_cast<double>(n);
  return static_cast<std::uint8_t>(Round(value));
}

// Fills a rectangle with a colour and puts the brush back.
void Fill(Canvas& canvas, const TRect& rect, TColor colour) {
  const TBrush previous = canvas.Brush;
  canvas.Brush.Color = colour;
  canvas.FillRect(rect);
  canvas.Brush = previous;
}

// A filled polygon in one colour: brush and pen take it, and the brush is put back.
void Shadow(Canvas& canvas, std::span<const TPoint> corners, TColor colour) {
  const TBrush previous = canvas.Brush;
  canvas.Brush.Color = colour;
  canvas.Pen.Color = colour;
  canvas.Polygon(corners);
  canvas.Brush = previous;
}

// Frame sizes come from the scene file: the sums are taken as 32-bit fields wrap.
int Wrap(std::int64_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

TRect WrapRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  return {Wrap(left), Wrap(top), Wrap(right), Wrap(bottom)};
}

void DrawPlainFrame(Bitmap& bitmap, const TBackgroundFrameStyle& s) {
  Canvas& canvas = bitmap.GetCanvas();
  const std::int64_t w = bitmap.Width(), h = bitmap.Height();
  const std::int64_t b = s.BorderWidth, c = s.BevelWidth;
  Fill(canvas, WrapRect(0, 0, w, h), s.BorderColor);
  if (c > 0) {
    if (s.BevelStyle == 0) {
      Fill(canvas, WrapRect(b, b, w - b, h - b), s.BevelColor1);
      const std::array<TPoint, 6> corners = {{{Wrap(w - b - 1), Wrap(b)},
                                              {Wrap(w - b - c), Wrap(b + c)},
                                              {Wrap(w - b - c), Wrap(h - b - c)},
                                              {Wrap(b + c), Wrap(h - b - c)},
                                              {Wrap(b), Wrap(h - b - 1)},
                                              {Wrap(w - b - 1), Wrap(h - b - 1)}}};
      Shadow(canvas, corners, s.BevelColor2);
    } else if (s.BevelStyle == 1) {
      const Region band = Region::CreateRect(Wrap(b), Wrap(b), Wrap(w - b), Wrap(h - b));
      GradientFill(bitmap, s.FillKind, s.FillAngle, s.BevelColor1, s.BevelColor2, &band);
    }
  }
  const Region inner =
      Region::CreateRect(Wrap(b + c), Wrap(b + c), Wrap(w - b - c), Wrap(h - b - c));
  GradientFill(bitmap, s.FillKind, s.FillAngle, s.FillColor1, s.FillColor2, &inner);
}

void DrawRoundedFrame(Bitmap& bitmap, const TBackgroundFrameStyle& s) {
  Canvas& canvas = bitmap.GetCanvas();
  const std::int64_t w = bitmap.Width(), h = bitmap.Height();
  const std::int64_t b = s.BorderWidth, c = s.BevelWidth, r = s.CornerSize;
  const Region outline = Region::CreateRoundRect(0, 0, Wrap(w + 1), Wrap(h + 1), Wrap(r), Wrap(r));
  canvas.SelectClipRegion(&outline);
  Fill(canvas, WrapRect(0, 0, w, h), s.BorderColor);
  const Region bevel = Region::CreateRoundRect(Wrap(b), Wrap(b), Wrap(w - b + 1), Wrap(h - b + 1),
                                               Wrap(r - 2 * b), Wrap(r - 2 * b));
  if (c > 0) {
    if (s.BevelStyle == 0) {
      canvas.SelectClipRegion(&bevel);
      Fill(canvas, WrapRect(b, b, w - b, h - b), s.BevelColor1);
      // The lower right part, divided from the upper left by 45-degree lines through the
      // middle.
      const std::int64_t m = w <= h ? w / 2 : h / 2;
      const std::array<TPoint, 5> corners = {{{Wrap(w - b - 1), Wrap(b)},
                                              {Wrap(w - b - m), Wrap(b + m)},
                                              {Wrap(b + m), Wrap(h - b - m)},
                                              {Wrap(b), Wrap(h - b - 1)},
                                              {Wrap(w - b - 1), Wrap(h - b - 1)}}};
      Shadow(canvas, corners, s.BevelColor2);
    } else if (s.BevelStyle == 1) {
      GradientFill(bitmap, s.FillKind, s.FillAngle, s.BevelColor1, s.BevelColor2, &bevel);
    }
  }
  const std::int64_t innerCorner = r - c - 2 * b;
  const Region inner =
      Region::CreateRoundRect(Wrap(b + c), Wrap(b + c), Wrap(w - b - c + 1), Wrap(h - b - c + 1),
                              Wrap(innerCorner), Wrap(innerCorner));
  GradientFill(bitmap, s.FillKind, s.FillAngle, s.FillColor1, s.FillColor2, &inner);
}

} // namespace

void GradientFill(Bitmap& bitmap, std::int32_t kind, std::int32_t angle, TColor colour1,
                  TColor colour2, const Region* region) {
  Canvas& canvas = bitmap.GetCanvas();
  if (region != nullptr) {
    canvas.SelectClipRegion(region);
  }
  const std::int64_t e = std::clamp<std::int64_t>(180 - std::int64_t{angle}, -180, 180);
  const std::int32_t w = bitmap.Width(), h = bitmap.Height();
  const TGradientLines lines = LinesFor(e, w, h);
  const TColor rgb1 = ColorToRGB(colour1), rgb2 = ColorToRGB(colour2);
  for (std::int64_t i = 0; i <= lines.Last; ++i) {
    if (kind == 0) {
      canvas.Pen.Color = RGB(Blend(GetRValue(rgb1), GetRValue(rgb2), i, lines.Last),
                             Blend(GetGValue(rgb1), GetGValue(rgb2), i, lines.Last),
                             Blend(GetBValue(rgb1), GetBValue(rgb2), i, lines.Last));
    } else if (kind == 1) {
      canvas.Pen.Color = i % 2 != 0 ? colour1 : colour2;
    }
    DrawLine(canvas, lines, i, w, h);
  }
}

void DrawBackgroundFrame(Bitmap& bitmap, const TBackgroundFrameStyle& style) {
  try {
    if (style.CornerSize <= 0) {
      DrawPlainFrame(bitmap, style);
    } else {
      DrawRoundedFrame(bitmap, style);
    }
  } catch (const std::exception&) {
    // The bitmap keeps what was drawn.
  }
}

} // namespace kinovaly
