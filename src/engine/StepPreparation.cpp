// Setting up and preparing steps: the Bounce step's start point and direction signs, every
// step's pixel origin, and the second round after loading, once the path-wide unit flags
// that follow the steps in the record are known.

#include "Moving.h"

#include "Rounding.h"

#include "platform/core/Random.h"

#include <cmath>

namespace kinovaly {

void TMovingStep::Prepare(TKinovalyScene&, TSprite* sprite) {
  if (Kind >= skScatter && Kind <= skBurst && sprite != nullptr) {
    SpawnEffectSprites(*sprite);
  }
  if (Kind == skBounce) {
    ChooseBounceStart();
    SetBounceDirection();
  }
  OriginX = Owner->PixelX(StartX);
  OriginY = Owner->PixelY(StartY);
  JumpX = OriginX;
  JumpY = OriginY;
}

// A start of -1 becomes a random point on one of the four edges, kept in the step so that a
// later preparation keeps it.
void TMovingStep::ChooseBounceStart() {
  if (StartX != -1) {
    return;
  }
  switch (Random(4)) {
  case 0:
    StartX = X1;
    StartY = Y1 + RandomFraction() * std::fabs(Y2 - Y1);
    break;
  case 1:
    StartX = X2;
    StartY = Y1 + RandomFraction() * std::fabs(Y2 - Y1);
    break;
  case 2:
    StartY = Y1;
    StartX = X1 + RandomFraction() * std::fabs(X2 - X1);
    break;
  default:
    StartY = Y2;
    StartX = X1 + RandomFraction() * std::fabs(X2 - X1);
    break;
  }
}

// The signs follow from the edge the start point lies on, each later test overriding the
// earlier ones; a start strictly inside the box keeps the signs it has.
void TMovingStep::SetBounceDirection() {
  if (StartX <= X1) {
    DirX = 1;
    DirY = 1;
  }
  if (StartX >= X2) {
    DirX = -1;
    DirY = 1;
  }
  if (StartY >= Y2) {
    DirX = 1;
    DirY = -1;
  }
  if (StartY <= Y1) {
    DirX = 1;
    DirY = 1;
  }
}

std::int32_t TMoving::AddStep(const TStepParameters& parameters, TSprite* sprite) {
  TMovingStep& step = *Steps.emplace_back(std::make_unique<TMovingStep>(*this));
  step.StoredStartX = parameters.StartX;
  step.StoredStartY = parameters.StartY;
  SetupStep(step, parameters, sprite);
  return static_cast<std::int32_t>(Steps.size() - 1);
}

void TMoving::SetupStep(TMovingStep& step, const TStepParameters& parameters, TSprite* sprite) {
  static_cast<TStepParameters&>(step) = parameters;
  step.Prepare(*Scene, sprite);
  PosX = step.OriginX;
  PosY = step.OriginY;
}

void TMoving::PrepareSteps(TSprite* sprite) {
  for (const auto& step : Steps) {
    SetupStep(*step, *step, sprite);
  }
  PosX = Plus32(PosX, 1);
}

} // namespace kinovaly
