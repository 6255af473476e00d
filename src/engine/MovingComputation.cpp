// The position computation: one tick of a path, or with commit false a look at where the
// sprite is, which changes only Changed, NeedsRedraw (set), the scales, the step's pixel box,
// a Line's direction signs and the Scatter point with NeedJumpPoint.
//
// Bounce and Line steps move by a speed that changes linearly from SpeedFrom to SpeedTo along
// the segment, with the scales likewise; both compute the point from the distance after this
// tick's move, so a look made after a committing call is one move ahead of (PosX, PosY). Stay
// and Scatter steps count ticks. Every step's end advances the path, which wraps to its first
// step after the last. Positions are 32-bit fields: sums wrap, and a value with no integer
// is held at the end of the range, so that no tick ever raises.

#include "Frame.h"
#include "Moving.h"
#include "Rounding.h"
#include "Scene.h"
#include "Sprite.h"

#include "platform/core/Random.h"

#include <algorithm>
#include <cmath>

namespace kinovaly {

namespace {

// The length of the segment across a box in pixels.
double Diagonal(const TMovingStep& step) {
  const double width = static_cast<double>(step.PixelX2) - step.PixelX1;
  const double height = static_cast<double>(step.PixelY2) - step.PixelY1;
  return std::sqrt(width * width + height * height);
}

// origin + sign × distance, for a sign of +1 or -1.
std::int32_t Along(std::int32_t origin, std::int32_t sign, std::int32_t distance) {
  return sign < 0 ? Minus32(origin, distance) : Plus32(origin, distance);
}

} // namespace

TPoint TMoving::ComputePosition(bool commit) {
  Changed = false;
  TPoint point{PosX, PosY};
  if (TMovingStep* step = CurrentStep()) {
    step->PixelX1 = RoundToPixel(UnitsX(step->X1));
    step->PixelY1 = RoundToPixel(UnitsY(step->Y1));
    step->PixelX2 = RoundToPixel(UnitsX(step->X2));
    step->PixelY2 = RoundToPixel(UnitsY(step->Y2));
    switch (step->Kind) {
    case skBounce: point = ComputeBounce(*step, commit); break;
    case skLine: point = ComputeLine(*step, commit); break;
    case skStay: point = ComputeStay(*step, commit); break;
    case skScatter: point = ComputeScatter(*step, commit); break;
    default: break; // no movement: the point stays at the committed position
    }
  } else {
    point = {0, 0};
    Changed = PosX != 0 || PosY != 0;
    if (commit) {
      PosX = 0;
      PosY = 0;
    }
  }
  Finish(point, commit);
  if (commit) {
    NeedsRedraw = false;
  }
  if (Changed) {
    NeedsRedraw = true;
  }
  return point;
}

void TMoving::AdvanceStep() {
  Travelled = 0;
  StepTicks = 0;
  StepIndex = static_cast<std::size_t>(StepIndex) + 1 < Steps.size() ? StepIndex + 1 : 0;
}

double TMoving::MoveAlong(const TMovingStep& step, double travelled, double length) {
  const double part = travelled / length;
  const double speed = step.SpeedFrom + (step.SpeedTo - step.SpeedFrom) * part;
  ScaleX = step.ScaleXFrom + (step.ScaleXTo - step.ScaleXFrom) * part;
  ScaleY = step.ScaleYFrom + (step.ScaleYTo - step.ScaleYFrom) * part;
  const double distance =
      AbsoluteSpeed ? speed : static_cast<double>(RoundSaturated(speed * Scene->ScreenWidth / 100));
  return travelled + distance;
}

// From the origin along the slope of Angle, the quadrant given by the direction signs; at an
// edge of the box the point is held on the edge, the sign across it flips, and the path
// advances with the bounce point as the origin of the step it leaves. A single Bounce step
// thus keeps bouncing; a box of zero size holds the sprite at its corner for ever.
TPoint TMoving::ComputeBounce(TMovingStep& step, bool commit) {
  const double length = Diagonal(step);
  if (length == 0) {
    return {step.PixelX1, step.PixelY1};
  }
  const double travelled = MoveAlong(step, Travelled, length);
  const TSlopeParts parts = SplitAlongSlope(travelled, Slope(step.Angle));
  std::int32_t x = Plus32(step.OriginX, RoundToPixel(parts.X * step.DirX));
  std::int32_t y = Plus32(step.OriginY, RoundToPixel(parts.Y * step.DirY));
  Changed = true;
  if (!commit) {
    return {x, y};
  }
  bool bounced = false;
  if (step.PixelX1 > x) {
    x = step.PixelX1;
    step.DirX = -step.DirX;
    bounced = true;
  }
  if (step.PixelX2 < x) {
    x = step.PixelX2;
    step.DirX = -step.DirX;
    bounced = true;
  }
  if (step.PixelY2 < y) {
    y = step.PixelY2;
    step.DirY = -step.DirY;
    bounced = true;
  }
  if (step.PixelY1 > y) {
    y = step.PixelY1;
    step.DirY = -step.DirY;
    bounced = true;
  }
  PosX = x;
  PosY = y;
  Travelled = travelled;
  if (bounced) {
    AdvanceStep();
    step.OriginX = x;
    step.OriginY = y;
  }
  return {x, y};
}

// From the origin over the vector from the box's first corner to its second; the last point
// shown is the end of the line, and a box of zero size shows its corner for one tick.
TPoint TMoving::ComputeLine(TMovingStep& step, bool commit) {
  step.DirX = step.PixelX1 < step.OriginX ? -1 : 1;
  step.DirY = step.PixelY1 < step.OriginY ? -1 : 1;
  const double length = Diagonal(step);
  TPoint point{step.PixelX1, step.PixelY1};
  double travelled = 0;
  if (length != 0) {
    travelled = std::min(MoveAlong(step, Travelled, length), length);
    const double part = travelled / length;
    const double width = static_cast<double>(step.PixelX2) - step.PixelX1;
    const double height = static_cast<double>(step.PixelY2) - step.PixelY1;
    point.X = Along(step.OriginX, step.DirX, RoundToPixel(part * width));
    point.Y = Along(step.OriginY, step.DirY, RoundToPixel(part * height));
  }
  Changed = true;
  if (commit) {
    Travelled = travelled;
    PosX = point.X;
    PosY = point.Y;
    if (travelled >= length) {
      AdvanceStep();
    }
  }
  NeedJumpPoint = true;
  return point;
}

// At the origin while the scales change over the ticks: one tick for Duration 0 or 1, N + 1
// ticks for N >= 2 (the scales reach their end values on the last), one for negative values
// other than -1, and for ever for -1.
TPoint TMoving::ComputeStay(TMovingStep& step, bool commit) {
  if (step.Duration > 0 && (step.ScaleXFrom != step.ScaleXTo || step.ScaleYFrom != step.ScaleYTo)) {
    Changed = true;
    const double part = static_cast<double>(StepTicks) / step.Duration;
    ScaleX = step.ScaleXFrom + (step.ScaleXTo - step.ScaleXFrom) * part;
    ScaleY = step.ScaleYFrom + (step.ScaleYTo - step.ScaleYFrom) * part;
  } else {
    ScaleX = step.ScaleXFrom;
    ScaleY = step.ScaleYFrom;
  }
  const TPoint point{step.OriginX, step.OriginY};
  if (!step.HiddenWhileStaying && (PosX != point.X || PosY != point.Y)) {
    Changed = true;
  }
  if (step.Duration != 0 && StepTicks == 0) {
    Changed = true;
  }
  if (commit) {
    PosX = point.X;
    PosY = point.Y;
    StepTicks = Plus32(StepTicks, 1);
    if ((step.Duration < StepTicks && step.Duration != -1) || step.Duration == 1) {
      AdvanceStep();
    }
  }
  NeedJumpPoint = true;
  return point;
}

void TMoving::DrawJumpPoint(TMovingStep& step) {
  step.JumpX = Plus32(Random(Minus32(step.PixelX2, step.PixelX1)), step.PixelX1);
  step.JumpY = Plus32(Random(Minus32(step.PixelY2, step.PixelY1)), step.PixelY1);
}

// At a random point of the box, held Duration + 1 ticks (one tick for 0), for ever for -1. A
// Scatter step entered after a Line or Stay starts at a fresh point; the point is drawn even
// by a look without commit.
TPoint TMoving::ComputeScatter(TMovingStep& step, bool commit) {
  ScaleX = step.ScaleXFrom;
  ScaleY = step.ScaleYFrom;
  if (NeedJumpPoint) {
    DrawJumpPoint(step);
    NeedJumpPoint = false;
    Changed = true;
  }
  const TPoint point{step.JumpX, step.JumpY};
  if ((static_cast<std::int64_t>(StepTicks) + 1 > step.Duration && step.Duration != -1) ||
      StepTicks == 0) {
    Changed = true;
  }
  if (commit) {
    PosX = point.X;
    PosY = point.Y;
    StepTicks = Plus32(StepTicks, 1);
    if (step.Duration < StepTicks && step.Duration != -1) {
      DrawJumpPoint(step);
      AdvanceStep();
    }
  }
  return point;
}

// Only for a sprite with frames, by its current frame: the scales fitted to the scene, the
// anchor, and the frame change (the still frame whose last tick this is, or any frame
// AdvanceFrame moves on from).
void TMoving::Finish(TPoint& point, bool commit) {
  const TFrame* frame = Sprite != nullptr ? Sprite->CurrentFrame() : nullptr;
  if (frame == nullptr) {
    return;
  }
  const double frameWidth = frame->Width, frameHeight = frame->Height;
  const double width = Scene->ScreenWidth, height = Scene->ScreenHeight;
  if (FitToScreen) {
    if (KeepAspect) {
      const double scale =
          height >= width / frameWidth * frameHeight ? width / frameWidth : height / frameHeight;
      ScaleX = scale;
      ScaleY = scale;
    } else {
      ScaleX = width / frameWidth;
      ScaleY = height / frameHeight;
    }
  }
  if (AnchorInPercent) {
    point.X = Minus32(point.X, RoundToPixel(frameWidth * ScaleX * AnchorX / 100));
    point.Y = Minus32(point.Y, RoundToPixel(frameHeight * ScaleY * AnchorY / 100));
  } else {
    point.X = Minus32(point.X, AnchorX);
    point.Y = Minus32(point.Y, AnchorY);
  }
  if (Sprite->Frames().size() >= 2) {
    if (frame->DisplayTicks <= static_cast<std::int64_t>(Sprite->FrameTicks) + 1) {
      Changed = true;
    }
    if (commit && Sprite->AdvanceFrame()) {
      Changed = true;
    }
  }
}

} // namespace kinovaly
