// The scene's tick: the playlist and the clips' sound, every sprite's activity and movement,
// the changed areas recomposed on the target, and the time one tick on. Each call advances
// exactly one tick, however late it comes.

#include "Frame.h"
#include "Rounding.h"
#include "Scene.h"
#include "Sprite.h"

#include <exception>
#include <optional>

namespace kinovaly {

namespace {

// Clears InTick however the tick ends.
class TickGuard {
public:
  explicit TickGuard(bool& inTick) : inTick_(inTick) { inTick_ = true; }
  ~TickGuard() { inTick_ = false; }
  TickGuard(const TickGuard&) = delete;
  TickGuard& operator=(const TickGuard&) = delete;

private:
  bool& inTick_;
};

// The current frame's clip when that frame is a clip frame with a sound copy.
TAVIImage* ClipWithSound(const TSprite& sprite) {
  const TFrame* frame = sprite.CurrentFrame();
  if (frame == nullptr || !frame->HasMedia || frame->MediaKind != mkAVI) {
    return nullptr;
  }
  TAVIImage* clip = frame->Clip();
  return clip != nullptr && !clip->AudioCopy.empty() ? clip : nullptr;
}

// The update step of one sprite or spawned copy.
void UpdateOne(TSprite& sprite) {
  sprite.DrawnThisTick = false;
  sprite.UpdateActivity();
  sprite.SetOldRectDone(false);
  sprite.Moving->ComputePosition(true);
}

} // namespace

void TKinovalyScene::Tick() {
  if (RunsLeft == 0 || InTick) {
    return;
  }
  const TickGuard guard(InTick);
  ++TickSerial;
  if (SoundOn) {
    TickSound();
  }
  UpdateSprites();

  TUpdateList list = CollectUpdateRects();
  const TPaintList paint = PaintList();
  MergeUpdateRects(list, paint);

  BackBuffer->SetSize(ScreenWidth, ScreenHeight);
  if (TargetBitmap != nullptr) {
    Compose(TargetBitmap->GetCanvas(), list, paint);
  } else if (const WindowDC dc(TargetWindow); dc) {
    Compose(*dc, list, paint);
  }
  AdvanceTime();
}

// Any failure ends the sound step; the tick goes on.
void TKinovalyScene::TickSound() {
  try {
    if (MediaPlayer != nullptr) {
      TickPlaylist(Playlist, CurrentTick, NextAudioIndex, *MediaPlayer);
    }
    // A clip of a shown sprite starts its sound through the scene's player when it next shows
    // its first frame.
    for (const auto& sprite : SpriteList) {
      if (sprite->Hidden) {
        continue;
      }
      for (const auto& frame : sprite->Frames()) {
        if (TAVIImage* clip = frame->Clip(); clip != nullptr && frame->HasMedia) {
          clip->AttachedPlayer = MediaPlayer.get();
        }
      }
    }
    // A sprite hidden since the last tick no longer starts its clip's sound, and stops it
    // when it is what plays.
    for (const auto& sprite : SpriteList) {
      if (sprite->Frames().empty() || !sprite->HasChanged(true) || !sprite->Hidden) {
        continue;
      }
      if (TAVIImage* clip = ClipWithSound(*sprite)) {
        clip->AttachedPlayer = nullptr;
        if (MediaPlayer != nullptr && MediaPlayer->FileName == clip->AudioCopy) {
          MediaPlayer->Stop();
        }
      }
    }
  } catch (const std::exception&) {
    // The rest of the sound step is skipped.
  }
}

void TKinovalyScene::UpdateSprites() {
  for (const auto& sprite : SpriteList) {
    if (!sprite->InEffectStep()) {
      UpdateOne(*sprite);
      continue;
    }
    for (const auto& copy : sprite->Moving->CurrentStep()->EffectSprites) {
      UpdateOne(*copy);
    }
  }
}

void TKinovalyScene::AdvanceTime() {
  CurrentTick = Plus32(CurrentTick, 1);
  if (CurrentTick > CycleLength) {
    CurrentTick = 1;
    CycleCount = Plus32(CycleCount, 1);
    if (RepeatMode >= 0) {
      RunsLeft = Minus32(RunsLeft, 1);
    }
  }
}

} // namespace kinovaly
