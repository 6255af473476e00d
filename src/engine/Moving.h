#pragma once
// A sprite's path: TMoving holds an ordered list of TMovingStep items, played one after
// another in a loop, and the path-wide options (coordinate and speed units, the anchor point
// of the image, fitting to the scene size, the cycles after which the sprite is hidden).
//
// Step coordinates are in step units: percent of the scene's width (x) and height (y), or
// pixels with AbsoluteCoords. A step is prepared right after it is read, while the path-wide
// flags that follow the steps in the record still hold their defaults, and prepared again
// once the whole scene is read (PrepareSteps).

#include "platform/core/Stream.h"
#include "platform/gdi/Rect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kinovaly {

class TEffectSprite;
class TKinovalyScene;
class TMoving;
class TSprite;

enum TStepKind : std::int32_t {
  skBounce = 1,  // moves along a slope and bounces off the box edges
  skLine = 2,    // moves from its start point along the vector from the box's first corner
  skStay = 3,    // stays at its start point for Duration ticks while the scales change
  skScatter = 4, // shows at random points inside the box; as an effect, spawns copies
  skStream = 5,  // effect: copies cross the box in the direction Direction
  skBurst = 6,   // effect: copies fly from the box centre to its edges
};

// What a step is set up from: the fields that AddStep and SetupStep take, with the step
// constructor's defaults. Step units are percent or pixels by the path's AbsoluteCoords.
struct TStepParameters {
  std::int32_t Kind = skStay;              // a TStepKind; other codes are kept as read
  double X1 = 0, Y1 = 0, X2 = 40, Y2 = 40; // the box in step units; a Line's two corners
  // Start point in step units; StartX -1 asks a Bounce step for a random start on the edge.
  double StartX = 0, StartY = 0;
  std::int32_t Angle = 30; // slope of a Bounce step, degrees
  double SpeedFrom = 1, SpeedTo = 1;
  double ScaleXFrom = 1, ScaleXTo = 1;
  double ScaleYFrom = 1, ScaleYTo = 1;
  std::int32_t Duration = 9;    // ticks of a Stay or Scatter step; -1: endless
  std::int32_t CopyCount = 1;   // sprites an effect step spawns
  double AuxValue = 100;        // copied into the steps of spawned sprites only
  std::int32_t Direction = 270; // travel direction of a Stream step, degrees
  bool HiddenWhileStaying = false;
  std::int32_t MaxDelay = 10; // spawned sprites wait below this many ticks before they appear
  std::int32_t PercentFrom = 100, PercentTo = 100; // kept, not used by the player

  friend bool operator==(const TStepParameters&, const TStepParameters&) = default;
};

class TMovingStep : public TStepParameters {
public:
  // A step with the constructor's defaults, held by `owner`.
  explicit TMovingStep(TMoving& owner);
  // Destroys the sprites the step spawned.
  ~TMovingStep();
  TMovingStep(const TMovingStep&) = delete;
  TMovingStep& operator=(const TMovingStep&) = delete;

  // Reads the step record (its layout depends on SceneVersionIndex), then prepares the step.
  // Fields are plain reads: what the stream does not hold keeps its value.
  void ReadFromStream(Stream& stream, TKinovalyScene& scene, TSprite* sprite);

  // Derives the pixel origin from the start point, and for a Bounce step a random start on
  // the box edge (when StartX is -1) and the direction signs. An effect step (kinds 4 to 6)
  // prepared with `sprite`, the sprite whose path holds the step, first replaces its copies of
  // that sprite; the steps of the copies are prepared without a sprite. Raises EInvalidOp for
  // a start point or box that has no integer in pixels, and std::logic_error for a sprite
  // whose path does not hold the step.
  void Prepare(TKinovalyScene& scene, TSprite* sprite);

  // An effect step replaces its sprite on screen by its copies.
  bool IsEffect() const { return Kind > skStay; }

  // The box in pixels, recomputed by every position computation.
  std::int32_t PixelX1 = 0, PixelY1 = 0, PixelX2 = 0, PixelY2 = 0;
  std::int32_t OriginX = 0, OriginY = 0; // the start point in pixels, set by Prepare
  std::int32_t DirX = 0, DirY = 0;       // direction signs of Bounce and Line steps
  std::uint8_t AuxFlag = 0;              // kept, not used by the player
  // Extra1 to Extra10 of the record, kept and not used by the player.
  std::array<std::int32_t, 10> Extra = {8, 8, 50, 50, 6, 6, 6, 6, 0, 0};
  // The copies of the sprite, in creation order. They show that sprite's frames and periods,
  // which outlive them: the step belongs to that sprite's path.
  std::vector<std::unique_ptr<TEffectSprite>> EffectSprites;
  std::int32_t JumpX = 0, JumpY = 0; // the current random point of a Scatter step, pixels
  TMoving* Owner;

