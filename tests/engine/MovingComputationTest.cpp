// The position computation of a path, tick by tick: Line, Bounce, Stay and Scatter steps,
// advancing from step to step, the scales, fitting to the scene, the anchor, the frame change,
// and what a look without commit may change.

#include "RunTimeFixtures.h"

#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace kinovaly {
namespace {

using test::Commit;

std::string Show(TPoint point) {
  return "(" + std::to_string(point.X) + ", " + std::to_string(point.Y) + ")";
}

// A path in pixels on a sprite of a 640 × 480 scene.
class MovingComputationTest : public testing::Test {
protected:
  test::RunTimeScene scene;
  TSprite& sprite = scene.AddSprite();
  TMoving& path = *sprite.Moving;
};

// A Line from (0, 0) to (100, 0) at 30 pixels per tick shows 30, 60, 90 and then exactly its
// end, 100, where the path advances. The scales follow the distance travelled before the move.
TEST_F(MovingComputationTest, ALineWalksToItsEndAndThenAdvances) {
  path.AddStep({.Kind = skLine,
                .X1 = 0,
                .Y1 = 0,
                .X2 = 100,
                .Y2 = 0,
                .SpeedFrom = 30,
                .SpeedTo = 30,
                .ScaleXFrom = 1,
                .ScaleXTo = 2},
               nullptr);
  path.AddStep({.Kind = skStay, .StartX = 7, .StartY = 8, .Duration = -1}, nullptr);
  const struct {
    std::int32_t X;
    double ScaleX;
    std::int32_t StepIndex;
  } ticks[] = {{30, 1.0, 0}, {60, 1.3, 0}, {90, 1.6, 0}, {100, 1.9, 1}};
  for (const auto& tick : ticks) {
    SCOPED_TRACE("x " + std::to_string(tick.X));
    EXPECT_EQ(path.ComputePosition(true), (TPoint{tick.X, 0}));
    EXPECT_TRUE(path.Changed);
    EXPECT_EQ(path.PosX, tick.X);
    EXPECT_DOUBLE_EQ(path.ScaleX, tick.ScaleX);
    EXPECT_EQ(path.StepIndex, tick.StepIndex);
    if (tick.X == 30) {
      EXPECT_EQ(path.ComputePosition(false).X, 60) << "a look is one move ahead";
      EXPECT_EQ(path.PosX, 30);
    }
  }
  EXPECT_EQ(path.Travelled, 0);
  EXPECT_EQ(path.ComputePosition(true), (TPoint{7, 8})) << "the next step";
}

// Speeds are pixels per tick, or with relative speed percent of the scene width rounded to
// whole pixels (W = 640: speed 1 moves Round(6.4) = 6, speed 0.07 moves Round(0.448) = 0 and
// the sprite never arrives). The speed changes along the segment from SpeedFrom to SpeedTo.
TEST_F(MovingComputationTest, SpeedsInPixelsOrPercentOfTheWidth) {
  const struct {
    const char* Name;
    bool AbsoluteSpeed;
    double SpeedFrom, SpeedTo;
    std::vector<std::int32_t> X;
  } cases[] = {
      {"relative speed 1", false, 1, 1, {6, 12, 18}},
      {"relative speed 0.07", false, 0.07, 0.07, std::vector<std::int32_t>(50, 0)},
      {"relative speed 1.25 to 1.25", false, 1.25, 1.25, {8, 16, 24}},
      {"pixels 10 to 30 over 600", true, 10, 30, {10, 20, 31}}, // 10, 10.33, 10.68
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TMoving& path = *scene.AddSprite().Moving;
    path.AbsoluteSpeed = c.AbsoluteSpeed;
    path.AddStep(
        {.Kind = skLine, .X2 = 600, .Y2 = 0, .SpeedFrom = c.SpeedFrom, .SpeedTo = c.SpeedTo},
        nullptr);
    path.AddStep({}, nullptr);
    path.SetStepIndex(0);
    for (std::int32_t x : c.X) {
      EXPECT_EQ(path.ComputePosition(true).X, x);
    }
    EXPECT_EQ(path.StepIndex, 0);
  }
}

// A Bounce moves from its start on the box edge along the slope of Angle, its quadrant from
// the direction signs the start point gave. At an edge the point is held on it, the sign
// across it flips, the path advances and the bounce point becomes the step's origin.
TEST_F(MovingComputationTest, BounceHoldsThePointOnTheEdgeAndFlipsTheSignAcrossIt) {
  const struct {
    const char* Name;
    double X1, Y1, X2, Y2, StartX, StartY;
    std::int32_t Angle;
    double Speed;
    int BounceTick;
    TPoint Point;
    std::int32_t DirX, DirY;
  } cases[] = {
      // 45 degrees at 20 pixels a tick: 14 a tick on each axis, 113 after 8 ticks.
      {"right edge", 0, 0, 100, 1000, 0, 100, 45, 20, 8, {100, 213}, -1, 1},
      {"left edge", 0, 0, 100, 1000, 100, 100, 45, 20, 8, {0, 213}, 1, 1},
      {"bottom edge", 0, 0, 1000, 100, 500, 0, 45, 20, 8, {613, 100}, 1, -1},
      {"top edge", 0, 0, 1000, 100, 500, 100, 45, 20, 8, {613, 0}, 1, 1},
      // The last sign test wins: (+1, +1), so it moves right off the right edge at once.
      {"top-right corner", 0, 0, 100, 100, 100, 0, 45, 20, 1, {100, 14}, -1, 1},
      // The cosine of 90 degrees is tiny but not 0: the motion is vertical.
      {"straight down at 90", 0, 0, 100, 100, 50, 0, 90, 10, 11, {50, 100}, 1, -1},
      // The tangent of 0 is exactly 0: the motion is horizontal.
      {"along the axis at 0", 0, 0, 100, 100, 0, 50, 0, 30, 4, {100, 50}, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TMoving& path = *scene.AddSprite().Moving;
    path.AddStep({.Kind = skBounce,
                  .X1 = c.X1,
                  .Y1 = c.Y1,
                  .X2 = c.X2,
                  .Y2 = c.Y2,
                  .StartX = c.StartX,
                  .StartY = c.StartY,
                  .Angle = c.Angle,
                  .SpeedFrom = c.Speed,
                  .SpeedTo = c.Speed},
                 nullptr);
    path.AddStep({.Duration = -1}, nullptr);
    path.SetStepIndex(0);
    const TMovingStep& bounce = *path.Steps[0];
    for (int tick = 1; tick < c.BounceTick; ++tick) {
      const TPoint point = path.ComputePosition(true);
      ASSERT_EQ(path.StepIndex, 0) << "tick " << tick << " at " << Show(point);
    }
    EXPECT_EQ(path.ComputePosition(true), c.Point);
    EXPECT_EQ((TPoint{path.PosX, path.PosY}), c.Point);
    EXPECT_EQ(bounce.DirX, c.DirX);
    EXPECT_EQ(bounce.DirY, c.DirY);
    EXPECT_EQ(path.StepIndex, 1);
    EXPECT_EQ(path.Travelled, 0);
    EXPECT_EQ((TPoint{bounce.OriginX, bounce.OriginY}), c.Point) << "bounces on from here";
  }
}

// A single Bounce step wraps to itself at every bounce and so keeps bouncing inside its box.
TEST_F(MovingComputationTest, ASingleBounceStepKeepsBouncing) {
  path.AddStep({.Kind = skBounce,
                .X1 = 0,
                .Y1 = 0,
                .X2 = 100,
                .Y2 = 100,
                .StartX = 100,
                .StartY = 0,
                .Angle = 45,
                .SpeedFrom = 20,
                .SpeedTo = 20},
               nullptr);
  EXPECT_EQ(Commit(path), (TPoint{100, 14}));
  EXPECT_EQ(Commit(path), (TPoint{86, 28})) << "back to the left from the bounce point";
  for (int tick = 0; tick < 200; ++tick) {
    const TPoint point = Commit(path);
    ASSERT_TRUE(point.X >= 0 && point.X <= 100 && point.Y >= 0 && point.Y <= 100) << Show(point);
  }
}

// Boxes of zero size: a Bounce holds the sprite at the corner without a change and never ends;
// a Line shows the corner for one tick and ends.
TEST_F(MovingComputationTest, BoxesOfZeroSize) {
  path.AddStep(
      {.Kind = skBounce, .X1 = 10, .Y1 = 20, .X2 = 10, .Y2 = 20, .StartX = 10, .StartY = 20},
      nullptr);
  path.AddStep({.Kind = skLine, .X1 = 30, .Y1 = 40, .X2 = 30, .Y2 = 40, .StartX = 30, .StartY = 40},
               nullptr);
  path.AddStep({.Duration = -1}, nullptr);
  path.SetStepIndex(0);
  path.PosX = 1;
  for (int tick = 0; tick < 5; ++tick) {
    EXPECT_EQ(Commit(path), (TPoint{10, 20}));
    EXPECT_FALSE(path.Changed);
    EXPECT_EQ(path.PosX, 1);
    EXPECT_EQ(path.StepIndex, 0);
  }
  path.SetStepIndex(1);
  EXPECT_EQ(Commit(path), (TPoint{30, 40}));
  EXPECT_TRUE(path.Changed);
  EXPECT_EQ(path.StepIndex, 2);
}

// A Stay lasts one tick for Duration 0 or 1, N + 1 ticks for N >= 2 with the scales reaching
// their end values on the last, one tick for negative values other than -1, and for ever for
// -1; without a positive Duration the scales are the start values.
TEST_F(MovingComputationTest, StayDurationsAndTheirScales) {
  const struct {
    const char* Name;
    std::int32_t Duration;
    std::vector<double> ScaleX; // one per committed tick
    bool Advances;              // after the last of them
  } cases[] = {
      {"duration 2", 2, {1, 1.5, 2}, true},
      {"duration 1", 1, {1}, true},
      {"duration 0", 0, {1}, true},
      {"duration -5", -5, {1}, true},
      {"duration -1", -1, std::vector<double>(40, 1), false},
      {"duration 4", 4, {1, 1.25, 1.5, 1.75, 2}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TMoving& path = *scene.AddSprite().Moving;
    path.AddStep({.Kind = skStay,
                  .StartX = 5,
                  .StartY = 6,
                  .ScaleXFrom = 1,
                  .ScaleXTo = 2,
                  .ScaleYFrom = 1,
                  .ScaleYTo = 3,
                  .Duration = c.Duration},
                 nullptr);
    path.AddStep({.Duration = -1}, nullptr);
    path.SetStepIndex(0);
    for (std::size_t i = 0; i < c.ScaleX.size(); ++i) {
      ASSERT_EQ(path.StepIndex, 0) << "tick " << i + 1;
      EXPECT_EQ(path.ComputePosition(true), (TPoint{5, 6}));
      EXPECT_DOUBLE_EQ(path.ScaleX, c.ScaleX[i]) << "tick " << i + 1;
      EXPECT_DOUBLE_EQ(path.ScaleY, 2 * c.ScaleX[i] - 1) << "tick " << i + 1;
    }
    EXPECT_EQ(path.StepIndex, c.Advances ? 1 : 0);
  }
}

// A Stay reports a change when the sprite is seen moving onto its origin, on the first tick of
// a Stay with a Duration, and while its scales change.
TEST_F(MovingComputationTest, WhenAStayReportsAChange) {
  const struct {
    const char* Name;
    bool HiddenWhileStaying;
    std::int32_t Duration, StepTicks, PosX;
    double ScaleXTo;
    bool Changed;
  } cases[] = {
      {"moves onto its origin", false, 0, 0, 9, 1, true},
      {"moves onto its origin unseen", true, 0, 0, 9, 1, false},
      {"first tick of a timed stay", true, 5, 0, 5, 1, true},
      {"a later tick", false, 5, 2, 5, 1, false},
      {"scales changing", false, 5, 2, 5, 3, true},
      {"scales of an endless stay", false, -1, 2, 5, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TMoving& path = *scene.AddSprite().Moving;
    path.AddStep({.Kind = skStay,
                  .StartX = 5,
                  .StartY = 6,
                  .ScaleXTo = c.ScaleXTo,
                  .Duration = c.Duration,
                  .HiddenWhileStaying = c.HiddenWhileStaying},
                 nullptr);
    path.StepTicks = c.StepTicks;
    path.PosX = c.PosX;
    path.ComputePosition(false);
    EXPECT_EQ(path.Changed, c.Changed);
  }
}

// A Scatter step shows a random point of its box for Duration + 1 ticks (one for 0, for ever
// for -1) and draws the next point on its last tick. The draws are scripted: fraction f
// gives Random(n) = floor(f × n), so 0.1 and 0.2 give (10, 10) in a 100 × 50 box.
TEST_F(MovingComputationTest, ScatterHoldsEachRandomPointDurationPlusOneTicks) {
  const struct {
    const char* Name;
    std::int32_t Duration;
    std::vector<double> Draws;
    std::vector<TPoint> Points; // one per committed tick
    std::vector<bool> Changed;
  } cases[] = {
      {"duration 0",
       0,
       {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8},
       {{10, 10}, {30, 20}, {50, 30}},
       {true, true, true}},
      {"duration 2",
       2,
       {0.1, 0.2, 0.3, 0.4},
       {{10, 10}, {10, 10}, {10, 10}, {30, 20}},
       {true, false, true, true}},
      {"duration -1",
       -1,
       {0.1, 0.2},
       {{10, 10}, {10, 10}, {10, 10}, {10, 10}},
       {true, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TMoving& path = *scene.AddSprite().Moving;
    path.AddStep({.Kind = skScatter,
                  .X1 = 0,
                  .Y1 = 0,
                  .X2 = 100,
                  .Y2 = 50,
                  .ScaleXFrom = 0.5,
                  .Duration = c.Duration},
                 nullptr);
    ScopedRandomDraws draws(c.Draws);
    for (std::size_t i = 0; i < c.Points.size(); ++i) {
      EXPECT_EQ(path.ComputePosition(true), c.Points[i]) << "tick " << i + 1;
      EXPECT_EQ(path.Changed, c.Changed[i]) << "tick " << i + 1;
      EXPECT_EQ(path.ScaleX, 0.5);
    }
    EXPECT_EQ(draws.Left(), 0u);
  }
}

// Line and Stay steps ask the Scatter step after them for a fresh point.
TEST_F(MovingComputationTest, AScatterAfterAStayStartsAtAFreshPoint) {
  path.AddStep({.Kind = skScatter, .X2 = 100, .Y2 = 100, .Duration = 0}, nullptr);
  path.AddStep({.Kind = skStay, .Duration = 0}, nullptr);
  path.SetStepIndex(0);
  ScopedRandomDraws draws({0.1, 0.1, 0.2, 0.2, 0.3, 0.3, 0.4, 0.4});
  EXPECT_EQ(Commit(path), (TPoint{10, 10}));
  Commit(path); // the Stay; the Scatter drew (20, 20) as it ended
  EXPECT_EQ(Commit(path), (TPoint{30, 30}));
  EXPECT_EQ(draws.Left(), 0u);
}

// The anchor is the point of the image placed on the path: a percentage of the drawn size,
// rounded half to even, or pixels.
TEST_F(MovingComputationTest, TheAnchorMovesThePoint) {
  const struct {
    const char* Name;
    std::int32_t Width, Height;
    bool AnchorInPercent;
    std::int32_t AnchorX, AnchorY;
    double Scale;
    TPoint Point;
  } cases[] = {
      {"centre of 40 x 20", 40, 20, true, 50, 50, 1, {80, 90}},
      {"centre at scale 2", 40, 20, true, 50, 50, 2, {60, 80}},
      {"quarter", 40, 20, true, 25, 50, 1, {90, 90}},
      {"halves to even", 41, 21, true, 50, 50, 1, {80, 90}}, // 20.5 and 10.5
      {"pixels", 40, 20, false, 5, -6, 2, {95, 106}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite({{c.Width, c.Height}});
    TMoving& path = *sprite.Moving;
    path.AnchorInPercent = c.AnchorInPercent;
    path.AnchorX = c.AnchorX;
    path.AnchorY = c.AnchorY;
    path.AddStep({.Kind = skStay,
                  .StartX = 100,
                  .StartY = 100,
                  .ScaleXFrom = c.Scale,
                  .ScaleXTo = c.Scale,
                  .ScaleYFrom = c.Scale,
                  .ScaleYTo = c.Scale},
                 nullptr);
    EXPECT_EQ(path.ComputePosition(true), c.Point);
    EXPECT_EQ(path.PosX, 100) << "the committed position is before the anchor";
  }
}

// Fitting to the 640 × 480 scene replaces the step's scales: one scale for both axes with
// KeepAspect, the larger one that still fits.
TEST_F(MovingComputationTest, FitToScreenScalesTheFrameToTheScene) {
  const struct {
    const char* Name;
    std::int32_t Width, Height;
    bool KeepAspect;
    double ScaleX, ScaleY;
    TRect Rect;
  } cases[] = {
      // 640 / 320 × 320 = 640 exceeds 480, so 480 / 320.
      {"square, keeping the aspect", 320, 320, true, 1.5, 1.5, {0, 0, 480, 480}},
      {"square, stretched", 320, 320, false, 2, 1.5, {0, 0, 640, 480}},
      {"wide, keeping the aspect", 320, 100, true, 2, 2, {0, 0, 640, 200}},
      {"tall, keeping the aspect", 100, 320, true, 1.5, 1.5, {0, 0, 150, 480}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite({{c.Width, c.Height}});
    TMoving& path = *sprite.Moving;
    path.FitToScreen = true;
    path.KeepAspect = c.KeepAspect;
    path.AddStep({.Kind = skStay, .ScaleXFrom = 0.5, .ScaleXTo = 0.5}, nullptr);
    path.ComputePosition(true);
    EXPECT_DOUBLE_EQ(path.ScaleX, c.ScaleX);
    EXPECT_DOUBLE_EQ(path.ScaleY, c.ScaleY);
    EXPECT_EQ(sprite.CurrentRect(), c.Rect);
  }
}

// Without steps the sprite sits at (0, 0); the position changes when it was elsewhere.
TEST_F(MovingComputationTest, APathWithoutStepsStaysAtTheOrigin) {
  path.PosX = 5;
  EXPECT_EQ(path.ComputePosition(false), (TPoint{0, 0}));
  EXPECT_TRUE(path.Changed);
  EXPECT_EQ(path.PosX, 5);
  EXPECT_EQ(Commit(path), (TPoint{0, 0}));
  EXPECT_TRUE(path.Changed);
  EXPECT_EQ(path.PosX, 0);
  Commit(path);
  EXPECT_FALSE(path.Changed);
}

// A still frame is current for DisplayTicks committed ticks (one for 0 or 1), and the tick in
// which it is replaced reports a change.
TEST_F(MovingComputationTest, StillFramesChangeAfterTheirDisplayTicks) {
  for (std::int32_t displayTicks : {3, 1, 0}) {
    test::AddStillFrame(sprite, 10, 10, displayTicks);
  }
  path.AddStep({.Kind = skStay, .Duration = -1, .HiddenWhileStaying = true}, nullptr);
  const struct {
    bool Changed;
    std::int32_t FrameIndex; // after the tick
  } ticks[] = {{true, 0}, {false, 0}, {true, 1}, {true, 2}, {true, 0}, {false, 0}};
  for (std::size_t i = 0; i < std::size(ticks); ++i) {
    SCOPED_TRACE("tick " + std::to_string(i + 1));
    path.ComputePosition(true);
    EXPECT_EQ(path.Changed, ticks[i].Changed);
    EXPECT_EQ(sprite.FrameIndex, ticks[i].FrameIndex);
  }
}

// What the committed state of a path is: everything a look without commit must leave alone.
struct CommittedState {
  double Travelled;
  std::int32_t StepTicks, StepIndex, PosX, PosY;
  std::int32_t FrameIndex, FrameTicks;
  std::vector<std::int32_t> Steps; // origins, and the signs of steps other than Lines

  friend bool operator==(const CommittedState&, const CommittedState&) = default;
};

CommittedState StateOf(const TSprite& sprite) {
  const TMoving& path = *sprite.Moving;
  CommittedState state{path.Travelled, path.StepTicks,    path.StepIndex,    path.PosX,
                       path.PosY,      sprite.FrameIndex, sprite.FrameTicks, {}};
  for (const auto& step : path.Steps) {
    state.Steps.insert(state.Steps.end(), {step->OriginX, step->OriginY});
    if (step->Kind != skLine) {
      state.Steps.insert(state.Steps.end(), {step->DirX, step->DirY});
    }
  }
  return state;
}

// A look (commit false) at a moment where a commit would bounce, end a step, draw a point or
// change the frame changes none of the committed state, draws no random number unless the
// Scatter point is due, and sets NeedsRedraw without ever clearing it.
TEST_F(MovingComputationTest, ALookChangesOnlyWhatItMay) {
  const struct {
    const char* Name;
    TStepParameters Step;
    int CommitsBefore;
    bool Draws;
  } cases[] = {
      {"bounce about to bounce",
       {.Kind = skBounce,
        .X2 = 100,
        .Y2 = 100,
        .StartX = 100,
        .Angle = 45,
        .SpeedFrom = 20,
        .SpeedTo = 20},
       0,
       false},
      {"line about to end",
       {.Kind = skLine, .X2 = 40, .Y2 = 0, .SpeedFrom = 30, .SpeedTo = 30},
       1,
       false},
      {"stay about to end", {.Kind = skStay, .ScaleXTo = 2, .Duration = 1}, 0, false},
      {"scatter with its point due", {.Kind = skScatter, .Duration = 0}, 0, true},
      {"scatter about to jump", {.Kind = skScatter, .Duration = 1}, 1, false},
      {"a kind without movement", {.Kind = 9}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite({{10, 10}, {10, 10}});
    sprite.Frames()[0]->DisplayTicks = 1;
    TMoving& path = *sprite.Moving;
    path.AddStep(c.Step, nullptr);
    path.AddStep({.Kind = skStay, .StartX = 300, .Duration = -1}, nullptr);
    path.SetStepIndex(0);
    {
      ScopedRandomDraws draws({0.5, 0.5, 0.5, 0.5});
      Commit(path, c.CommitsBefore);
    }
    path.NeedsRedraw = true;
    const CommittedState before = StateOf(sprite);
    ScopedRandomDraws draws({0.25, 0.25});
    path.ComputePosition(false);
    EXPECT_EQ(StateOf(sprite), before);
    EXPECT_TRUE(path.NeedsRedraw);
    EXPECT_EQ(draws.Left(), c.Draws ? 0u : 2u);
  }
}

// NeedsRedraw follows the last computation's change: a look only ever sets it, a committing
// computation clears it first.
TEST_F(MovingComputationTest, NeedsRedrawIsClearedOnlyByACommit) {
  path.AddStep({.Kind = skStay, .Duration = -1, .HiddenWhileStaying = true}, nullptr);
  Commit(path, 2);
  ASSERT_FALSE(path.Changed);
  path.NeedsRedraw = true;
  path.ComputePosition(false);
  EXPECT_TRUE(path.NeedsRedraw) << "a look without a change keeps it";
  Commit(path);
  EXPECT_FALSE(path.NeedsRedraw);
  path.Steps[0]->HiddenWhileStaying = false;
  path.PosX = 3;
  path.ComputePosition(false);
  EXPECT_TRUE(path.NeedsRedraw) << "a look with a change sets it";
}

} // namespace
} // namespace kinovaly
