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
#include "platform/gdi/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kinovaly {

class Bitmap;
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

// What a sprite shows and when: its frames and its visibility periods.
struct TSpriteLook {
  TSpriteLook() = default;
  TSpriteLook(const TSpriteLook&) = delete;
  TSpriteLook& operator=(const TSpriteLook&) = delete;

  TPeriodList Periods;
  TFrameList Frames;
};

class TSprite {
public:
  // A sprite of `scene` without periods, frames or steps.
  explicit TSprite(TKinovalyScene& scene);
  // Frees the movement (and with it the copies its effect steps made), then the frames, then
  // the periods.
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

  // The rectangle the sprite occupies now: the path's position (computed without commit) and
  // the current frame's size at the path's scales, 1 × 1 without frames.
  TRect CurrentRect();
  // Once per tick, and again from Draw: true when the sprite must not be shown now. Restarts
  // the frames' animation in a tick where a period starts; outside every period resets the
  // path and the frames unless ContinueWhileHidden; moves PosX one pixel left whenever the
  // result differs from Hidden, so that the area is redrawn.
  bool UpdateActivity();
  // Whether the sprite's picture changes in this tick; sets the path's NeedsRedraw when it
  // does. With `useCached`, the NeedsRedraw of the last computation. Otherwise a shown sprite's
  // current frame fetches its due animation image first, so every such call may advance it.
  bool HasChanged(bool useCached);
  // OldRectDone := value; a sprite already drawn in this tick then takes NewRect as DrawnRect.
  void SetOldRectDone(bool value);
  // Draws the sprite into `target` at CurrentRect (kept as NewRect), unless it is hidden or
  // becomes so now (then Hidden is set and nothing is drawn). DrawnRect becomes NewRect here
  // when the old area was composed first, else in SetOldRectDone. A failure while drawing
  // the frame is dropped.
  void Draw(Bitmap& target) { Draw(target, CurrentRect()); }
  // The same, given CurrentRect as the caller worked it out in this tick.
  void Draw(Bitmap& target, const TRect& current);
  // Moves on to the next frame when the current one is finished; called by a committing
  // position computation of a sprite with two or more frames. True only when an animated
  // frame finished.
  bool AdvanceFrame();

  // The current step of the path is an effect step: its copies move and show instead.
  bool InEffectStep();
  // The current step of the path is a Stay that hides the sprite.
  bool InHiddenStay();

  // A sprite's own; a spawned copy shows its parent's.
  TPeriodList& Periods() { return Look().Periods; }
  const TPeriodList& Periods() const { return Look().Periods; }
  TFrameList& Frames() { return Look().Frames; }
  const TFrameList& Frames() const { return Look().Frames; }

  TRect DrawnRect{};                // where the sprite was when the target was last updated for it
  TRect NewRect{};                  // computed when the sprite was drawn in the current tick
  bool OldRectDone = false;         // an update rectangle holding DrawnRect was composed this tick
  bool ContinueWhileHidden = false; // keeps movement and frame while outside its periods
  TSprite* const Parent;            // a spawned copy's original; nullptr for a sprite
  std::int32_t FrameIndex = 0;      // use CurrentFrameIndex and SetFrameIndex
  std::int32_t FrameTicks = 0;      // ticks the current still frame has been shown
  bool DrawnThisTick = false;
  std::unique_ptr<TMoving> Moving;
  bool Hidden = false;
  TKinovalyScene* Scene;
  std::uint8_t DisplayClass = 0; // 1: removed by the host right after loading
  std::string SpriteName;        // not used by the player

protected:
  // A spawned copy of `parent`: borrows its look.
  explicit TSprite(TSprite& parent);

private:
  TSpriteLook& Look();
  const TSpriteLook& Look() const;

  // A sprite owns its look. A copy only borrows its parent's: the copy belongs to a step of
  // the parent's path, so the look outlives it, and the copy holds nothing of it to free.
  std::variant<TSpriteLook, std::reference_wrapper<TSpriteLook>> look_;
};

// A copy of a sprite, spawned by an effect step of that sprite's own path, which owns it.
// Only a step makes one. It shows the sprite's frames and periods and follows a path of its
// own, which starts without steps. The scene counts its copies.
class TEffectSprite final : public TSprite {
public:
  ~TEffectSprite() override;

private:
  friend class TMovingStep;
  explicit TEffectSprite(TSprite& parent);
};

// The most copies a scene holds at once, about 60 MB of them: an effect step that asks for
// more fails the load rather than exhaust the memory.
inline constexpr std::int32_t MaxEffectSprites = 65536;

// The fewest bytes a sprite record takes: no periods, no frames, a movement without steps.
inline constexpr std::int64_t MinSpriteRecordSize = 4 + 4 + 4 + 4;
inline constexpr std::int64_t PeriodRecordSize = 8;

} // namespace kinovaly
