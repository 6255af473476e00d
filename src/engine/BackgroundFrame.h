#pragma once
// The painted panel of a filled background: an outer border, an optional bevel or gradient
// band, and an inner area filled with a linear gradient or with stripes, in a plain or a
// rounded rectangle. Drawn once after loading into the scene's Background, which is filled
// with the base colour before; in the rounded form the base colour stays outside the outline.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Color.h"
#include "platform/gdi/Region.h"

#include <cstdint>

namespace kinovaly {

struct TBackgroundFrameStyle {
  std::int32_t FillKind = 0; // 0 linear gradient, 1 stripes, other: lines in the pen colour
  TColor FillColor1 = 0;
  TColor FillColor2 = 0;
  std::int32_t FillAngle = 90;   // degrees: 90 puts FillColor1 at the top, 0 at the right
  std::int32_t BevelStyle = 0;   // 0 raised bevel, 1 gradient band, other: none
  std::int32_t BevelWidth = 0;   // <= 0: no bevel or band
  TColor BevelColor1 = 0xC0C0C0; // light colour, or the band's first colour
  TColor BevelColor2 = 0x808080; // shadow colour, or the band's second colour
  std::int32_t BorderWidth = 0;
  TColor BorderColor = 0;
  std::int32_t CornerSize = 0; // > 0: rounded, with corner ellipses of this size
};

// Draws the frame into `bitmap`. Leaves the inner area's region selected as the clip region
// of the bitmap's canvas, so that what is drawn next shows only inside it. Any failure is
// dropped; the bitmap keeps what was drawn until then.
void DrawBackgroundFrame(Bitmap& bitmap, const TBackgroundFrameStyle& style);

// Selects `region` (when given) as the clip region of the bitmap's canvas and draws the
// lines of a gradient across the whole bitmap: from colour1 to colour2 (kind 0), alternating
// between colour2 and colour1 (kind 1), or in the canvas's pen colour (other kinds), in the
// direction `angle` in degrees. Raises EInvalidOp for a bitmap without pixels.
void GradientFill(Bitmap& bitmap, std::int32_t kind, std::int32_t angle, TColor colour1,
                  TColor colour2, const Region* region);

} // namespace kinovaly
