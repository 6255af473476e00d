// Compositing through update rectangles, seen on the target: which areas a tick copies there
// (the target's canvas records them) and what the picture shows, against pictures made here
// from the background pattern and the sprites' colours at their known places.

#include "RunTimeFixtures.h"

#include "engine/SpriteU.h"

#include "platform/core/ResourceGuard.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/PaletteMode.h"
#include "support/TestPictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace kinovaly {

void PrintTo(const TRect& r, std::ostream* out) {
  *out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

using ::testing::ElementsAre;

constexpr int W = 40, H = 30;

TColor PatternAt(int x, int y) {
  return RGB(static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 90);
}

void PaintPattern(Bitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      bitmap.GetCanvas().SetPixel(x, y, PatternAt(x, y));
    }
  }
}

// A sprite of one colour and its place, for the expected pictures.
struct Shown {
  TRect Place;
  TColor Color;
};

class ComposeTest : public testing::Test {
protected:
  ComposeTest() : target(W, H) {
    scene.ScreenWidth = W;
    scene.ScreenHeight = H;
  }

  TSprite& AddSolidSprite(int width, int height, TColor color) {
    TSprite& sprite = scene.AddSprite();
    auto picture = test::SolidPicture(width, height, color);
    test::AddPictureFrame(sprite, *picture);
    return sprite;
  }

  // The scene as a host starts it: prepared, its background painted with the pattern, rewound.
  void Start() {
    scene.PrepareAfterLoad();
    PaintPattern(*scene.Background);
    scene.TargetBitmap = &target;
    scene.Restart();
  }

  // One tick; the areas it copied to the target, in order.
  std::vector<TRect> Tick() {
    std::vector<TRect> touched;
    target.GetCanvas().RecordTouchedAreas(&touched);
    scene.Tick();
    target.GetCanvas().RecordTouchedAreas(nullptr);
    return touched;
  }

  // The background pattern with the sprites drawn over it in order.
  static std::unique_ptr<Bitmap> Expected(const std::vector<Shown>& sprites) {
    auto picture = std::make_unique<Bitmap>(W, H);
    PaintPattern(*picture);
    for (const Shown& sprite : sprites) {
      picture->GetCanvas().Brush.Color = sprite.Color;
      picture->GetCanvas().FillRect(sprite.Place);
    }
    return picture;
  }

  test::RunTimeScene scene;
  Bitmap target;
};

// A Line step one pixel per tick to the right from x0: drawn at x0 + n + 1 after tick n (the
// place is looked up one move after the committed one).
void MoveRightFrom(TMoving& path, double x0, double y0) {
  path.AddStep(
      {.Kind = skLine, .X1 = x0, .Y1 = y0, .X2 = x0 + 100, .Y2 = y0, .StartX = x0, .StartY = y0},
      nullptr);
}

// Stays at (x, y) for three ticks, then at (x2, y2) for good: the jump shows in the fourth tick,
// the first that commits the second place.
void JumpAfterThreeTicks(TMoving& path, double x, double y, double x2, double y2) {
  path.AddStep({.Kind = skStay, .StartX = x, .StartY = y, .Duration = 2}, nullptr);
  test::StayAt(path, x2, y2);
}

TEST_F(ComposeTest, TheFirstTickPaintsTheWholeBackgroundAndEmptyRectanglesAreSkipped) {
  TSprite& still = AddSolidSprite(6, 4, clRed);
  test::StayAt(*still.Moving, 3, 5);
  Start();
  EXPECT_THAT(Tick(), ElementsAre(TRect{0, 0, W, H}, TRect{3, 5, 9, 9}));
  EXPECT_TRUE(test::SamePicture(target, *Expected({{{3, 5, 9, 9}, clRed}}), "first-tick"));
  EXPECT_EQ(still.DrawnRect, (TRect{3, 5, 9, 9}));
  EXPECT_TRUE(scene.BackgroundShown);
  EXPECT_THAT(Tick(), ::testing::IsEmpty()) << "nothing changed";
}

