// A sprite's activity tick by tick: its periods, the restart of its animations, the reset
// outside its periods, hidden stays, the cycle limit (a copy's is its parent's), the
// transitions that move its position, and whether its picture changes.

#include "RunTimeFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinovaly {
namespace {

// Periods, tick by tick from tick 1: "x" where the sprite is inactive, "r" where its frames
// restart their animation (seen as ImageChanged cleared by the restart).
TEST(SpriteActivity, PeriodsDecideActivityAndRestartTheAnimations) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::int32_t, std::int32_t>> Periods;
    std::string Inactive, Restarts;
  } cases[] = {
      {"no periods", {}, ".......", "......."},
      {"(5, 5)", {{5, 5}}, "xxxx.xx", "....r.."},
      {"(1, 10) and (20, 30)",
       {{1, 10}, {20, 30}},
       "..........xxxxxxxxx...........x",
       "r..................r..........."},
      {"overlapping (2, 4) and (3, 6)", {{2, 4}, {3, 6}}, "x.....x", ".rr...."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite({{10, 10}, {10, 10}});
    sprite.ContinueWhileHidden = true;
    for (const auto& [start, finish] : c.Periods) {
      TStartAndFinish& period = sprite.Periods().emplace_back(sprite);
      period.StartTick = start;
      period.FinishTick = finish;
    }
    std::string inactive, restarts;
    for (std::size_t tick = 1; tick <= c.Inactive.size(); ++tick) {
      scene.CurrentTick = static_cast<std::int32_t>(tick);
      for (const auto& frame : sprite.Frames()) {
        frame->ImageChanged = true;
      }
      inactive += sprite.UpdateActivity() ? 'x' : '.';
      restarts += sprite.Frames()[1]->ImageChanged ? '.' : 'r';
    }
    EXPECT_EQ(inactive, c.Inactive);
    EXPECT_EQ(restarts, c.Restarts);
  }
}

