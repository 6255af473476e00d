/*
 * Builds sprites either as originals that own their look or as copies that refer to a parent's
 * look. Every sprite owns a movement that points back at it, and effect copies are counted in
 * their scene while they are alive. The frame index is clamped differently for reading and for
 * setting.
 */
#include "Sprite.h"

#include "Frame.h"
#include "Scene.h"

namespace kinovaly {

TSprite::TSprite(TKinovalyScene& scene)
    : Parent(nullptr), Moving(std::make_unique<TMoving>(scene)), Scene(&scene),
      look_(std::in_place_type<TSpriteLook>) {
  // The movement is made before this sprite is finished, so its back pointer is set here.
  Moving->Sprite = this;
}

TSprite::TSprite(TSprite& parent)
    : Parent(&parent), Moving(std::make_unique<TMoving>(*parent.Scene)), Scene(parent.Scene),
      look_(std::ref(parent.Look())) {
  Moving->Sprite = this;
}

// The copies go with the movement, before the frames they show; then the look, frames first
// (a frame closes the scene's media player on its way out).
TSprite::~TSprite() { Moving.reset(); }

// Each effect copy adds one to the scene's count, and its destructor takes one away.
TEffectSprite::TEffectSprite(TSprite& parent) : TSprite(parent) { ++Scene->EffectSpriteCount; }

TEffectSprite::~TEffectSprite() { --Scene->EffectSpriteCount; }

TSpriteLook& TSprite::Look() {
  if (auto* own = std::get_if<TSpriteLook>(&look_)) {
    return *own;
  }
  return std::get<std::reference_wrapper<TSpriteLook>>(look_).get();
}

const TSpriteLook& TSprite::Look() const {
  if (const auto* own = std::get_if<TSpriteLook>(&look_)) {
    return *own;
  }
  return std::get<std::reference_wrapper<TSpriteLook>>(look_).get();
}

TFrame& TSprite::AddFrame() { return *Frames().emplace_back(std::make_unique<TFrame>(*this)); }

std::int32_t TSprite::CurrentFrameIndex() const {
  const auto count = static_cast<std::int32_t>(Frames().size());
  // An out-of-range index reads as the last frame; with no frames this gives -1, which
  // CurrentFrame turns into null.
  return FrameIndex >= 0 && FrameIndex < count ? FrameIndex : count - 1;
}

void TSprite::SetFrameIndex(std::int32_t index) {
  // Setting an out-of-range index picks frame 0; for example, 5 with three frames gives 0.
  FrameIndex = index >= 0 && static_cast<std::size_t>(index) < Frames().size() ? index : 0;
}

TFrame* TSprite::CurrentFrame() const {
  const std::int32_t index = CurrentFrameIndex();
  return index < 0 ? nullptr : Frames()[static_cast<std::size_t>(index)].get();
}

bool TSprite::InEffectStep() {
  const TMovingStep* step = Moving->CurrentStep();
  return step != nullptr && step->IsEffect();
}

bool TSprite::InHiddenStay() {
  const TMovingStep* step = Moving->CurrentStep();
  return step != nullptr && step->Kind == skStay && step->HiddenWhileStaying;
}

} // namespace kinovaly
