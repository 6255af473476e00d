// Effect steps: the copies they make of their sprite, each with a hidden wait of random length
// and a motion (Scatter at random points, Stream across the box, Burst from its centre to an
// edge), the second preparation after loading, and runs that repeat with a seed.

#include "RunTimeFixtures.h"
#include "SceneFixtures.h"

#include "engine/Rounding.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <type_traits>

namespace kinovaly {

void PrintTo(const TStepParameters& step, std::ostream* out) {
  *out << "{Kind " << step.Kind << ", box (" << step.X1 << ", " << step.Y1 << ")-(" << step.X2
       << ", " << step.Y2 << "), start (" << step.StartX << ", " << step.StartY << "), Angle "
       << step.Angle << ", speed " << step.SpeedFrom << "-" << step.SpeedTo << ", scales "
       << step.ScaleXFrom << "-" << step.ScaleXTo << " " << step.ScaleYFrom << "-" << step.ScaleYTo
       << ", Duration " << step.Duration << ", CopyCount " << step.CopyCount << ", AuxValue "
       << step.AuxValue << ", Direction " << step.Direction << ", hidden "
       << step.HiddenWhileStaying << ", MaxDelay " << step.MaxDelay << ", percent "
       << step.PercentFrom << "-" << step.PercentTo << "}";
}

namespace {

// Copies are made only by the steps of their sprite's own path.
static_assert(!std::is_constructible_v<TEffectSprite, TSprite&>);

using test::Commit;

const TStepParameters& ParametersOf(const TMovingStep& step) { return step; }

// A sprite with one frame in a 640 × 480 scene, its path in pixels.
class StepEffectsTest : public testing::Test {
protected:
  // The copies of the step at `index` of the sprite's path.
  const std::vector<std::unique_ptr<TEffectSprite>>& CopiesOf(std::size_t index = 0) {
    return path.Steps[index]->EffectSprites;
  }

