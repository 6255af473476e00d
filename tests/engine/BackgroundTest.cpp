// The scene's background as PrepareAfterLoad builds it: the gradient fill and the frame of a
// filled background, its picture by layout, and the copy of the screen. Expected colours and
// pictures come from the rules of the gradient's lines, worked out here.

#include "RunTimeFixtures.h"

#include "engine/SpriteU.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/PaletteMode.h"
#include "platform/win/headless/HeadlessWindowDriver.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kinovaly {
namespace {

constexpr TColor C1 = RGB(10, 200, 40);
constexpr TColor C2 = RGB(250, 0, 100);

// The colour of gradient line i of n: each channel from C1 to C2, rounded half to even.
TColor Blend(std::int64_t i, std::int64_t n) {
  auto channel = [&](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::nearbyint(a + (double(b) - a) * double(i) / double(n)));
  };
  return RGB(channel(GetRValue(C1), GetRValue(C2)), channel(GetGValue(C1), GetGValue(C2)),
             channel(GetBValue(C1), GetBValue(C2)));
}

// A filled background of w × h with the scene's defaults and the colours C1 and C2.
class FilledBackground : public testing::Test {
protected:
  void Build(int w, int h) {
    scene.ScreenWidth = w;
    scene.ScreenHeight = h;
    scene.BackgroundMode = 2;
    scene.FillColor1 = C1;
    scene.FillColor2 = C2;
    scene.PrepareAfterLoad();
  }
  const Bitmap& Background() const { return *scene.Background; }

  test::RunTimeScene scene;
};

TEST_F(FilledBackground, TheDefaultsRunFromTopToBottom) {
  Build(9, 7);
  EXPECT_TRUE(test::SamePicture(
      Background(), *test::PictureOf(9, 7, [](int, int y) { return Blend(y, 7); }), "gradient-90"));
  EXPECT_EQ(Background().ColorAt(4, 0), C1) << "row 0 is FillColor1";
  EXPECT_FALSE(scene.BackgroundShown);
}

TEST_F(FilledBackground, StripesAt180StartWithTheSecondColour) {
  scene.FillKind = 1;
  scene.FillAngle = 180;
  Build(6, 3);
  EXPECT_TRUE(test::SamePicture(
      Background(), *test::PictureOf(6, 3, [](int x, int) { return x % 2 != 0 ? C1 : C2; }),
      "stripes-180"));
}

// 400 degrees gives e = -220, limited to -180: vertical lines from the right, line i in
// column W - i.
TEST_F(FilledBackground, AnAngleOf400IsLimitedToMinus180) {
  scene.FillAngle = 400;
  Build(8, 4);
  EXPECT_TRUE(test::SamePicture(Background(),
                                *test::PictureOf(8, 4, [](int x, int) { return Blend(8 - x, 8); }),
                                "angle-400"));
}

// At 45 degrees d is W and n is H + W; line i runs from (W, i) to (-1, i - W), one step down for
// every step left after the first, so FillColor1 starts in the top right corner: the pixel
// there is on line 1 only, and the bottom left one on line n - 2.
TEST_F(FilledBackground, FortyFiveDegreesRunFromTopRightToBottomLeft) {
  scene.FillAngle = 45;
  Build(6, 4);
  EXPECT_EQ(Background().ColorAt(5, 0), Blend(1, 10));
  EXPECT_EQ(Background().ColorAt(0, 3), Blend(8, 10));
  EXPECT_EQ(Background().ColorAt(3, 1), Blend(4, 10));
}

