// The movement and step records at the versions that change their layout, and what
// preparing a step derives: the Bounce start and signs, the pixel origin.

#include "engine/SpriteU.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Random.h"
#include "scenefile/Real48.h"
#include "scenefile/SceneVersion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kinovaly {
namespace {

class MovingTest : public testing::Test {
protected:
  MovingTest() {
    scene.ScreenWidth = 640;
    scene.ScreenHeight = 480;
  }
  void TearDown() override { SetSceneVersionIndex(NewestSceneVersion); }

  TKinovalyScene scene;
  TSprite sprite{scene};
};

// A step record written field by field as the file lays it out, with a distinct value in
// every field.
std::vector<std::uint8_t> StepRecord(int version) {
  MemoryStream out;
  WriteInt32(out, 2); // Kind
  for (double value : {1.5, 2.5, 61.25, 72.0, 10.0, 20.0}) {
    WriteReal48(out, value); // X1, Y1, X2, Y2, StartX, StartY
  }
  WriteInt32(out, 45);   // Angle
  WriteReal48(out, 3.0); // SpeedFrom
  WriteReal48(out, 4.0); // SpeedTo
  WriteReal48(out, 0.5); // ScaleXFrom
  WriteReal48(out, 2.0); // ScaleXTo
  if (version >= 13) {
    WriteReal48(out, 0.25); // ScaleYFrom
    WriteReal48(out, 8.0);  // ScaleYTo
  }
  WriteInt32(out, 17);     // Duration
  WriteInt32(out, 5);      // CopyCount
  WriteReal48(out, -7.75); // AuxValue
  if (version >= 10) {
    WriteInt32(out, 123); // Direction
  }
  WriteByte(out, 1);   // HiddenWhileStaying
  WriteInt32(out, 33); // MaxDelay
  if (version >= 13) {
    WriteInt32(out, 60); // PercentFrom
    WriteInt32(out, 70); // PercentTo
    WriteByte(out, 9);   // AuxFlag
    for (int i = 0; i < 10; ++i) {
      WriteInt32(out, 100 + i);
    }
  }
  WriteByte(out, 0xEE); // the next record's first byte
  return out.TakeBytes();
}

TEST_F(MovingTest, StepRecordLayoutByVersion) {
  const struct {
    int Version;
    std::int64_t Size;
  } cases[] = {{1, 87}, {9, 87}, {10, 91}, {12, 91}, {13, 152}, {16, 152}};
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.Version));
    SetSceneVersionIndex(c.Version);
    MemoryStream stream(StepRecord(c.Version));
    TMovingStep step(*sprite.Moving);
    step.ReadFromStream(stream, scene, &sprite);

    EXPECT_EQ(stream.Position(), c.Size);
    EXPECT_EQ(step.Kind, skLine);
    EXPECT_EQ(step.X1, 1.5);
    EXPECT_EQ(step.Y1, 2.5);
    EXPECT_EQ(step.X2, 61.25);
    EXPECT_EQ(step.Y2, 72.0);
    EXPECT_EQ(step.StartX, 10.0);
    EXPECT_EQ(step.StartY, 20.0);
    EXPECT_EQ(step.Angle, 45);
    EXPECT_EQ(step.SpeedFrom, 3.0);
    EXPECT_EQ(step.SpeedTo, 4.0);
    EXPECT_EQ(step.ScaleXFrom, 0.5);
    EXPECT_EQ(step.ScaleXTo, 2.0);
    // Up to version 12 the vertical scales copy the horizontal ones.
    EXPECT_EQ(step.ScaleYFrom, c.Version >= 13 ? 0.25 : 0.5);
    EXPECT_EQ(step.ScaleYTo, c.Version >= 13 ? 8.0 : 2.0);
    EXPECT_EQ(step.Duration, 17);
    EXPECT_EQ(step.CopyCount, 5);
    EXPECT_EQ(step.AuxValue, -7.75);
    EXPECT_EQ(step.Direction, c.Version >= 10 ? 123 : 270);
    EXPECT_TRUE(step.HiddenWhileStaying);
    EXPECT_EQ(step.MaxDelay, 33);
    EXPECT_EQ(step.PercentFrom, c.Version >= 13 ? 60 : 100);
    EXPECT_EQ(step.PercentTo, c.Version >= 13 ? 70 : 100);
    EXPECT_EQ(step.AuxFlag, c.Version >= 13 ? 9 : 0);
    EXPECT_EQ(step.Extra[0], c.Version >= 13 ? 100 : 8);
    EXPECT_EQ(step.Extra[9], c.Version >= 13 ? 109 : 0);
    // Prepared on reading, with the path's default (relative) units.
    EXPECT_EQ(step.OriginX, 64);
    EXPECT_EQ(step.OriginY, 96);
  }
}

