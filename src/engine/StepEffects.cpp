// Effect steps (Scatter, Stream and Burst on a sprite) replace their sprite on screen by
// copies of it. Each copy gets a path of two steps built from the effect step's fields: a
// hidden Stay of random length (the start delay), then the motion: a Scatter step for a
// Scatter effect, a Line for Stream and Burst. A Stream copy crosses the box in the step's
// Direction, entering on one of the two edges that face its travel; a Burst copy flies from
// the box centre to a random point on one of its edges. Coordinates are in the effect step's
// units; the steps of a copy are prepared without a sprite, so a copy never spawns copies.

#include "Moving.h"

#include "Rounding.h"
#include "Scene.h"
#include "Sprite.h"

#include "platform/core/Errors.h"
#include "platform/core/Random.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kinovaly {

namespace {

// Random(|Round(extent)|): a whole number of step units along one side of the box.
std::int32_t RandomAlong(double extent) {
  const std::int64_t rounded = Round(extent);
  const auto magnitude =
      rounded < 0 ? 0 - static_cast<std::uint64_t>(rounded) : static_cast<std::uint64_t>(rounded);
  return Random(static_cast<std::int32_t>(magnitude));
}

double Square(double value) { return value * value; }

} // namespace

void TMovingStep::SpawnEffectSprites(TSprite& sprite) {
  if (&sprite != Owner->Sprite) {
    throw std::logic_error("an effect step copies the sprite whose path holds it");
  }
  EffectSprites.clear();
  const std::int32_t room = MaxEffectSprites - Owner->Scene->EffectSpriteCount;
  if (CopyCount > room) {
    throw Exception("effect step: " + std::to_string(CopyCount) + " copies, " +
                    std::to_string(room) + " more fit in the scene");
  }
  for (std::int32_t i = 0; i < CopyCount; ++i) {
    TEffectSprite& copy =
        *EffectSprites.emplace_back(std::unique_ptr<TEffectSprite>(new TEffectSprite(sprite)));
    TMoving& path = *copy.Moving;
    path.AbsoluteCoords = sprite.Moving->AbsoluteCoords;
    path.AbsoluteSpeed = sprite.Moving->AbsoluteSpeed;
    switch (Kind) {
    case skScatter: AddScatterSteps(path); break;
    case skStream: AddStreamSteps(path); break;
    default: AddBurstSteps(path); break;
    }
  }
}

namespace {

// Step A of a copy: a hidden Stay of a delay drawn below MaxDelay, in the effect's box and at
// its start point unless the caller moves them.
TStepParameters DelayStep(const TStepParameters& effect) {
  TStepParameters delay = effect;
  delay.Kind = skStay;
  delay.Duration = Random(effect.MaxDelay);
  delay.HiddenWhileStaying = true;
  delay.PercentFrom = 100;
  delay.PercentTo = 100;
  return delay;
}

// Step B of a copy: the motion, with the effect step's Duration and HiddenWhileStaying.
TStepParameters MotionStep(const TStepParameters& effect, TStepKind kind) {
  TStepParameters motion = effect;
  motion.Kind = kind;
  motion.PercentFrom = 100;
  motion.PercentTo = 100;
  return motion;
}

void SetBox(TStepParameters& step, double x1, double y1, double x2, double y2) {
  step.X1 = x1;
  step.Y1 = y1;
  step.X2 = x2;
  step.Y2 = y2;
}

void SetStart(TStepParameters& step, double x, double y) {
  step.StartX = x;
  step.StartY = y;
}

} // namespace

// Both steps keep the effect's box and start point; the copy shows at random points of the
// box, each held Duration + 1 ticks.
void TMovingStep::AddScatterSteps(TMoving& copy) {
  copy.AddStep(DelayStep(*this), nullptr);
  copy.AddStep(MotionStep(*this, skScatter), nullptr);
}