TEST_F(ComposeTest, AOnePixelMoveIsOneRectangle) {
  TSprite& mover = AddSolidSprite(6, 4, clBlue);
  MoveRightFrom(*mover.Moving, 2, 10);
  Start();
  Tick();
  ASSERT_EQ(mover.DrawnRect, (TRect{4, 10, 10, 14}));
  EXPECT_THAT(Tick(), ElementsAre(TRect{4, 10, 11, 14}));
  EXPECT_EQ(mover.DrawnRect, (TRect{5, 10, 11, 14}));
  EXPECT_TRUE(test::SamePicture(target, *Expected({{{5, 10, 11, 14}, clBlue}}), "one-pixel"));
}

TEST_F(ComposeTest, AFarJumpIsTwoRectanglesAndTheOldOneIsRestored) {
  TSprite& jumper = AddSolidSprite(5, 5, clLime);
  JumpAfterThreeTicks(*jumper.Moving, 2, 2, 30, 20);
  Start();
  Tick();
  Tick();
  Tick();
  ASSERT_EQ(jumper.DrawnRect, (TRect{2, 2, 7, 7}));
  EXPECT_THAT(Tick(), ElementsAre(TRect{2, 2, 7, 7}, TRect{30, 20, 35, 25}));
  EXPECT_EQ(jumper.DrawnRect, (TRect{30, 20, 35, 25}));
  EXPECT_TRUE(test::SamePicture(target, *Expected({{{30, 20, 35, 25}, clLime}}), "far-jump"));
}

// The still sprite lies partly under the moving one's areas: it is added whole and drawn in
// its place in the painting order, under the later sprite, so neither is cut.
TEST_F(ComposeTest, AStillSpriteUnderAMovingOneIsRedrawnWhole) {
  TSprite& still = AddSolidSprite(10, 10, clRed);
  test::StayAt(*still.Moving, 10, 8);
  TSprite& mover = AddSolidSprite(4, 4, clBlue);
  MoveRightFrom(*mover.Moving, 4, 6);
  Start();
  Tick();
  ASSERT_EQ(mover.DrawnRect, (TRect{6, 6, 10, 10}));
  const std::vector<TRect> touched = Tick();
  EXPECT_THAT(touched, ElementsAre(TRect{6, 6, 20, 18}));
  EXPECT_TRUE(test::SamePicture(
      target, *Expected({{{10, 8, 20, 18}, clRed}, {{7, 6, 11, 10}, clBlue}}), "still-under"));
}

TEST_F(ComposeTest, RectanglesThatShareOnlyAnEdgeStayApart) {
  TSprite& left = AddSolidSprite(4, 4, clRed);
  JumpAfterThreeTicks(*left.Moving, 0, 0, 0, 10);
  TSprite& right = AddSolidSprite(4, 4, clBlue);
  JumpAfterThreeTicks(*right.Moving, 4, 0, 4, 10);
  Start();
  Tick();
  Tick();
  Tick();
  EXPECT_THAT(Tick(), ElementsAre(TRect{0, 0, 4, 4}, TRect{0, 10, 4, 14}, TRect{4, 0, 8, 4},
                                  TRect{4, 10, 8, 14}));
  EXPECT_TRUE(test::SamePicture(
      target, *Expected({{{0, 10, 4, 14}, clRed}, {{4, 10, 8, 14}, clBlue}}), "edges"));
}

// Only the part inside the picture is restored and copied; the sprite is still tested against
// the whole rectangle, so its visible part is drawn.
TEST_F(ComposeTest, ARectanglePartlyOutsideThePicture) {
  TSprite& mover = AddSolidSprite(6, 6, clBlue);
  MoveRightFrom(*mover.Moving, -7, 20);
  Start();
  Tick();
  ASSERT_EQ(mover.DrawnRect, (TRect{-5, 20, 1, 26}));
  EXPECT_THAT(Tick(), ElementsAre(TRect{0, 20, 2, 26}));
  EXPECT_EQ(mover.DrawnRect, (TRect{-4, 20, 2, 26}));
  EXPECT_TRUE(test::SamePicture(target, *Expected({{{0, 20, 2, 26}, clBlue}}), "partly-outside"));
}

// The whole background is painted again and only the update rectangles after it: a sprite that
// lies outside every one of them is not painted in that tick.
TEST_F(ComposeTest, AfterBackgroundShownIsClearedOnlyTheUpdateRectanglesAreRedrawn) {
  TSprite& still = AddSolidSprite(5, 5, clRed);
  test::StayAt(*still.Moving, 30, 2);
  TSprite& mover = AddSolidSprite(4, 4, clBlue);
  MoveRightFrom(*mover.Moving, 0, 20);
  Start();
  Tick();
  scene.BackgroundShown = false;
  EXPECT_THAT(Tick(), ElementsAre(TRect{0, 0, W, H}, TRect{2, 20, 7, 24}));
  EXPECT_TRUE(test::SamePicture(target, *Expected({{{3, 20, 7, 24}, clBlue}}), "background-again"));
}