// The unit flags follow the steps, so the position after reading is the last step's origin in
// relative units even when the record then switches to pixels.
TEST_F(MovingTest, MovementRecordGatesAndThePositionAfterReading) {
  const struct {
    int Version;
    bool AbsoluteCoords, AbsoluteSpeed, AnchorInPercent;
    std::int32_t AnchorX, AnchorY;
    bool FitToScreen, KeepAspect;
  } cases[] = {
      {1, false, true, true, 0, 0, false, false},
      {2, true, false, true, 0, 0, false, false},
      {6, true, false, false, -3, 4, true, false},
      {7, true, false, false, -3, 4, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.Version));
    SetSceneVersionIndex(c.Version);
    MemoryStream stream;
    WriteInt32(stream, 2);
    for (double startX : {25.0, 50.0}) {
      WriteInt32(stream, skStay);
      for (double value : {0.0, 0.0, 40.0, 40.0, startX, 10.0}) {
        WriteReal48(stream, value);
      }
      const std::vector<std::uint8_t> rest(87 - 40, 0); // Angle to MaxDelay, all zero
      stream.WriteBuffer(rest.data(), rest.size());
    }
    WriteInt32(stream, 3); // VisibleCycles
    if (c.Version >= 2) {
      WriteBool(stream, true);
      WriteBool(stream, false);
    }
    if (c.Version >= 6) {
      WriteBool(stream, false);
      WriteInt32(stream, -3);
      WriteInt32(stream, 4);
      WriteBool(stream, true);
    }
    if (c.Version >= 7) {
      WriteBool(stream, true);
    }
    WriteByte(stream, 0xEE);
    stream.SetPosition(0);

    TMoving moving(scene);
    moving.ReadFromStream(stream, &sprite);
    EXPECT_EQ(stream.Remaining(), 1);
    ASSERT_EQ(moving.Steps.size(), 2u);
    EXPECT_EQ(moving.Steps[1]->Owner, &moving);
    EXPECT_EQ(moving.VisibleCycles, 3);
    EXPECT_EQ(moving.AbsoluteCoords, c.AbsoluteCoords);
    EXPECT_EQ(moving.AbsoluteSpeed, c.AbsoluteSpeed);
    EXPECT_EQ(moving.AnchorInPercent, c.AnchorInPercent);
    EXPECT_EQ(moving.AnchorX, c.AnchorX);
    EXPECT_EQ(moving.AnchorY, c.AnchorY);
    EXPECT_EQ(moving.FitToScreen, c.FitToScreen);
    EXPECT_EQ(moving.KeepAspect, c.KeepAspect);
    EXPECT_EQ(moving.PosX, 320) << "50 % of 640, the flags still at their defaults";
    EXPECT_EQ(moving.PosY, 48);

    moving.PrepareSteps(&sprite);
    EXPECT_EQ(moving.PosX, c.AbsoluteCoords ? 51 : 321) << "origin again, one pixel right";
    EXPECT_EQ(moving.PosY, c.AbsoluteCoords ? 10 : 48);
  }
}

TEST_F(MovingTest, CountsOfNoStepsAndTooManySteps) {
  MemoryStream none;
  WriteInt32(none, -5);
  WriteInt32(none, 7);
  none.SetPosition(0);
  TMoving moving(scene);
  moving.ReadFromStream(none, &sprite);
  EXPECT_TRUE(moving.Steps.empty());
  EXPECT_EQ(moving.VisibleCycles, 7);

  MemoryStream tooMany;
  WriteInt32(tooMany, 2);
  const std::vector<std::uint8_t> almostTwoSteps(87 * 2 - 1, 0);
  tooMany.WriteBuffer(almostTwoSteps.data(), almostTwoSteps.size());
  tooMany.SetPosition(0);
  EXPECT_THROW(moving.ReadFromStream(tooMany, &sprite), EReadError);
}