  test::RunTimeScene scene;
  TSprite& sprite = scene.AddSprite({{10, 10}});
  TMoving& path = *sprite.Moving;
};

// Every copy shows the sprite's frames and periods, has a path of its own with the sprite's
// unit flags and otherwise the defaults (no anchor, no fitting, no cycle limit), and two steps
// from the effect step's fields: a hidden Stay for a delay drawn below MaxDelay, then the
// motion with the effect's Duration. The copies' steps make no copies of their own.
TEST_F(StepEffectsTest, AScatterStepMakesCopiesThatWaitHiddenThenScatter) {
  path.AbsoluteSpeed = false;
  path.AnchorX = 50;
  path.FitToScreen = true;
  path.VisibleCycles = 3;
  const TStepParameters effect{.Kind = skScatter,
                               .X1 = 10,
                               .Y1 = 20,
                               .X2 = 110,
                               .Y2 = 70,
                               .StartX = 15,
                               .StartY = 25,
                               .Angle = 12,
                               .SpeedFrom = 2,
                               .SpeedTo = 3,
                               .ScaleXFrom = 0.5,
                               .ScaleXTo = 0.75,
                               .ScaleYFrom = 1.5,
                               .ScaleYTo = 2,
                               .Duration = 4,
                               .CopyCount = 3,
                               .AuxValue = 55.5,
                               .Direction = 90,
                               .HiddenWhileStaying = false,
                               .MaxDelay = 10,
                               .PercentFrom = 80,
                               .PercentTo = 90};
  ScopedRandomDraws draws({0.35, 0.0, 0.95});
  path.AddStep(effect, &sprite);
  EXPECT_EQ(draws.Left(), 0u);

  ASSERT_EQ(CopiesOf().size(), 3u);
  const std::int32_t delays[] = {3, 0, 9};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("copy " + std::to_string(i));
    TEffectSprite& copy = *CopiesOf()[i];
    EXPECT_EQ(copy.Parent, &sprite);
    EXPECT_EQ(copy.Scene, &scene);
    EXPECT_EQ(&copy.Frames(), &sprite.Frames());
    EXPECT_EQ(&copy.Periods(), &sprite.Periods());
    const TMoving& own = *copy.Moving;
    EXPECT_EQ(own.Sprite, &copy);
    EXPECT_TRUE(own.AbsoluteCoords);
    EXPECT_FALSE(own.AbsoluteSpeed);
    EXPECT_EQ(own.AnchorX, 0);
    EXPECT_FALSE(own.FitToScreen);
    EXPECT_EQ(own.VisibleCycles, -1);
    ASSERT_EQ(own.Steps.size(), 2u);

    TStepParameters wait = effect;
    wait.Kind = skStay;
    wait.Duration = delays[i];
    wait.HiddenWhileStaying = true;
    wait.PercentFrom = wait.PercentTo = 100;
    EXPECT_EQ(ParametersOf(*own.Steps[0]), wait);
    TStepParameters scatter = effect;
    scatter.PercentFrom = scatter.PercentTo = 100;
    EXPECT_EQ(ParametersOf(*own.Steps[1]), scatter);
    for (const auto& step : own.Steps) {
      EXPECT_TRUE(step->EffectSprites.empty());
      EXPECT_EQ(step->Extra[0], 8) << "fields AddStep does not take keep their defaults";
    }
    EXPECT_EQ(own.PosX, 15) << "on the motion step's origin";
  }
}

// A copy of a Stream with its delay d waits hidden for d + 1 ticks at its start, crosses the
// box on its Line, and waits again.
TEST_F(StepEffectsTest, AStreamCopyWaitsHiddenThenCrossesTheBoxAndWaitsAgain) {
  ScopedRandomDraws draws({0.5, 0.25, 0.3}); // r 22: the top edge, rw 25, delay 3
  path.AddStep({.Kind = skStream,
                .X2 = 100,
                .Y2 = 100,
                .SpeedFrom = 47,
                .SpeedTo = 47,
                .CopyCount = 1,
                .Direction = 270},
               &sprite);
  ASSERT_EQ(CopiesOf().size(), 1u);
  TEffectSprite& copy = *CopiesOf()[0];
  const struct {
    bool Inactive;
    TPoint Point;
  } ticks[] = {{true, {75, 0}},   {true, {75, 0}},   {true, {75, 0}},    {true, {75, 0}},
               {false, {75, 47}}, {false, {75, 94}}, {false, {75, 141}}, {true, {75, 0}}};
  for (std::size_t i = 0; i < std::size(ticks); ++i) {
    SCOPED_TRACE("tick " + std::to_string(i + 1));
    EXPECT_EQ(copy.UpdateActivity(), ticks[i].Inactive);
    EXPECT_EQ(copy.Moving->ComputePosition(true), ticks[i].Point);
  }
}

// The entry edge of a Stream copy (box (0, 0)-(100, 100), rw and rh drawn as 20): for each
// range of Direction, draws up to k pick the first edge of its row, later draws the other; the
// copy travels the diagonal, D = 141, in the direction's quadrant.
TEST_F(StepEffectsTest, StreamCopiesEnterOnAnEdgeFacingTheirTravel) {
  const struct {
    std::int32_t Direction, R;
    TPoint P;
    std::int32_t SignX, SignY; // of Q - P
  } cases[] = {
      {30, 15, {20, 100}, 1, -1},   {30, 16, {0, 20}, 1, -1},     {45, 22, {20, 100}, 1, -1},
      {46, 22, {0, 20}, 1, -1},     {60, 15, {0, 20}, 1, -1},     {60, 16, {20, 100}, 1, -1},
      {90, 0, {0, 20}, 0, -1},      {91, 0, {100, 20}, -1, -1},   {91, 1, {80, 100}, -1, -1},
      {120, 14, {100, 20}, -1, -1}, {120, 15, {80, 100}, -1, -1}, {150, 15, {80, 100}, -1, -1},
      {150, 16, {100, 20}, -1, -1}, {210, 14, {80, 0}, -1, 1},    {210, 15, {100, 20}, -1, 1},
      {240, 15, {100, 20}, -1, 1},  {240, 16, {80, 0}, -1, 1},    {300, 14, {0, 20}, 1, 1},
      {300, 15, {20, 0}, 1, 1},     {314, 21, {0, 20}, 1, 1},     {315, 22, {20, 0}, 1, 1},
      {330, 15, {20, 0}, 1, 1},     {330, 16, {0, 20}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.Direction) + ", r " + std::to_string(c.R));
    ScopedRandomDraws draws({(c.R + 0.5) / 45, 0.2, 0.5});
    const std::int32_t index = path.AddStep(
        {.Kind = skStream, .X2 = 100, .Y2 = 100, .CopyCount = 1, .Direction = c.Direction},
        &sprite);
    EXPECT_EQ(draws.Left(), 0u);
    const TMovingStep& line = *CopiesOf(static_cast<std::size_t>(index))[0]->Moving->Steps[1];
    EXPECT_EQ(line.Kind, skLine);
    EXPECT_EQ((TPoint{line.OriginX, line.OriginY}), c.P);
    const double dx = line.X2 - line.X1, dy = line.Y2 - line.Y1;
    EXPECT_EQ((dx > 0) - (dx < 0), c.SignX) << dx;
    EXPECT_EQ((dy > 0) - (dy < 0), c.SignY) << dy;
    EXPECT_NEAR(std::hypot(dx, dy), 141, 0.75);
  }
}

