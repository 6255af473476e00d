// A sprite's activity in a tick: whether it is shown (its periods, a hidden stay, the cycle
// limit of its path) and whether its picture changes.

#include "Frame.h"
#include "Rounding.h"
#include "Scene.h"
#include "Sprite.h"

namespace kinovaly {

bool TSprite::UpdateActivity() {
  const std::int32_t tick = Scene->CurrentTick;
  bool inactive = true;
  for (const TStartAndFinish& period : Periods()) {
    if (period.StartTick <= tick && tick <= period.FinishTick) {
      inactive = false;
    }
    // Every period that starts now restarts the animations, whatever the result.
    if (period.StartTick == tick) {
      for (const auto& frame : Frames()) {
        frame->FetchAnimationFrame(1);
      }
    }
  }
  if (Periods().empty()) {
    inactive = false;
  }

  // Outside its periods a sprite starts afresh each tick; hidden stays and the cycle limit
  // below hide it without a reset.
  if (inactive && !ContinueWhileHidden) {
    Moving->Travelled = 0;
    Moving->StepTicks = 0;
    Moving->StepIndex = 0;
    FrameTicks = 0;
    SetFrameIndex(0);
    for (const auto& frame : Frames()) {
      frame->AnimationTickCounter = 0;
    }
  }

  if (InHiddenStay()) {
    inactive = true;
  }
  // A copy follows the cycle limit of its parent's path; its own path keeps the default.
  const TMoving& limit = Parent != nullptr ? *Parent->Moving : *Moving;
  if (limit.VisibleCycles >= 0 && limit.VisibleCycles < Scene->CycleCount) {
    inactive = true;
  }

  // Either change of visibility moves the position, so the area is redrawn. Hidden itself is
  // set by Draw.
  if (Hidden && !inactive) {
    Hidden = false;
    Moving->PosX = Minus32(Moving->PosX, 1);
  } else if (!Hidden && inactive) {
    Moving->PosX = Minus32(Moving->PosX, 1);
  }
  return inactive;
}

bool TSprite::HasChanged(bool useCached) {
  TFrame* frame = CurrentFrame();
  if (frame == nullptr) {
    return false;
  }
  if (useCached) {
    return Moving->NeedsRedraw;
  }
  if (frame->HasMedia && !Hidden) {
    frame->FetchAnimationFrame(-1);
  }
  const bool changed = Moving->Changed || InEffectStep() || frame->ImageChanged;
  if (changed) {
    Moving->NeedsRedraw = true;
  }
  return changed;
}

} // namespace kinovaly