TEST_F(MovingTest, StepIndexIsRepairedToZero) {
  TMoving moving(scene);
  for (int i = 0; i < 3; ++i) {
    moving.Steps.push_back(std::make_unique<TMovingStep>(moving));
  }
  const struct {
    std::int32_t Set, Expected;
  } cases[] = {{0, 0}, {2, 2}, {3, 0}, {-3, 0}, {1000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("SetStepIndex(" + std::to_string(c.Set) + ")");
    moving.SetStepIndex(c.Set);
    EXPECT_EQ(moving.StepIndex, c.Expected);
    moving.StepIndex = c.Set;
    EXPECT_EQ(moving.GetStepIndex(), c.Expected);
    EXPECT_EQ(moving.StepIndex, c.Expected) << "GetStepIndex stores the repair";
  }
}

// Direction signs from where the start point lies on a box (0, 0)-(40, 40): later tests
// override earlier ones, and a start inside the box keeps the signs the step had.
TEST_F(MovingTest, BounceDirectionFromTheStartPoint) {
  const struct {
    const char* Name;
    double StartX, StartY;
    std::int32_t DirX, DirY;
  } cases[] = {
      {"left edge", 0, 20, 1, 1},
      {"right edge", 40, 20, -1, 1},
      {"bottom edge", 20, 40, 1, -1},
      {"top edge", 20, 0, 1, 1},
      {"top-right corner", 40, 0, 1, 1},
      {"bottom-right corner", 40, 40, 1, -1},
      {"outside to the left", -5, 20, 1, 1},
      {"inside", 20, 20, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMovingStep step(*sprite.Moving);
    step.Kind = skBounce;
    step.StartX = c.StartX;
    step.StartY = c.StartY;
    step.Prepare(scene, &sprite);
    EXPECT_EQ(step.DirX, c.DirX);
    EXPECT_EQ(step.DirY, c.DirY);
  }
}

// StartX -1 (stored as the 6-byte real -1.0) asks for a random start on one of the edges;
// the point stays in the step, so preparing again keeps it, and the record's value stays -1.
TEST_F(MovingTest, BounceRandomStartLiesOnAnEdgeAndIsKept) {
  SetSceneVersionIndex(16);
  int edgesSeen[4] = {};
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    SetRandomSeed(seed);
    MemoryStream stream;
    WriteInt32(stream, skBounce);
    for (double value : {10.0, 20.0, 30.0, 60.0}) {
      WriteReal48(stream, value);
    }
    const std::uint8_t minusOne[6] = {129, 0, 0, 0, 0, 0x80};
    stream.WriteBuffer(minusOne, 6);
    WriteReal48(stream, 5.0);
    const std::vector<std::uint8_t> rest(152 - 40, 0);
    stream.WriteBuffer(rest.data(), rest.size());
    stream.SetPosition(0);

    TMovingStep step(*sprite.Moving);
    step.ReadFromStream(stream, scene, &sprite);
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << ": " << step.StartX << ", " << step.StartY);
    EXPECT_EQ(step.StoredStartX, -1.0);
    EXPECT_EQ(step.StoredStartY, 5.0);
    const bool left = step.StartX == 10, right = step.StartX == 30;
    const bool top = step.StartY == 20, bottom = step.StartY == 60;
    ASSERT_TRUE(left || right || top || bottom);
    EXPECT_TRUE(step.StartX >= 10 && step.StartX <= 30 && step.StartY >= 20 && step.StartY <= 60);
    edgesSeen[left ? 0 : right ? 1 : top ? 2 : 3]++;
    EXPECT_EQ(step.OriginX, std::lround(step.StartX * 640 / 100)) << "no ties here";
    EXPECT_EQ(step.OriginY, std::lround(step.StartY * 480 / 100));

    const double x = step.StartX, y = step.StartY;
    step.Prepare(scene, &sprite);
    EXPECT_EQ(step.StartX, x);
    EXPECT_EQ(step.StartY, y);
  }
  for (int edge = 0; edge < 4; ++edge) {
    EXPECT_GT(edgesSeen[edge], 0) << "edge " << edge << " never chosen in 40 draws";
  }
}

// Step units become pixels rounded half to even: a percentage of the scene size, or the
// value itself with AbsoluteCoords. Preparation also puts the Scatter point on the origin.
TEST_F(MovingTest, OriginInPixelsRoundsHalfToEven) {
  const struct {
    const char* Name;
    bool AbsoluteCoords;
    double StartX, StartY;
    std::int32_t OriginX, OriginY;
  } cases[] = {
      {"percent", false, 50, 25, 320, 120},
      {"half a pixel down", false, 0.078125, 0.3125, 0, 2}, // 0.5 and 1.5
      {"half a pixel up", false, 0.234375, -0.3125, 2, -2}, // 1.5 and -1.5
      {"pixels", true, 2.5, 3.5, 2, 4},
      {"negative pixels", true, -2.5, -0.5, -2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMoving moving(scene);
    moving.AbsoluteCoords = c.AbsoluteCoords;
    TMovingStep step(moving);
    step.Kind = skStay;
    step.StartX = c.StartX;
    step.StartY = c.StartY;
    step.Prepare(scene, nullptr);
    EXPECT_EQ(step.OriginX, c.OriginX);
    EXPECT_EQ(step.OriginY, c.OriginY);
    EXPECT_EQ(step.JumpX, c.OriginX);
    EXPECT_EQ(step.JumpY, c.OriginY);
  }
}

} // namespace
} // namespace kinovaly
