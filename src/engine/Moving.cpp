#include "Moving.h"

#include "Rounding.h"
#include "Scene.h"
#include "Sprite.h"

namespace kinovaly {

namespace {

// Adds 1 as the 32-bit field does, wrapping at its end.
std::int32_t NextPixel(std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

} // namespace

TMovingStep::TMovingStep(TMoving& owner) : Owner(&owner) {}

TMovingStep::~TMovingStep() = default;

TMoving::TMoving(TKinovalyScene& scene) : Scene(&scene) {}

TMoving::~TMoving() = default;

void TMoving::SetStepIndex(std::int32_t index) {
  StepIndex = index >= 0 && static_cast<std::size_t>(index) < Steps.size() ? index : 0;
}

std::int32_t TMoving::GetStepIndex() {
  SetStepIndex(StepIndex);
  return StepIndex;
}

void TMoving::PrepareSteps(TSprite* sprite) {
  for (const auto& step : Steps) {
    step->Prepare(*Scene, sprite);
    PosX = step->OriginX;
    PosY = step->OriginY;
  }
  PosX = NextPixel(PosX);
}

std::int32_t TMoving::PixelX(double value) const {
  return RoundToInt32(AbsoluteCoords ? value : value * Scene->ScreenWidth / 100);
}

std::int32_t TMoving::PixelY(double value) const {
  return RoundToInt32(AbsoluteCoords ? value : value * Scene->ScreenHeight / 100);
}

} // namespace kinovaly