// Along the axes the slope is computed as it is, with a cosine or sine that is tiny rather than
// 0: the copy still travels straight. Directions outside 0 to 360 become 270, stored in the
// step, as the copies are made.
TEST_F(StepEffectsTest, StreamEndPointsAlongTheAxesAndTheDirectionRepair) {
  const struct {
    std::int32_t Direction, R;
    TPoint P, Q;
    std::int32_t StoredDirection;
  } cases[] = {
      {0, 0, {20, 100}, {161, 100}, 0},  {45, 0, {20, 100}, {120, 0}, 45},
      {90, 1, {20, 100}, {20, -41}, 90}, {180, 0, {80, 100}, {-61, 100}, 180},
      {270, 1, {80, 0}, {80, 141}, 270}, {270, 0, {100, 20}, {100, 161}, 270},
      {360, 0, {20, 0}, {161, 0}, 360},  {400, 1, {80, 0}, {80, 141}, 270},
      {-1, 1, {80, 0}, {80, 141}, 270},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.Direction) + ", r " + std::to_string(c.R));
    ScopedRandomDraws draws({(c.R + 0.5) / 45, 0.2, 0.5});
    const std::int32_t index = path.AddStep(
        {.Kind = skStream, .X2 = 100, .Y2 = 100, .CopyCount = 1, .Direction = c.Direction},
        &sprite);
    const TMovingStep& effect = *path.Steps[static_cast<std::size_t>(index)];
    EXPECT_EQ(effect.Direction, c.StoredDirection);
    for (const auto& step : CopiesOf(static_cast<std::size_t>(index))[0]->Moving->Steps) {
      EXPECT_EQ((TPoint{RoundToPixel(step->X1), RoundToPixel(step->Y1)}), c.P);
      EXPECT_EQ((TPoint{RoundToPixel(step->X2), RoundToPixel(step->Y2)}), c.Q);
      EXPECT_EQ((TPoint{RoundToPixel(step->StartX), RoundToPixel(step->StartY)}), c.P);
      EXPECT_EQ(step->Direction, c.StoredDirection) << "copied after the repair";
    }
  }
}

// The repair happens as each copy is made, so a Stream without copies keeps its Direction.
TEST_F(StepEffectsTest, AStreamWithoutCopiesKeepsItsDirection) {
  path.AddStep({.Kind = skStream, .CopyCount = 0, .Direction = 400}, &sprite);
  EXPECT_EQ(path.Steps[0]->Direction, 400);
  EXPECT_TRUE(CopiesOf().empty());
}

