/*
 * Tracks the path's current step, repairing a stale StepIndex to 0 on each read, and turns step
 * units into pixels by AbsoluteCoords and the scene size.
 */
#include "Moving.h"

#include "Rounding.h"
#include "Scene.h"
#include "Sprite.h"

namespace kinovaly {

TMovingStep::TMovingStep(TMoving& owner) : Owner(&owner) {}

TMovingStep::~TMovingStep() = default;

TMoving::TMoving(TKinovalyScene& scene) : Scene(&scene) {}

TMoving::~TMoving() = default;

void TMoving::SetStepIndex(std::int32_t index) {
  // With three steps, an index of 3 or -1 gives 0.
  StepIndex = index >= 0 && static_cast<std::size_t>(index) < Steps.size() ? index : 0;
}

std::int32_t TMoving::GetStepIndex() {
  SetStepIndex(StepIndex);
  return StepIndex;
}

TMovingStep* TMoving::CurrentStep() {
  return Steps.empty() ? nullptr : Steps[static_cast<std::size_t>(GetStepIndex())].get();
}

double TMoving::UnitsX(double value) const {
  // In percent, 50 on a 640-pixel-wide scene gives 320.
  return AbsoluteCoords ? value : value * Scene->ScreenWidth / 100;
}

double TMoving::UnitsY(double value) const {
  return AbsoluteCoords ? value : value * Scene->ScreenHeight / 100;
}

// Halves go to the even neighbour, so 12.5 gives 12.
std::int32_t TMoving::PixelX(double value) const { return RoundToInt32(UnitsX(value)); }

std::int32_t TMoving::PixelY(double value) const { return RoundToInt32(UnitsY(value)); }

} // namespace kinovaly
