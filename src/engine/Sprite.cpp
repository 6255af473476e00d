#include "Sprite.h"

#include "Frame.h"
#include "Scene.h"

namespace kinovaly {

TSprite::TSprite(TKinovalyScene& scene) : Moving(std::make_unique<TMoving>(scene)), Scene(&scene) {
  Moving->Sprite = this;
}

TSprite::TSprite(TKinovalyScene& scene, TSprite& parent) : TSprite(scene) {
  Parent = &parent;
  periods_ = &parent.Periods();
  frames_ = &parent.Frames();
}

// Frames go first: a frame closes the scene's media player on its way out.
TSprite::~TSprite() {
  ownFrames_.clear();
  Moving.reset();
  ownPeriods_.clear();
}

TEffectSprite::TEffectSprite(TSprite& parent) : TSprite(*parent.Scene, parent) {}

TFrame& TSprite::AddFrame() { return *Frames().emplace_back(std::make_unique<TFrame>(*this)); }

std::int32_t TSprite::CurrentFrameIndex() const {
  const auto count = static_cast<std::int32_t>(Frames().size());
  return FrameIndex >= 0 && FrameIndex < count ? FrameIndex : count - 1;
}

void TSprite::SetFrameIndex(std::int32_t index) {
  FrameIndex = index >= 0 && static_cast<std::size_t>(index) < Frames().size() ? index : 0;
}

TFrame* TSprite::CurrentFrame() const {
  const std::int32_t index = CurrentFrameIndex();
  return index < 0 ? nullptr : Frames()[static_cast<std::size_t>(index)].get();
}

} // namespace kinovaly