// A Burst copy (box (0, 0)-(100, 50), centre (50, 25)) waits at the centre, then flies to a
// point on the drawn edge: its Line's box runs from the centre to that point, corners ordered
// so that the Line's direction rule leads outwards.
TEST_F(StepEffectsTest, BurstCopiesFlyFromTheCentreToAnEdge) {
  const struct {
    const char* Edge;
    std::int32_t R;
    double Fraction; // along the edge
    double X1, Y1, X2, Y2;
    TPoint End;
  } cases[] = {
      {"left", 0, 0.2, 50, 10, 0, 25, {0, 10}},
      {"right", 1, 0.2, 50, 10, 100, 25, {100, 10}},
      {"right, below the centre", 1, 0.8, 50, 25, 100, 40, {100, 40}},
      {"top", 2, 0.7, 50, 0, 70, 25, {70, 0}},
      {"bottom", 3, 0.3, 30, 25, 50, 50, {30, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Edge);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite({{10, 10}});
    TMoving& path = *sprite.Moving;
    ScopedRandomDraws draws({0.0, (c.R + 0.5) / 4, c.Fraction}); // delay 0, edge, position
    path.AddStep({.Kind = skBurst,
                  .X2 = 100,
                  .Y2 = 50,
                  .SpeedFrom = 7,
                  .SpeedTo = 7,
                  .Duration = 5,
                  .CopyCount = 1},
                 &sprite);
    EXPECT_EQ(draws.Left(), 0u);
    TMoving& copy = *path.Steps[0]->EffectSprites[0]->Moving;
    const TMovingStep& wait = *copy.Steps[0];
    EXPECT_EQ((TStepParameters{.X1 = wait.X1,
                               .Y1 = wait.Y1,
                               .X2 = wait.X2,
                               .Y2 = wait.Y2,
                               .StartX = wait.StartX,
                               .StartY = wait.StartY}),
              (TStepParameters{.X1 = 0, .Y1 = 0, .X2 = 100, .Y2 = 50, .StartX = 50, .StartY = 25}));
    EXPECT_EQ(wait.Duration, 0);
    const TMovingStep& line = *copy.Steps[1];
    EXPECT_EQ(line.Kind, skLine);
    EXPECT_EQ(line.Duration, 5);
    EXPECT_EQ((TStepParameters{.X1 = line.X1,
                               .Y1 = line.Y1,
                               .X2 = line.X2,
                               .Y2 = line.Y2,
                               .StartX = line.StartX,
                               .StartY = line.StartY}),
              (TStepParameters{
                  .X1 = c.X1, .Y1 = c.Y1, .X2 = c.X2, .Y2 = c.Y2, .StartX = 50, .StartY = 25}));

    EXPECT_EQ(Commit(copy), (TPoint{50, 25})) << "the wait";
    TPoint point;
    int ticks = 0;
    do {
      point = Commit(copy);
      ASSERT_LT(++ticks, 20);
    } while (copy.StepIndex == 1);
    EXPECT_EQ(point, c.End);
  }
}

// CopyCount 0 or less makes no copies, MaxDelay 0 gives every copy a delay of 0, and a kind
// beyond 6 makes none but still holds its sprite in an effect step.
TEST_F(StepEffectsTest, CountsAndKindsThatMakeNoCopiesOrNoDelay) {
  const struct {
    const char* Name;
    TStepParameters Step;
    std::size_t Copies;
  } cases[] = {
      {"no copies", {.Kind = skScatter, .CopyCount = 0}, 0},
      {"negative count", {.Kind = skBurst, .CopyCount = -2}, 0},
      {"no delay", {.Kind = skBurst, .CopyCount = 4, .MaxDelay = 0}, 4},
      {"kind 7", {.Kind = 7, .CopyCount = 4}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite({{10, 10}});
    sprite.Moving->AddStep(c.Step, &sprite);
    const auto& copies = sprite.Moving->Steps[0]->EffectSprites;
    EXPECT_EQ(copies.size(), c.Copies);
    for (const auto& copy : copies) {
      EXPECT_EQ(copy->Moving->Steps[0]->Duration, 0);
    }
    EXPECT_TRUE(sprite.InEffectStep());
  }
}

// Preparing again replaces the copies: however often, the step holds CopyCount of them. The
// old copies go with their paths (the sanitizer build checks that nothing stays behind).
TEST_F(StepEffectsTest, PreparingAgainLeavesExactlyCopyCountCopies) {
  path.AddStep({.Kind = skStream, .X2 = 100, .Y2 = 100, .CopyCount = 5}, &sprite);
  path.AddStep({.Kind = skScatter, .CopyCount = 2}, &sprite);
  for (int round = 0; round < 3; ++round) {
    path.PrepareSteps(&sprite);
    EXPECT_EQ(CopiesOf(0).size(), 5u);
    EXPECT_EQ(CopiesOf(1).size(), 2u);
  }
}

// Copies belong to the path of the sprite they show: a step refuses to copy another sprite.
TEST_F(StepEffectsTest, AStepCopiesOnlyTheSpriteWhosePathHoldsIt) {
  TSprite& other = scene.AddSprite({{10, 10}});
  EXPECT_THROW(path.AddStep({.Kind = skScatter}, &other), std::logic_error);
}

// A sprite with copies goes whole: its copies before the frames and periods they show.
TEST_F(StepEffectsTest, ASpriteGoesWithItsCopies) {
  sprite.Periods().emplace_back(sprite);
  path.AddStep({.Kind = skBurst, .CopyCount = 3}, &sprite);
  for (const auto& copy : CopiesOf()) {
    copy->UpdateActivity();
    copy->Moving->ComputePosition(true);
  }
  scene.SpriteList.clear();
  EXPECT_TRUE(scene.SpriteList.empty());
}

// A Stream step (four copies, Direction 400) of a sprite whose path is in pixels, loaded from a
// file: the copies made while reading, with the flags still at their defaults, are replaced
// after loading by copies in pixels, and the step says 270.
TEST(StepEffectsLoading, CopiesAreMadeAgainWithTheFinalUnitFlags) {
  SceneRecord record;
  SpriteRecord& sprite = record.Sprites.emplace_back();
  sprite.Frames.emplace_back().Bitmap = test::BmpFile(4, 4);
  StepRecord stream;
  stream.Kind = skStream;
  stream.X2 = 100;
  stream.Y2 = 100;
  stream.CopyCount = 4;
  stream.Direction = 400;
  sprite.Moving.Steps = {stream};
  sprite.Moving.AbsoluteCoords = true;
  test::BoxRecorder boxes;
  const auto scene = test::LoadScene(test::SceneFile(record, 16));
  ASSERT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;

  const TMovingStep& step = *scene->SpriteList[0]->Moving->Steps[0];
  EXPECT_EQ(step.Direction, 270);
  ASSERT_EQ(step.EffectSprites.size(), 4u);
  for (const auto& copy : step.EffectSprites) {
    EXPECT_TRUE(copy->Moving->AbsoluteCoords);
    const TMovingStep& line = *copy->Moving->Steps[1];
    EXPECT_EQ(line.OriginX, RoundToPixel(line.StartX)) << "pixels, not percent";
    EXPECT_EQ(line.OriginY, RoundToPixel(line.StartY));
    EXPECT_LE(line.OriginX, 100);
    EXPECT_EQ(line.X2, line.X1) << "straight down";
    EXPECT_EQ(line.Y2 - line.Y1, 141);
  }
}

// Where every sprite is, or its copies are, over `ticks` ticks.
std::vector<std::int32_t> RunScene(TKinovalyScene& scene, int ticks) {
  std::vector<std::int32_t> trace;
  for (int tick = 0; tick < ticks; ++tick) {
    for (const auto& sprite : scene.SpriteList) {
      if (!sprite->InEffectStep()) {
        const TPoint point = sprite->Moving->ComputePosition(true);
        trace.insert(trace.end(), {point.X, point.Y});
        continue;
      }
      for (const auto& copy : sprite->Moving->CurrentStep()->EffectSprites) {
        trace.push_back(copy->UpdateActivity());
        const TPoint point = copy->Moving->ComputePosition(true);
        trace.insert(trace.end(), {point.X, point.Y});
      }
    }
  }
  return trace;
}

// All randomness (random Bounce starts, delays, entry edges, Scatter points) comes from the
// one generator, which creating the scene seeds: with a fixed seed, loads and runs repeat.
TEST(StepEffectsLoading, ASeededRunRepeats) {
  SceneRecord record;
  for (std::int32_t kind : {skScatter, skStream, skBurst, skBounce}) {
    SpriteRecord& sprite = record.Sprites.emplace_back();
    sprite.Frames.emplace_back().Bitmap = test::BmpFile(4, 4);
    StepRecord step;
    step.Kind = kind;
    step.X2 = 100;
    step.Y2 = 100;
    step.StartX = -1;
    step.Duration = 2;
    step.CopyCount = 6;
    step.Direction = 200;
    step.SpeedFrom = step.SpeedTo = 3;
    sprite.Moving.Steps = {step};
  }
  const auto file = test::SceneFile(record, 16);
  test::BoxRecorder boxes;
  const auto run = [&](std::uint32_t seed) {
    FixRandomSeed(seed);
    const auto scene = test::LoadScene(file);
    FixRandomSeed(std::nullopt);
    EXPECT_FALSE(scene->LoadFailed) << scene->LoadFailureReason;
    return RunScene(*scene, 60);
  };
  const auto first = run(77);
  EXPECT_EQ(run(77), first);
  EXPECT_NE(run(78), first) << "another seed, another run";
}

} // namespace
} // namespace kinovaly
