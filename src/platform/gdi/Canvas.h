#pragma once
// The canvas of a bitmap, in place of the class library's canvas: a pen, a brush, a pen
// position, an optional clip region, and the drawing operations the player uses. Everything
// is clipped to the bitmap and to the clip region.
//
// Colours are 0x00BBGGRR values (system colours allowed). Drawing in an indexed bitmap puts
// the nearest palette entry.

#include "Bitmap.h"
#include "Color.h"
#include "Region.h"

#include <optional>
#include <span>
#include <vector>

namespace kinovaly {

// Pens are solid and 1 pixel wide: the only pen the player draws with.
struct TPen {
  TColor Color = clBlack;
};

struct TBrush {
  TColor Color = clWhite;
};

class Canvas {
public:
  explicit Canvas(Bitmap& bitmap) : bitmap_(bitmap) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  TPen Pen;
  TBrush Brush;

  Bitmap& Target() { return bitmap_; }
  const Bitmap& Target() const { return bitmap_; }

  // Fills left <= x < right, top <= y < bottom with the brush; nothing for an empty rectangle.
  void FillRect(const TRect& rect);
  // An outline in the pen colour around the pixels left..right - 1, top..bottom - 1, and the
  // inside filled with the brush. Swapped sides are put in order first.
  void Rectangle(int left, int top, int right, int bottom);
  // A polygon filled with the brush by the alternate (even-odd) rule, then outlined with the
  // pen (the closing edge included). The fill takes the pixels (x, y) whose point lies inside
  // the outline, where a scan line y crosses the edges with top <= y < bottom of each edge
  // and a span covers ceil(xa) <= x < ceil(xb): left and top edges are filled, right and
  // bottom edges are not (the outline draws them).
  void Polygon(std::span<const TPoint> points);
  // Moves the pen position.
  void MoveTo(int x, int y);
  // A line in the pen colour from the pen position to (x, y), leaving out (x, y) itself; the
  // pen position becomes (x, y). The rule: the longer axis (x when the two are equal) steps
  // one pixel at a time over n = |d major| pixels; pixel i has the minor coordinate
  // start + round(i * d minor / n), halves rounded towards the start.
  void LineTo(int x, int y);
  TPoint PenPos() const { return penPos_; }

  // Draws a whole bitmap with its top-left corner at (x, y). When the source is transparent,
  // its pixels of the transparent colour leave the target unchanged. Colours are converted
  // between formats; an indexed target takes the nearest entries of its own palette.
  void Draw(int x, int y, const Bitmap& source);
  // Draws a whole bitmap scaled into rect by nearest neighbour: target column i of the rect
  // shows source column floor((2i + 1) * sourceWidth / (2 * rect width)), rows likewise.
  // Honours the source's transparency as Draw does. An empty or inverted rect draws nothing.
  void StretchDraw(const TRect& rect, const Bitmap& source);
  // Copies (stretching when the sizes differ, as StretchDraw does) sourceRect of the source
  // canvas's bitmap into destRect, converting colours through the target's palette. Source
  // transparency does not apply.
  void CopyRect(const TRect& destRect, const Canvas& source, const TRect& sourceRect);

  // The colour of a pixel, or CLR_INVALID outside the bitmap or the clip region.
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // Selects a copy of the region as the clip region (nullptr: no clipping beyond the bitmap).
  // Deleting the caller's region afterwards does not change the clip.
  void SelectClipRegion(const Region* region);
  const std::optional<Region>& ClipRegion() const { return clip_; }
  // Forgets the clip region (the bitmap's image was made anew).
  void ResetHandle() { clip_.reset(); }

  // The part of row y that may be drawn, intersected with [left, right); false when none.
  bool ClipRow(int y, int& left, int& right) const;

  // While a list is given, every drawing operation appends the rectangle it may have changed
  // (within the bitmap and the clip region's bounds), so that a window surface can be shown
  // piecewise; nullptr stops the recording.
  void RecordTouchedAreas(std::vector<TRect>* touched) { touched_ = touched; }
  // Notes a rectangle that an operation changed; used by the drawing code itself.
  void NoteTouched(const TRect& rect) {
    if (touched_ != nullptr) {
      AppendTouched(rect);
    }
  }

private:
  void AppendTouched(const TRect& rect);
  void HorizontalSpan(int y, int left, int right, std::uint32_t raw);
  void PlotPixel(int x, int y, std::uint32_t raw);
  std::uint32_t RawColor(TColor color) const;

  Bitmap& bitmap_;
  std::optional<Region> clip_;
  TPoint penPos_;
  std::vector<TRect>* touched_ = nullptr;
};

// The plain block transfer: copies width x height pixels from (sourceX, sourceY) of source to
// (x, y) of target, clipped to both bitmaps and to the target canvas's clip region. Between
// two indexed bitmaps of the same depth it moves the palette indexes as they are, as a block
// transfer between device bitmaps does; other pairs convert colours as Draw does.
void BitBlt(Bitmap& target, int x, int y, int width, int height, const Bitmap& source, int sourceX,
            int sourceY);
// The same onto the bitmap of a canvas, e.g. a window's device context, whose clip region and
// recording of touched areas apply.
void BitBlt(Canvas& target, int x, int y, int width, int height, const Bitmap& source, int sourceX,
            int sourceY);

} // namespace kinovaly