// Outside its periods a sprite without ContinueWhileHidden starts afresh: path on step 0 with
// nothing travelled, first frame, animation counters 0. The reset depends on the periods only:
// a hidden stay or the cycle limit hide the sprite but keep its place.
TEST(SpriteActivity, OutsideItsPeriodsASpriteIsReset) {
  const struct {
    const char* Name;
    std::int32_t Tick;
    bool ContinueWhileHidden, HiddenStay;
    std::int32_t VisibleCycles;
    bool Inactive, Reset;
  } cases[] = {
      {"outside", 9, false, false, -1, true, true},
      {"outside, continuing while hidden", 9, true, false, -1, true, false},
      {"inside", 2, false, false, -1, false, false},
      {"inside, in a hidden stay", 2, false, true, -1, true, false},
      {"inside, past its cycles", 2, false, false, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    scene.CycleCount = 1;
    scene.CurrentTick = c.Tick;
    TSprite& sprite = scene.AddSprite({{10, 10}, {10, 10}});
    sprite.Periods().emplace_back(sprite); // ticks 1 to 3
    sprite.ContinueWhileHidden = c.ContinueWhileHidden;
    TMoving& path = *sprite.Moving;
    path.VisibleCycles = c.VisibleCycles;
    path.AddStep({.Kind = skLine}, nullptr);
    path.AddStep({.Kind = skStay, .HiddenWhileStaying = c.HiddenStay}, nullptr);
    path.StepIndex = 1;
    path.Travelled = 5;
    path.StepTicks = 3;
    sprite.FrameIndex = 1;
    sprite.FrameTicks = 2;
    sprite.Frames()[1]->AnimationTickCounter = 4;

    EXPECT_EQ(sprite.UpdateActivity(), c.Inactive);
    const std::vector<double> state{path.Travelled,
                                    double(path.StepTicks),
                                    double(path.StepIndex),
                                    double(sprite.FrameIndex),
                                    double(sprite.FrameTicks),
                                    double(sprite.Frames()[1]->AnimationTickCounter)};
    const std::vector<double> kept{5, 3, 1, 1, 2, 4};
    EXPECT_EQ(state, c.Reset ? std::vector<double>(6, 0) : kept);
  }
}

// The cycle limit: hidden once the scene's CycleCount exceeds VisibleCycles, never for a
// negative value. A copy follows its parent's limit, not its own path's.
TEST(SpriteActivity, TheCycleLimitIsTheParents) {
  const struct {
    const char* Name;
    std::int32_t SpriteCycles, CopyCycles, CycleCount;
    bool SpriteInactive, CopyInactive;
  } cases[] = {
      {"0 in the first cycle", 0, -1, 0, false, false},
      {"0 in the second cycle", 0, -1, 1, true, true},
      {"2 in the third cycle", 2, -1, 2, false, false},
      {"2 in the fourth cycle", 2, -1, 3, true, true},
      {"-1 for ever", -1, 0, 50, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    scene.CycleCount = c.CycleCount;
    TSprite& sprite = scene.AddSprite({{10, 10}});
    sprite.Moving->VisibleCycles = c.SpriteCycles;
    sprite.Moving->AddStep({.Kind = skScatter, .CopyCount = 1}, &sprite);
    TEffectSprite& copy = *sprite.Moving->Steps[0]->EffectSprites[0];
    copy.Moving->VisibleCycles = c.CopyCycles;
    copy.Moving->StepIndex = 1; // past its hidden wait
    EXPECT_EQ(sprite.UpdateActivity(), c.SpriteInactive);
    EXPECT_EQ(copy.UpdateActivity(), c.CopyInactive);
  }
}

// A change of visibility moves the position one pixel left, so that the next computation
// finds a change and the area is redrawn; Hidden is cleared here and set only by Draw.
TEST(SpriteActivity, TransitionsMoveThePosition) {
  const struct {
    const char* Name;
    bool Hidden, Inactive;
    bool HiddenAfter;
    std::int32_t PosX;
  } cases[] = {
      {"shown, staying shown", false, false, false, 10},
      {"shown, becoming inactive", false, true, false, 9},
      {"hidden, becoming active", true, false, false, 9},
      {"hidden, staying inactive", true, true, true, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite({{10, 10}});
    sprite.Periods().emplace_back(sprite); // ticks 1 to 3
    sprite.ContinueWhileHidden = true;
    scene.CurrentTick = c.Inactive ? 4 : 3;
    sprite.Hidden = c.Hidden;
    sprite.Moving->PosX = 10;
    EXPECT_EQ(sprite.UpdateActivity(), c.Inactive);
    EXPECT_EQ(sprite.Hidden, c.HiddenAfter);
    EXPECT_EQ(sprite.Moving->PosX, c.PosX);
  }
}

// A sprite's picture changes when its path moved, while it is in an effect step, or when its
// frame showed a new image; a shown frame with media fetches its image first (a JPEG frame's
// fetch only clears ImageChanged), a hidden one does not. A change sets NeedsRedraw, which the
// cached form returns.
TEST(SpriteActivity, HasChanged) {
  const struct {
    const char* Name;
    bool Frames, PathChanged, EffectStep, ImageChanged, JpegMedia, Hidden, UseCached;
    bool Changed;
  } cases[] = {
      {"no frames", false, true, false, false, false, false, false, false},
      {"path changed", true, true, false, false, false, false, false, true},
      {"nothing changed", true, false, false, false, false, false, false, false},
      {"in an effect step", true, false, true, false, false, false, false, true},
      {"still frame with a new image", true, false, false, true, false, false, false, true},
      {"JPEG frame, shown", true, false, false, true, true, false, false, false},
      {"JPEG frame, hidden", true, false, false, true, true, true, false, true},
      {"cached", true, false, false, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene scene;
    TSprite& sprite = scene.AddSprite();
    if (c.Frames) {
      TFrame& frame = test::AddStillFrame(sprite, 10, 10);
      frame.ImageChanged = c.ImageChanged;
      frame.HasMedia = c.JpegMedia;
      frame.MediaKind = c.JpegMedia ? mkJPEG : 0;
    }
    sprite.Moving->AddStep({.Kind = c.EffectStep ? skStream : skStay, .CopyCount = 0}, &sprite);
    sprite.Moving->Changed = c.PathChanged;
    sprite.Moving->NeedsRedraw = c.UseCached;
    sprite.Hidden = c.Hidden;
    EXPECT_EQ(sprite.HasChanged(c.UseCached), c.Changed);
    EXPECT_EQ(sprite.Moving->NeedsRedraw, c.Changed || c.UseCached);
  }
}

} // namespace
} // namespace kinovaly
