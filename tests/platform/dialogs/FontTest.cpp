// Fonts found through fontconfig and drawn with SDL2_ttf.

#include "platform/dialogs/Font.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace kinovaly {
namespace {

TEST(Font, MulDivRoundsHalvesAwayFromZeroAndReportsWhatDoesNotFit) {
  struct Case {
    int a, b, c, expected;
  };
  // Each case is a * b / c rounded with halves away from zero, or -1 when c is 0 or the result
  // does not fit an int. So 10 * 3 / 4 = 7.5 gives 8, and 7 * 6 / 4 = 10.5 gives 11. INT_MAX * 2 /
  // 2 fits even though the product alone exceeds int, while INT_MIN * -1 does not fit.
  const std::vector<Case> cases = {
      {8, 96, 72, 11},
      {10, 3, 4, 8},
      {-10, 3, 4, -8},
      {10, -3, -4, 8},
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {7, 6, 4, 11},
      {1, 1, 0, -1},
      {INT_MAX, 2, 1, -1},
      {INT_MAX, 2, 2, INT_MAX},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
  }
}

TEST(Font, AnUnknownFaceGetsASubstituteThatMeasuresAsItself) {
  // Asks for a family that does not exist. Create still returns a font, under another family name
  // that is not empty.
  const auto unknown = Font::Create(-11, false, "No Such Face At All 4711");
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->FamilyName().empty());
  EXPECT_NE(unknown->FamilyName(), "No Such Face At All 4711");
  // Asking for the substitute by its name gives the same family and the same metrics, so a name
  // read back reproduces the font.
  const auto substitute = Font::Create(-11, false, unknown->FamilyName());
  ASSERT_TRUE(substitute);
  EXPECT_EQ(substitute->FamilyName(), unknown->FamilyName());
  EXPECT_EQ(substitute->AverageCharWidth(), unknown->AverageCharWidth());
  EXPECT_EQ(substitute->Height(), unknown->Height());
}

TEST(Font, HeightsAreCharacterOrCellHeightsAndStayBounded) {
  // Negative heights ask for a character height, positive ones for a cell height and zero for the
  // default. -2000000000 is held to the same height as -MaxFontPixelHeight.
  const auto character = Font::Create(-20, false, "");
  const auto cell = Font::Create(20, false, "");
  const auto standard = Font::Create(0, false, "");
  const auto huge = Font::Create(-2000000000, false, "");
  const auto capped = Font::Create(-MaxFontPixelHeight, false, "");
  ASSERT_TRUE(character && cell && standard && huge && capped);
  EXPECT_GT(character->Height(), 20) << "a character height leaves room above and below";
  EXPECT_NEAR(cell->Height(), 20, 1);
  EXPECT_EQ(standard->Height(), Font::Create(-11, false, "")->Height()) << "8 points at 96 dpi";
  EXPECT_EQ(huge->Height(), capped->Height());
  EXPECT_GT(character->AverageCharWidth(), 3);
  EXPECT_EQ(character->TextWidth("ab"), character->TextWidth("a") + character->TextWidth("b"))
      << "no kerning: widths add up";
}

// The columns of a picture that differ from white, as [first, last].
std::pair<int, int> InkColumns(const Bitmap& picture) {
  // first starts past the last column and last before the first, so an all-white picture gives
  // {Width, -1}.
  int first = picture.Width(), last = -1;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.ColorAt(x, y) != clWhite) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

TEST(Font, TextIsDrawnAntiAliasedWithinItsWidthAndTheClip) {
  const auto font = Font::Create(-16, false, "");
  ASSERT_TRUE(font);
  Bitmap picture(200, 40, pfDevice);
  picture.GetCanvas().Brush.Color = clWhite;
  picture.GetCanvas().FillRect({0, 0, 200, 40});
  std::vector<TRect> touched;
  picture.GetCanvas().RecordTouchedAreas(&touched);
  // Drawn at x 10 inside a clip covering the whole picture, while touched collects the areas the
  // canvas reports as drawn.
  font->DrawText(picture.GetCanvas(), 10, 5, "Hello", clBlack, {0, 0, 200, 40});
  picture.GetCanvas().RecordTouchedAreas(nullptr);
  const auto [first, last] = InkColumns(picture);
  EXPECT_GE(first, 10);
  EXPECT_LE(last, 10 + font->TextWidth("Hello"));
  ASSERT_FALSE(touched.empty());
  bool black = false, grey = false;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      const TColor c = picture.ColorAt(x, y);
      black |= c == clBlack;
      // A pixel with equal red and blue that is neither black nor white counts as a blended edge.
      grey |= c != clBlack && c != clWhite && GetRValue(c) == GetBValue(c);
    }
  }
  EXPECT_TRUE(black);
  EXPECT_TRUE(grey) << "the edges are blended";

  // A very long line into a narrow clip: only what reaches the clip is drawn.
  Bitmap narrow(200, 40, pfDevice);
  narrow.GetCanvas().Brush.Color = clWhite;
  narrow.GetCanvas().FillRect({0, 0, 200, 40});
  // The text starts 5000 pixels left of the picture, and its 100000 W's run across the whole clip.
  // Ink therefore fills exactly columns 30 to 59, since the clip's right edge of 60 is exclusive.
  font->DrawText(narrow.GetCanvas(), -5000, 5, std::string(100000, 'W'), clBlack, {30, 0, 60, 40});
  const auto [from, to] = InkColumns(narrow);
  EXPECT_EQ(from, 30);
  EXPECT_EQ(to, 59);
}

TEST(Font, AnUnderlinedFontDrawsALineUnderTheText) {
  const auto plain = Font::Create(-20, false, "");
  const auto underlined = Font::Create(-20, true, "");
  ASSERT_TRUE(plain && underlined);
  // Counts rows from the ascent downwards in which every pixel from 2 to the text width less 3 is
  // dark. Only a line can fill such a row, since "ooo" has no descenders.
  const auto darkRows = [](const Font& font) {
    Bitmap picture(100, 40, pfDevice);
    picture.GetCanvas().Brush.Color = clWhite;
    picture.GetCanvas().FillRect({0, 0, 100, 40});
    font.DrawText(picture.GetCanvas(), 0, 0, "ooo", clBlack, {0, 0, 100, 40});
    int rows = 0; // rows below the baseline dark across the text
    for (int y = font.Ascent(); y < 40; ++y) {
      int dark = 0;
      for (int x = 2; x < font.TextWidth("ooo") - 2; ++x) {
        dark += GetRValue(picture.ColorAt(x, y)) < 128 ? 1 : 0;
      }
      rows += dark == font.TextWidth("ooo") - 4 ? 1 : 0;
    }
    return rows;
  };
  EXPECT_EQ(darkRows(*plain), 0);
  EXPECT_GE(darkRows(*underlined), 1);
}

} // namespace
} // namespace kinovaly
