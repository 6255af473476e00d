#pragma once
// A sprite: a sequence of frames placed by a movement and shown only inside its visibility
// periods. TEffectSprite is a copy that an effect step spawns: it shares its parent's frames
// and periods and has a movement of its own.
//
// Sprite record: period count and periods (two int32 each), frame count and frames, the
// movement record, then from version 3 ContinueWhileHidden, from version 4 DisplayClass, from
// version 14 SpriteName.

#include "Moving.h"

#include "platform/core/Stream.h"
#include "platform/gdi/Region.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kinovaly {

class TFrame;
class TKinovalyScene;
class TSprite;

// A visibility period of a sprite: two inclusive scene ticks.
class TStartAndFinish {
public:
  explicit TStartAndFinish(TSprite& owner) : Owner(&owner) {}

  // Two int32, plain reads.
  void ReadFromStream(Stream& stream);

  std::int32_t StartTick = 1;
  std::int32_t FinishTick = 3;
  TSprite* Owner;
};

using TPeriodList = std::vector<TStartAndFinish>;
using TFrameList = std::vector<std::unique_ptr<TFrame>>;

class TSprite {
public:
  // A sprite of `scene` without periods, frames or steps.
  explicit TSprite(TKinovalyScene& scene);
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  // Reads the sprite record at the stream's position (its layout depends on
  // SceneVersionIndex). Frames that come back Skipped are dropped. Raises for a frame picture
  // that cannot be read and for counts that the bytes left cannot hold.
  void ReadFromStream(Stream& stream);

  // Appends a new frame whose Owner is this sprite.
  TFrame& AddFrame();
  // FrameIndex when it is that of a frame, else the last frame's index (-1 without frames).
  std::int32_t CurrentFrameIndex() const;
  // FrameIndex := index, or 0 when it is not that of a frame.
  void SetFrameIndex(std::int32_t index);
  // The frame at CurrentFrameIndex; nullptr without frames.
  TFrame* CurrentFrame() const;

  // Owned by a sprite; a spawned copy shows its parent's.
  TPeriodList& Periods() { return *periods_; }
  const TPeriodList& Periods() const { return *periods_; }
  TFrameList& Frames() { return *frames_; }
  const TFrameList& Frames() const { return *frames_; }

  TRect DrawnRect{}; // where the sprite was when the target was last updated for it
  TRect NewRect{};   // computed when the sprite was drawn in the current tick
  bool OldRectDone = false;
  bool ContinueWhileHidden = false; // keeps movement and frame while outside its periods
  TSprite* Parent = nullptr;        // a spawned copy's original
  std::int32_t FrameIndex = 0;      // use CurrentFrameIndex and SetFrameIndex
  std::int32_t FrameTicks = 0;      // ticks the current still frame has been shown
  bool DrawnThisTick = false;
  std::unique_ptr<TMoving> Moving;
  bool Hidden = false;
  TKinovalyScene* Scene;
  std::uint8_t DisplayClass = 0; // 1: removed by the host right after loading
  std::string SpriteName;        // not used by the player

protected:
  // A spawned copy: shares `parent`'s periods and frames.
  TSprite(TKinovalyScene& scene, TSprite& parent);

private:
  TPeriodList ownPeriods_;
  TFrameList ownFrames_;
  TPeriodList* periods_ = &ownPeriods_;
  TFrameList* frames_ = &ownFrames_;
};

class TEffectSprite : public TSprite {
public:
  // A copy of `parent` with its own movement, which starts without steps.
  explicit TEffectSprite(TSprite& parent);
};

// The fewest bytes a sprite record takes: no periods, no frames, a movement without steps.
inline constexpr std::int64_t MinSpriteRecordSize = 4 + 4 + 4 + 4;
inline constexpr std::int64_t PeriodRecordSize = 8;

} // namespace kinovaly