// The bevel example: a 2-pixel border, a bevel of 4 with its light part from (2, 2), the shadow
// polygon from (97, 2) over (94, 6), and the gradient inside (6, 6, 94, 44).
TEST_F(FilledBackground, APlainFrameWithABevel) {
  scene.BorderWidth = 2;
  scene.BorderColor = RGB(1, 2, 3);
  scene.BevelWidth = 4;
  scene.BevelColor1 = RGB(200, 200, 200);
  scene.BevelColor2 = RGB(90, 90, 90);
  Build(100, 50);
  struct Pixel {
    const char* Name;
    int X, Y;
    TColor Color;
  };
  const Pixel pixels[] = {
      {"border top left", 0, 0, RGB(1, 2, 3)},
      {"border inner corner", 1, 1, RGB(1, 2, 3)},
      {"border bottom right", 99, 49, RGB(1, 2, 3)},
      {"border right", 98, 25, RGB(1, 2, 3)},
      {"border bottom", 50, 48, RGB(1, 2, 3)},
      {"light corner", 2, 2, RGB(200, 200, 200)},
      {"light top band", 50, 5, RGB(200, 200, 200)},
      {"light left band", 5, 40, RGB(200, 200, 200)},
      {"shadow's first corner", 97, 2, RGB(90, 90, 90)},
      {"shadow right band", 95, 20, RGB(90, 90, 90)},
      {"shadow bottom band", 50, 46, RGB(90, 90, 90)},
      {"shadow's inner corner", 94, 44, RGB(90, 90, 90)},
      {"shadow's last corner", 97, 47, RGB(90, 90, 90)},
      {"inner top left", 6, 6, Blend(6, 50)},
      {"inner bottom right", 93, 43, Blend(43, 50)},
  };
  for (const Pixel& p : pixels) {
    SCOPED_TRACE(p.Name);
    EXPECT_EQ(Background().ColorAt(p.X, p.Y), p.Color);
  }
}

