// A sprite's rectangle and its drawing in a tick, with the bookkeeping of the area it was
// last drawn in. DrawnRect becomes NewRect exactly once in each tick in which the sprite is
// drawn: in Draw when its old area was composed first, or in SetOldRectDone when its old area
// is composed after the drawing.

#include "Frame.h"
#include "Rounding.h"
#include "Scene.h"
#include "Sprite.h"

#include <exception>

namespace kinovaly {

TRect TSprite::CurrentRect() {
  const TPoint point = Moving->ComputePosition(false);
  std::int32_t width = 1, height = 1;
  if (const TFrame* frame = CurrentFrame()) {
    width = RoundToPixel(frame->Width * Moving->ScaleX);
    height = RoundToPixel(frame->Height * Moving->ScaleY);
  }
  return {point.X, point.Y, Plus32(point.X, width), Plus32(point.Y, height)};
}

void TSprite::SetOldRectDone(bool value) {
  OldRectDone = value;
  if (value && DrawnThisTick) {
    DrawnRect = NewRect;
  }
}

void TSprite::Draw(Bitmap& target, const TRect& current) {
  NewRect = current;
  if (Hidden) {
    return;
  }
  if (UpdateActivity()) {
    Hidden = true;
    return;
  }
  DrawnThisTick = true;
  if (OldRectDone) {
    DrawnRect = NewRect;
  }
  if (TFrame* frame = CurrentFrame()) {
    try {
      frame->DrawFrame(target, NewRect.Left, NewRect.Top, Moving->ScaleX, Moving->ScaleY,
                       Scene->ScreenWidth, Scene->ScreenHeight);
    } catch (const std::exception&) {
      // The sprite stays undrawn in this tick; its rectangles are already kept.
    }
  }
}

} // namespace kinovaly
