// Preparing a step after it was read or set up: the Bounce step's start point and direction
// signs, and every step's pixel origin.

#include "Moving.h"

#include "platform/core/Random.h"

#include <cmath>

namespace kinovaly {

void TMovingStep::Prepare(TKinovalyScene& scene, TSprite* sprite) {
  if (Kind >= skScatter && Kind <= skBurst && sprite != nullptr) {
    SpawnEffectSprites(scene, *sprite);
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

} // namespace kinovaly