  // The start point as the record stores it: preparation may replace StartX and StartY by a
  // random point on the edge, and the record must still say -1 when it is written again.
  double StoredStartX = 0, StoredStartY = 0;

private:
  // The first stage of preparing an effect step: replaces its copies of the sprite.
  void SpawnEffectSprites(TSprite& sprite);
  // The two steps of a copy: a hidden wait of random length, then the motion.
  void AddScatterSteps(TMoving& copy);
  void AddStreamSteps(TMoving& copy);
  void AddBurstSteps(TMoving& copy);
  void ChooseBounceStart();
  void SetBounceDirection();
};

class TMoving {
public:
  // An empty path of `scene`, with the defaults below.
  explicit TMoving(TKinovalyScene& scene);
  ~TMoving();
  TMoving(const TMoving&) = delete;
  TMoving& operator=(const TMoving&) = delete;

  // Empties Steps and reads the movement record: the steps (each prepared with `sprite`, the
  // sprite being read, and the position put on its origin), then the path-wide fields.
  // Raises EReadError for more steps than the bytes left can hold.
  void ReadFromStream(Stream& stream, TSprite* sprite);

  // StepIndex := index, or 0 when the index is not that of a step.
  void SetStepIndex(std::int32_t index);
  // StepIndex, repaired to 0 when it is not that of a step; every reader of the current step
  // goes through here.
  std::int32_t GetStepIndex();
  // Steps[GetStepIndex()]; nullptr without steps.
  TMovingStep* CurrentStep();

  // Appends a step with the constructor's defaults, sets it up from `parameters` and returns
  // its index.
  std::int32_t AddStep(const TStepParameters& parameters, TSprite* sprite);
  // Stores `parameters` in `step`, prepares it with `sprite` and puts the position on its
  // origin.
  void SetupStep(TMovingStep& step, const TStepParameters& parameters, TSprite* sprite);
  // Sets up every step again from its own fields with `sprite` (recreating the copies of
  // effect steps), then moves the position one pixel right of the last step's origin, so
  // that the next position computation finds it changed.
  void PrepareSteps(TSprite* sprite);

  // The position of the sprite's image for the current step: one tick of movement with
  // `commit`; without it a look that changes only Changed, NeedsRedraw (set, never cleared),
  // the scales, the step's pixel box, a Line's direction signs and the Scatter point with
  // NeedJumpPoint. Runs the sprite's AdvanceFrame with `commit`. Never raises.
  TPoint ComputePosition(bool commit);

  // A value in step units as pixels: rounded as it is with AbsoluteCoords, else taken as a
  // percentage of the scene's width (x) or height (y). Raises EInvalidOp where no integer is.
  std::int32_t PixelX(double value) const;
  std::int32_t PixelY(double value) const;

  double Travelled = 0; // distance along the current Line or Bounce segment, pixels
  TKinovalyScene* Scene;
  std::int32_t StepTicks = 0; // ticks spent in the current Stay or Scatter step
  bool NeedJumpPoint = true;  // a Scatter step draws a new random point next time
  std::int32_t StepIndex = 0;
  bool AbsoluteCoords = false; // step coordinates in pixels rather than percent
  bool AbsoluteSpeed = true;   // speeds in pixels per tick rather than percent of the width
  std::int32_t AnchorX = 0, AnchorY = 0; // the point of the image placed on the path
  bool AnchorInPercent = true;           // anchor in percent of the drawn image size
  bool FitToScreen = false;
  bool KeepAspect = false;
  TSprite* Sprite = nullptr; // the sprite (or spawned copy) that owns this movement
  std::vector<std::unique_ptr<TMovingStep>> Steps;
  std::int32_t VisibleCycles = -1; // hidden once the scene's CycleCount exceeds it; <0: never
  std::int32_t PosX = 0, PosY = 0; // last committed position, pixels, before the anchor
  bool Changed = true;             // the last position computation found a visible change
  double ScaleX = 1, ScaleY = 1;
  bool NeedsRedraw = false; // the sprite must be redrawn; cleared by a committing computation

private:
  // Unrounded pixels of a value in step units.
  double UnitsX(double value) const;
  double UnitsY(double value) const;
  // Travelled := 0, StepTicks := 0, and on to the next step, the first after the last.
  void AdvanceStep();
  // The kinds' computations; each sets the point and the flags it names.
  TPoint ComputeBounce(TMovingStep& step, bool commit);
  TPoint ComputeLine(TMovingStep& step, bool commit);
  TPoint ComputeStay(TMovingStep& step, bool commit);
  TPoint ComputeScatter(TMovingStep& step, bool commit);
  // Speed and scales at `travelled` along a segment of length `length`, and the distance
  // travelled after this tick's move.
  double MoveAlong(const TMovingStep& step, double travelled, double length);
  void DrawJumpPoint(TMovingStep& step);
  // Fit to the scene, anchor and the frame change of the sprite's current frame.
  void Finish(TPoint& point, bool commit);
};

// The fewest bytes a step record takes at any version.
inline constexpr std::int64_t MinStepRecordSize = 87;

} // namespace kinovaly