// Direction is measured counter-clockwise from the right as seen on screen; the entry edge
// table gives the signs of travel (sy = -1 is upwards) and, for each range of angles, the
// edge across the nearer axis for draws up to k and the other facing edge otherwise.
void TMovingStep::AddStreamSteps(TMoving& copy) {
  if (Direction < 0 || Direction > 360) {
    Direction = 270;
  }
  const std::int32_t a = Direction;
  const double t = Slope(a);
  const std::int32_t r = Random(45);

  enum Edge { Left, Right, Top, Bottom };
  struct Row {
    std::int32_t Last; // the range's last angle
    std::int32_t SignX, SignY;
    std::int32_t K;
    Edge Near, Far; // the entry edge for r <= K, and otherwise
  };
  const Row rows[] = {
      {45, +1, -1, a / 2, Bottom, Left},          {90, +1, -1, (90 - a) / 2, Left, Bottom},
      {135, -1, -1, (a - 91) / 2, Right, Bottom}, {180, -1, -1, (180 - a) / 2, Bottom, Right},
      {225, -1, +1, (a - 181) / 2, Top, Right},   {270, -1, +1, (270 - a) / 2, Right, Top},
      {314, +1, +1, (a - 271) / 2, Left, Top},    {360, +1, +1, (360 - a) / 2, Top, Left},
  };
  const Row* row = rows;
  while (a > row->Last) {
    ++row;
  }
  // Along the top and bottom edges a copy enters at a random distance from the corner its
  // travel comes from, along the left and right edges at a random distance from the top.
  double px = 0, py = 0;
  switch (r <= row->K ? row->Near : row->Far) {
  case Left:
    px = X1;
    py = Y1 + RandomAlong(Y2 - Y1);
    break;
  case Right:
    px = X2;
    py = Y1 + RandomAlong(Y2 - Y1);
    break;
  case Top:
    px = row->SignX > 0 ? X1 + RandomAlong(X2 - X1) : X2 - RandomAlong(X2 - X1);
    py = Y1;
    break;
  case Bottom:
    px = row->SignX > 0 ? X1 + RandomAlong(X2 - X1) : X2 - RandomAlong(X2 - X1);
    py = Y2;
    break;
  }

  // The copy travels the box diagonal, in whole step units, along the direction.
  const double diagonal =
      static_cast<double>(Round(std::sqrt(Square(std::fabs(static_cast<double>(Round(Y2 - Y1)))) +
                                          Square(std::fabs(static_cast<double>(Round(X2 - X1)))))));
  const TSlopeParts parts = SplitAlongSlope(diagonal, t);
  const double qx = px + static_cast<double>(Round(parts.X * row->SignX));
  const double qy = py + static_cast<double>(Round(parts.Y * row->SignY));

  TStepParameters delay = DelayStep(*this);
  SetBox(delay, px, py, qx, qy);
  SetStart(delay, px, py);
  copy.AddStep(delay, nullptr);
  TStepParameters line = MotionStep(*this, skLine);
  SetBox(line, px, py, qx, qy);
  SetStart(line, px, py);
  copy.AddStep(line, nullptr);
}

// The copy waits at the box centre, then flies to a random point on one of the four edges;
// the Line's box runs from the centre to that point with its corners ordered so that the
// Line's direction rule gives the way out.
void TMovingStep::AddBurstSteps(TMoving& copy) {
  const double mx = X1 + static_cast<double>(Round(std::fabs(X2 - X1) / 2));
  const double my = Y1 + static_cast<double>(Round(std::fabs(Y2 - Y1) / 2));

  TStepParameters delay = DelayStep(*this);
  SetStart(delay, mx, my);
  copy.AddStep(delay, nullptr);

  TStepParameters line = MotionStep(*this, skLine);
  SetStart(line, mx, my);
  switch (Random(4)) {
  case 0: { // left
    const double v = Y1 + RandomFraction() * std::fabs(Y2 - Y1);
    SetBox(line, mx, v > my ? my : v, X1, v > my ? v : my);
    break;
  }
  case 1: { // right
    const double v = Y1 + RandomFraction() * std::fabs(Y2 - Y1);
    SetBox(line, mx, v > my ? my : v, X2, v > my ? v : my);
    break;
  }
  case 2: { // top
    const double v = X1 + RandomFraction() * std::fabs(X2 - X1);
    SetBox(line, v > mx ? mx : v, Y1, v > mx ? v : mx, my);
    break;
  }
  default: { // bottom
    const double v = X1 + RandomFraction() * std::fabs(X2 - X1);
    SetBox(line, v > mx ? mx : v, my, v > mx ? v : mx, Y2);
    break;
  }
  }
  copy.AddStep(line, nullptr);
}

} // namespace kinovaly