TEST_F(ComposeTest, WhileResourcesAreLowNoRectangleIsComposed) {
  TSprite& mover = AddSolidSprite(4, 4, clBlue);
  MoveRightFrom(*mover.Moving, 0, 0);
  Start();
  Tick();
  const TRect before = mover.DrawnRect;
  {
    ScopedResourceQuery low([](std::uint16_t) -> std::uint16_t { return 10; });
    EXPECT_THAT(Tick(), ::testing::IsEmpty());
  }
  EXPECT_EQ(mover.DrawnRect, before) << "no DrawnRect changes through a skipped rectangle";
  EXPECT_TRUE(test::SamePicture(target, *Expected({{before, clBlue}}), "low-resources"));
}

// Palette mode: the background takes the palette of the first frame picture that has one, and
// the back buffer takes the background's at the first composed rectangle; a frame's display
// bitmap keeps its picture's palette.
TEST_F(ComposeTest, InPaletteModeTheBuffersCarryTheFirstPicturesPalette) {
  SetPaletteMode(true);
  struct PaletteModeOff {
    ~PaletteModeOff() { SetPaletteMode(false); }
  } off;
  TSprite& plain = AddSolidSprite(4, 4, clRed);
  test::StayAt(*plain.Moving, 2, 2);
  TSprite& indexed = scene.AddSprite();
  const auto picture = test::PictureFromText({"ab", "ba"}, {{'a', clLime}, {'b', clBlue}}, pf8bit);
  ASSERT_TRUE(picture->HasPalette());
  TFrame& frame = test::AddPictureFrame(indexed, *picture);
  test::StayAt(*indexed.Moving, 20, 10);
  Start();
  EXPECT_EQ(scene.Background->GetPalette(), picture->GetPalette());
  EXPECT_TRUE(scene.Background->PaletteModified());
  EXPECT_TRUE(scene.BackBuffer->PaletteModified());
  EXPECT_FALSE(scene.BackBuffer->HasPalette());

  Tick();
  EXPECT_EQ(scene.BackBuffer->GetPalette(), picture->GetPalette());
  EXPECT_FALSE(scene.Background->PaletteModified()) << "the back buffer took it";
  EXPECT_EQ(frame.DisplayBitmap->GetPalette(), picture->GetPalette());
  auto expected = Expected({{{2, 2, 6, 6}, clRed}});
  expected->GetCanvas().SetPixel(20, 10, clLime);
  expected->GetCanvas().SetPixel(21, 10, clBlue);
  expected->GetCanvas().SetPixel(20, 11, clBlue);
  expected->GetCanvas().SetPixel(21, 11, clLime);
  EXPECT_TRUE(test::SamePicture(target, *expected, "palette-mode"));
}

// A spawned copy is drawn in place of its sprite, in the sprite's place in the painting order:
// a later sprite moving across it is drawn over it, and neither is cut.
TEST_F(ComposeTest, ACopyIsPaintedInItsSpritesPlaceUnderALaterSprite) {
  TSprite& holder = AddSolidSprite(4, 4, clRed);
  // A box of one point: the copy shows at (10, 10) for good after one hidden tick.
  holder.Moving->AddStep({.Kind = skScatter,
                          .X1 = 10,
                          .Y1 = 10,
                          .X2 = 11,
                          .Y2 = 11,
                          .Duration = -1,
                          .CopyCount = 1,
                          .MaxDelay = 1},
                         &holder);
  TSprite& mover = AddSolidSprite(4, 4, clBlue);
  MoveRightFrom(*mover.Moving, 0, 11);
  Start();
  for (int tick = 1; tick <= 13; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    Tick();
    if (tick >= 3) {
      EXPECT_TRUE(test::SamePicture(
          target, *Expected({{{10, 10, 14, 14}, clRed}, {{tick + 1, 11, tick + 5, 15}, clBlue}}),
          "copy-under-mover-" + std::to_string(tick)));
    }
  }
}

} // namespace
} // namespace kinovaly