TEST_F(FilledBackground, RoundedCornersKeepTheBaseColour) {
  scene.CornerSize = 20;
  scene.BaseColor = RGB(7, 7, 7);
  Build(60, 40);
  for (const auto& [x, y] : {std::pair{0, 0}, {59, 0}, {0, 39}, {59, 39}, {2, 1}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    EXPECT_EQ(Background().ColorAt(x, y), RGB(7, 7, 7));
  }
  EXPECT_EQ(Background().ColorAt(30, 0), C1);
  EXPECT_EQ(Background().ColorAt(30, 20), Blend(20, 40));
}

// Lines of another fill kind keep the pen's colour: the base colour, or the bevel's shadow
// colour once the bevel has drawn its polygon.
TEST_F(FilledBackground, OtherFillKindsDrawInThePensColour) {
  scene.FillKind = 5;
  scene.BaseColor = RGB(7, 7, 7);
  scene.BevelWidth = 2;
  scene.BevelColor2 = RGB(90, 90, 90);
  Build(20, 10);
  EXPECT_EQ(Background().ColorAt(10, 5), RGB(90, 90, 90));
}

TEST_F(FilledBackground, ThePictureByLayoutInsideTheFrame) {
  struct LayoutCase {
    const char* Name;
    int Layout;
    int W, H, PictureW, PictureH;
    std::function<TColor(int, int)> Expected;
  };
  const TColor base = RGB(7, 7, 7);
  // The picture's colour at its own pixel (x, y).
  auto pictureColor = [](int x, int y) {
    return RGB(static_cast<std::uint8_t>(x * 3), 90, static_cast<std::uint8_t>(y * 9));
  };
  const LayoutCase cases[] = {
      {"tiled: W div pw + 1 columns", 2, 1024, 6, 300, 4,
       [&](int x, int y) { return pictureColor(x % 300, y % 4); }},
      {"centred", 1, 40, 30, 10, 8,
       [&](int x, int y) {
         return x >= 15 && x < 25 && y >= 11 && y < 19 ? pictureColor(x - 15, y - 11)
                                                       : Blend(y, 30);
       }},
      {"centred but larger: at the top left", 1, 10, 8, 12, 9,
       [&](int x, int y) { return pictureColor(x, y); }},
      {"stretched", 3, 20, 10, 10, 5, [&](int x, int y) { return pictureColor(x / 2, y / 2); }},
      {"no layout", 0, 8, 6, 4, 4, [&](int, int y) { return Blend(y, 6); }},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::RunTimeScene layoutScene;
    layoutScene.BaseColor = base;
    layoutScene.FillColor1 = C1;
    layoutScene.FillColor2 = C2;
    layoutScene.BackgroundMode = 2;
    layoutScene.PictureLayout = c.Layout;
    layoutScene.BackgroundPictureName = "picture.bmp";
    layoutScene.BackgroundPicture = test::PictureOf(c.PictureW, c.PictureH, pictureColor);
    layoutScene.ScreenWidth = c.W;
    layoutScene.ScreenHeight = c.H;
    layoutScene.PrepareAfterLoad();
    EXPECT_TRUE(test::SamePicture(*layoutScene.Background, *test::PictureOf(c.W, c.H, c.Expected),
                                  std::string("layout-") + c.Name));
  }
}

TEST_F(FilledBackground, ThePictureShowsOnlyInsideTheFrame) {
  scene.BorderWidth = 3;
  scene.BorderColor = RGB(1, 2, 3);
  scene.PictureLayout = 3;
  scene.BackgroundPictureName = "picture.bmp";
  scene.BackgroundPicture = test::SolidPicture(5, 5, clLime);
  Build(20, 12);
  EXPECT_EQ(Background().ColorAt(1, 1), RGB(1, 2, 3));
  EXPECT_EQ(Background().ColorAt(18, 10), RGB(1, 2, 3));
  EXPECT_EQ(Background().ColorAt(3, 3), clLime);
  EXPECT_EQ(Background().ColorAt(16, 8), clLime);
}

// In palette mode a background picture with a palette gives the background that palette, which
// makes its canvas anew: the picture is then drawn over the frame as well.
TEST_F(FilledBackground, InPaletteModeAPictureWithAPaletteIsDrawnUnclipped) {
  const auto picture = test::PictureFromText({"ab", "ba"}, {{'a', clLime}, {'b', clBlue}}, pf8bit);
  for (const bool palettes : {false, true}) {
    SCOPED_TRACE(palettes ? "palette mode" : "true colour");
    SetPaletteMode(palettes);
    test::RunTimeScene paletteScene;
    paletteScene.BackgroundMode = 2;
    paletteScene.BorderWidth = 3;
    paletteScene.BorderColor = RGB(1, 2, 3);
    paletteScene.PictureLayout = 3;
    paletteScene.BackgroundPictureName = "picture.bmp";
    paletteScene.BackgroundPicture = std::make_unique<Bitmap>();
    paletteScene.BackgroundPicture->Assign(*picture);
    paletteScene.ScreenWidth = 20;
    paletteScene.ScreenHeight = 12;
    paletteScene.PrepareAfterLoad();
    SetPaletteMode(false);
    EXPECT_EQ(paletteScene.Background->ColorAt(1, 1), palettes ? clLime : RGB(1, 2, 3));
    EXPECT_EQ(paletteScene.Background->ColorAt(15, 1), palettes ? clBlue : RGB(1, 2, 3));
    EXPECT_EQ(paletteScene.Background->HasPalette(), palettes);
  }
}

// Mode 1 copies the screen: here the desktop picture the window layer was given.
TEST(ScreenBackground, TheBackgroundIsACopyOfTheDesktop) {
  HeadlessWindowDriver driver;
  ScopedWindowDriver scope(driver);
  const auto desktop = test::PictureOf(50, 40, [](int x, int y) {
    return RGB(static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 6), 33);
  });
  SetDesktopPicture(*desktop);
  test::RunTimeScene scene;
  scene.BackgroundMode = 1;
  scene.ScreenWidth = 30;
  scene.ScreenHeight = 20;
  scene.PrepareAfterLoad();
  EXPECT_TRUE(test::SamePicture(
      *scene.Background,
      *test::PictureOf(30, 20, [&](int x, int y) { return desktop->ColorAt(x, y); }),
      "desktop-copy"));
}

} // namespace
} // namespace kinovaly
