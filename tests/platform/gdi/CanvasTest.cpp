/*
 * Checks the drawing rules of a bitmap's canvas: where lines start and stop, how rectangles, fills
 * and polygons are outlined and filled, and how the bitmap edges and a clip region cut all of
 * these. It also checks which areas the canvas reports as changed. Each test builds a fresh
 * Bitmap, draws through the Canvas it hands out, and reads the result back with ColorAt or
 * compares it with a picture made from text rows and a colour legend. PixelsOf and Sorted turn a
 * drawing into a row-major point list, so lines written in drawing order can be compared with what
 * was drawn.
 */
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Region.h"
#include "support/TestPictures.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kinovaly {
namespace {

using test::PictureFromText;
using test::SamePicture;

// Letters for PictureFromText in this file; '.' is white, which the tests below expect in any
// pixel nothing was drawn on.
const std::map<char, TColor> Legend = {
    {'.', clWhite}, {'K', clBlack}, {'R', clRed}, {'G', clLime}, {'B', clBlue}};

// Scans each row from left to right, top row first, so points come out ordered by y and then x; an
// empty result means the colour appears nowhere.
std::vector<TPoint> PixelsOf(const Bitmap& bitmap, TColor color) {
  std::vector<TPoint> points;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.ColorAt(x, y) == color) {
        points.push_back({x, y});
      }
    }
  }
  return points;
}

// Uses the same y-then-x order as PixelsOf, so an expected list written in drawing order compares
// equal to a scan.
std::vector<TPoint> Sorted(std::vector<TPoint> points) {
  std::sort(points.begin(), points.end(),
            [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  return points;
}

// One line to draw; expected lists its pixels from the start towards the end and is sorted before
// comparing.
struct LineCase {
  const char* name;
  TPoint from;
  TPoint to;
  std::vector<TPoint> expected;
};

// LineTo stops before the end point and rounds ties toward the start: for {0, 0} to {4, 2} the
// exact y is 0.5 at x = 1, giving row 0, and 1.5 at x = 3, giving row 1; drawn backwards, the same
// ties give rows 2 and 1.
TEST(CanvasTest, LineToLeavesOutTheEndPoint) {
  const LineCase cases[] = {
      {"horizontal right", {1, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}}},
      {"horizontal left", {4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}}},
      {"vertical down", {2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
      {"vertical up", {2, 3}, {2, 0}, {{2, 3}, {2, 2}, {2, 1}}},
      {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {"anti-diagonal", {3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}}},
      {"shallow", {0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"shallow, ties towards the start", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"shallow reversed, ties towards the start",
       {4, 2},
       {0, 0},
       {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
      {"steep", {0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {"single point draws nothing", {2, 2}, {2, 2}, {}},
      {"one step draws the start", {2, 2}, {3, 2}, {{2, 2}}},
      {"clipped at the left edge", {-2, 1}, {2, 1}, {{0, 1}, {1, 1}}},
      {"far outside start", {-1000000, 2}, {3, 2}, {{0, 2}, {1, 2}, {2, 2}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh bitmap for each case, so no line shows up in the next case.
    Bitmap bitmap(6, 6, pf24bit);
    Canvas& canvas = bitmap.GetCanvas();
    canvas.Pen.Color = clBlack;
    canvas.MoveTo(c.from.X, c.from.Y);
    canvas.LineTo(c.to.X, c.to.Y);
    EXPECT_EQ(PixelsOf(bitmap, clBlack), Sorted(c.expected));
    // The pen ends at the requested point even when the line drew nothing or was cut at the edge.
    EXPECT_EQ(canvas.PenPos(), c.to);
  }
}

// Under a clip region a line keeps exactly its pixels that lie in the region, whichever way
// it runs: shallow lines whose runs on a row the rounded corners and the sides cut in part,
// steep lines, and lines that start or end outside the region.
TEST(CanvasTest, LinesUnderAClipRegionKeepTheirPixelsInsideIt) {
  // The region covers x 2 to 37 and y 1 to 22, because a round region leaves out its last column
  // and row; its corners are cut by a 16 x 12 ellipse.
  const Region clip = Region::CreateRoundRect(2, 1, 38, 23, 16, 12);
  const struct {
    const char* name;
    TPoint from;
    TPoint to;
  } cases[] = {
      {"shallow across a corner", {0, 0}, {40, 6}},
      {"shallow backwards", {39, 22}, {-1, 15}},
      {"shallow through both sides", {-5, 12}, {45, 14}},
      {"horizontal along the rounded top", {0, 1}, {40, 1}},
      {"steep through a corner", {1, 0}, {6, 24}},
      {"diagonal", {0, 0}, {24, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap unclipped(40, 24, pf24bit);
    unclipped.GetCanvas().Pen.Color = clBlack;
    unclipped.GetCanvas().MoveTo(c.from.X, c.from.Y);
    unclipped.GetCanvas().LineTo(c.to.X, c.to.Y);
    std::vector<TPoint> expected;
    // The expected pixels are the unclipped line filtered through Contains, so clipping must keep
    // the line's own rounding.
    for (const TPoint p : PixelsOf(unclipped, clBlack)) {
      if (clip.Contains(p.X, p.Y)) {
        expected.push_back(p);
      }
    }
    // Stops a case whose line misses the region from passing on two empty lists.
    ASSERT_FALSE(expected.empty());

    Bitmap clipped(40, 24, pf24bit);
    Canvas& canvas = clipped.GetCanvas();
    canvas.SelectClipRegion(&clip);
    canvas.Pen.Color = clBlack;
    canvas.MoveTo(c.from.X, c.from.Y);
    canvas.LineTo(c.to.X, c.to.Y);
    EXPECT_EQ(PixelsOf(clipped, clBlack), Sorted(expected));
  }
}

TEST(CanvasTest, LongLinesFarOutsideTheBitmapAreCutShort) {
  Bitmap bitmap(4, 4, pfDevice);
  Canvas& canvas = bitmap.GetCanvas();
  canvas.Pen.Color = clRed;
  // Both ends lie billions of pixels apart, far off a 4 x 4 bitmap.
  canvas.MoveTo(INT32_MIN, -3);
  canvas.LineTo(INT32_MAX, 2); // would be four billion steps if not cut to the bitmap
  // Four pixels, one for each of the bitmap's columns.
  EXPECT_EQ(PixelsOf(bitmap, clRed).size(), 4u);
}

TEST(CanvasTest, RectangleOutlinesWithPenAndFillsWithBrush) {
  Bitmap bitmap(7, 5, pf24bit);
  Canvas& canvas = bitmap.GetCanvas();
  canvas.Pen.Color = clBlack;
  canvas.Brush.Color = clRed;
  // Put in order, the corners give 1..5 by 0..4 with exclusive right and bottom, so the pen
  // outlines columns 1 to 4 and rows 0 to 3 and the brush fills the 2 x 2 inside.
  canvas.Rectangle(5, 4, 1, 0);               // swapped sides
  auto expected = PictureFromText({".KKKK..", //
                                   ".KRRK..", //
                                   ".KRRK..", //
                                   ".KKKK..", //
                                   "......."},
                                  Legend);
  EXPECT_TRUE(SamePicture(bitmap, *expected, "rectangle"));
}

TEST(CanvasTest, FillRectClipsToTheBitmapAndIgnoresEmptyRectangles) {
  Bitmap bitmap(4, 3, pf8bit);
  Canvas& canvas = bitmap.GetCanvas();
  canvas.Brush.Color = clBlue;
  // Only the part from 0,0 to 2,2 lies on the bitmap and is filled.
  canvas.FillRect(Rect(-5, -5, 2, 2));
  canvas.Brush.Color = clRed;
  // Unlike Rectangle, FillRect does not reorder the corners, so this red never appears.
  canvas.FillRect(Rect(3, 2, 1, 0)); // inverted: nothing
  canvas.Brush.Color = clBtnFace;    // a system colour
  // Runs past the bottom-right corner, so only pixel 3,2 is filled.
  canvas.FillRect(Rect(3, 2, 10, 10));
  // The system colour is painted as the concrete grey named here.
  auto expected = PictureFromText({"BB..", "BB..", "...S"},
                                  {{'.', clWhite}, {'B', clBlue}, {'S', RGB(192, 192, 192)}});
  EXPECT_TRUE(SamePicture(bitmap, *expected, "fillrect"));
}

TEST(CanvasTest, PolygonFillsLeftAndTopEdgesAndOutlinesWithThePen) {
  Bitmap bitmap(6, 6, pf24bit);
  Canvas& canvas = bitmap.GetCanvas();
  canvas.Pen.Color = clBlue;
  canvas.Brush.Color = clRed;
  // The brush fills only 1,1, 2,1 and 1,2; every other pixel of the triangle takes the pen colour,
  // each edge drawn like LineTo up to the point where the next edge starts.
  const TPoint triangle[] = {{0, 0}, {4, 0}, {0, 4}};
  canvas.Polygon(triangle);
  auto expected = PictureFromText({"BBBBB.", // (4,0) is the start of the closing diagonal
                                   "BRRB..", //
                                   "BRB...", //
                                   "BB....", //
                                   "B.....", //
                                   "......"},
                                  Legend);
  EXPECT_TRUE(SamePicture(bitmap, *expected, "polygon_triangle"));
}

TEST(CanvasTest, PolygonUsesAlternateFill) {
  Bitmap bitmap(40, 40, pfDevice);
  Canvas& canvas = bitmap.GetCanvas();
  canvas.Pen.Color = clBlack;
  canvas.Brush.Color = clRed;
  // Joined in order, the points cross themselves, so the centre pentagon lies inside two turns of
  // the outline and alternate filling leaves it empty.
  const TPoint star[] = {{20, 0}, {32, 38}, {1, 14}, {39, 14}, {8, 38}};
  canvas.Polygon(star);
  EXPECT_EQ(bitmap.ColorAt(20, 6), clRed);    // a point of the star: inside once
  EXPECT_EQ(bitmap.ColorAt(20, 22), clWhite); // the centre: inside twice, left empty
  EXPECT_EQ(bitmap.ColorAt(20, 0), clBlack);  // a vertex of the outline
}

TEST(CanvasTest, PixelsOutsideTheBitmapOrClipAreInvalid) {
  Bitmap bitmap(3, 3, pf4bit);
  Canvas& canvas = bitmap.GetCanvas();
  canvas.SetPixel(1, 1, clRed);
  canvas.SetPixel(5, 1, clRed); // ignored
  EXPECT_EQ(canvas.Pixel(1, 1), clRed);
  EXPECT_EQ(canvas.Pixel(-1, 0), CLR_INVALID);
  EXPECT_EQ(canvas.Pixel(0, 3), CLR_INVALID);
  // CreateRect leaves out its right and bottom sides, so this clip holds only pixel 0,0.
  const Region region = Region::CreateRect(0, 0, 1, 1);
  canvas.SelectClipRegion(&region);
  // Outside the clip, Pixel gives CLR_INVALID even though the bitmap holds red there.
  EXPECT_EQ(canvas.Pixel(1, 1), CLR_INVALID);
  canvas.SetPixel(0, 0, clBlue);
  canvas.SetPixel(2, 2, clBlue); // outside the clip
  EXPECT_EQ(bitmap.ColorAt(0, 0), clBlue);
  // ColorAt reads the bitmap itself, so unlike Pixel it ignores the clip and shows white here.
  EXPECT_EQ(bitmap.ColorAt(2, 2), clWhite);
}

TEST(CanvasTest, DrawingInAnIndexedBitmapPicksTheNearestEntry) {
  Bitmap bitmap(2, 1, pf8bit);
  bitmap.SetPalette({clBlack, RGB(200, 0, 0), clWhite});
  Canvas& canvas = bitmap.GetCanvas();
  // (250, 10, 10) is 50 from the dark red entry in red but 250 from black; (90, 90, 90) is at most
  // 90 from black in each channel, while the dark red entry is 110 away in red alone, so it
  // becomes black.
  canvas.SetPixel(0, 0, RGB(250, 10, 10));
  canvas.SetPixel(1, 0, RGB(90, 90, 90));
  EXPECT_EQ(bitmap.ColorAt(0, 0), RGB(200, 0, 0));
  EXPECT_EQ(bitmap.ColorAt(1, 0), clBlack);
}

TEST(CanvasTest, ClipRegionConfinesFillsAndSurvivesItsRegion) {
  Bitmap bitmap(10, 10, pfDevice);
  Canvas& canvas = bitmap.GetCanvas();
  {
    // A 10 x 10 corner ellipse on 10 x 10 pixels cuts the corners away, so 0,0 lies outside.
    const Region round = Region::CreateRoundRect(0, 0, 11, 11, 10, 10);
    canvas.SelectClipRegion(&round);
  } // the region is deleted; the canvas keeps its copy
  canvas.Brush.Color = clRed;
  // Filling the whole bitmap shows the clip's shape, taken from the canvas's copy of the region
  // destroyed above.
  canvas.FillRect(Rect(0, 0, 10, 10));
  const Region round = Region::CreateRoundRect(0, 0, 11, 11, 10, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // ASSERT stops at the first wrong pixel instead of reporting up to a hundred.
      ASSERT_EQ(bitmap.ColorAt(x, y), round.Contains(x, y) ? clRed : clWhite) << x << ", " << y;
    }
  }
  EXPECT_EQ(bitmap.ColorAt(0, 0), clWhite);
  EXPECT_EQ(bitmap.ColorAt(5, 5), clRed);
}

TEST(CanvasTest, NewImageDropsTheClipRegion) {
  struct Case {
    const char* name;
    // A plain function pointer, which works because none of the lambdas captures anything.
    void (*change)(Bitmap&);
  };
  const Case cases[] = {
      {"resize", [](Bitmap& b) { b.SetSize(6, 6); }},
      {"palette",
       [](Bitmap& b) {
         b.SetPalette({clBlack, clWhite});
       }},
      {"pixel format", [](Bitmap& b) { b.SetPixelFormat(pf24bit); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(5, 5, pfDevice);
    Canvas& canvas = bitmap.GetCanvas();
    canvas.Pen.Color = clBlue;
    const Region region = Region::CreateRect(0, 0, 1, 1);
    canvas.SelectClipRegion(&region);
    // The image changes under the same Canvas reference, which is read again afterwards.
    c.change(bitmap);
    EXPECT_FALSE(canvas.ClipRegion().has_value());
    EXPECT_EQ(canvas.Pen.Color, clBlue);
  }
}

// A window surface is shown piecewise from what its canvas records: every changed pixel must
// lie in a recorded rectangle, and the rectangles stay within the bitmap and the clip.
TEST(CanvasTest, DrawingRecordsTheAreaItChanged) {
  const auto sprite = test::PictureFromText({"rg", "gr"}, {{'r', clRed}, {'g', clLime}});
  struct Case {
    const char* name;
    // std::function because some of the lambdas capture the sprite by reference.
    std::function<void(Canvas&)> draw;
    std::vector<TRect> expected;
  };
  // Each expected list is clipped to the 16 x 12 bitmap: the fill from x -5 is recorded from x 0,
  // the 2 x 2 sprite at 15,11 and the blit at -1,4 keep one pixel and one column, the pixel at x
  // 16 records nothing, and the swapped rectangle records itself and then its inside.
  const std::vector<Case> cases = {
      {"fill",
       [](Canvas& c) {
         c.FillRect({-5, 2, 4, 6});
       },
       {{0, 2, 4, 6}}},
      {"rectangle", [](Canvas& c) { c.Rectangle(8, 9, 3, 4); }, {{3, 4, 8, 9}, {4, 5, 7, 8}}},
      {"line backwards",
       [](Canvas& c) {
         c.MoveTo(9, 7);
         // The record spans from the end point 2,3 to one past the start 9,7, so it covers both
         // ends although LineTo leaves the end pixel out.
         c.LineTo(2, 3);
       },
       {{2, 3, 10, 8}}},
      {"pixel", [](Canvas& c) { c.SetPixel(15, 11, clBlack); }, {{15, 11, 16, 12}}},
      {"pixel outside", [](Canvas& c) { c.SetPixel(16, 3, clBlack); }, {}},
      {"draw at the corner", [&](Canvas& c) { c.Draw(15, 11, *sprite); }, {{15, 11, 16, 12}}},
      {"stretch",
       [&](Canvas& c) {
         c.StretchDraw({1, 1, 9, 5}, *sprite);
       },
       {{1, 1, 9, 5}}},
      {"block transfer",
       [&](Canvas& c) { BitBlt(c.Target(), -1, 4, 2, 2, *sprite, 0, 0); },
       {{0, 4, 1, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(16, 12, pfDevice);
    Canvas& canvas = bitmap.GetCanvas();
    canvas.Brush.Color = clBlue;
    canvas.Pen.Color = clBlack;
    std::vector<TRect> touched;
    // The canvas gets a pointer to this vector; recording is switched off with nullptr before the
    // vector is read.
    canvas.RecordTouchedAreas(&touched);
    c.draw(canvas);
    canvas.RecordTouchedAreas(nullptr);
    EXPECT_EQ(touched, c.expected);
    // Every pixel that is no longer white must lie in a recorded rectangle; a rectangle may cover
    // more than changed, as the line's does.
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) {
        const bool covered = std::any_of(touched.begin(), touched.end(), [&](const TRect& r) {
          return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        });
        EXPECT_TRUE(covered || bitmap.ColorAt(x, y) == clWhite) << "changed at " << x << "," << y;
      }
    }
  }
  // The clip region bounds what is recorded; without a list nothing is.
  Bitmap bitmap(16, 12, pfDevice);
  std::vector<TRect> touched;
  const Region clip = Region::CreateRect(2, 2, 6, 6);
  bitmap.GetCanvas().SelectClipRegion(&clip);
  bitmap.GetCanvas().RecordTouchedAreas(&touched);
  // The fill covers the whole bitmap, but the record is cut to the clip, 2,2 to 6,6.
  bitmap.GetCanvas().FillRect({0, 0, 16, 12});
  EXPECT_EQ(touched, (std::vector<TRect>{{2, 2, 6, 6}}));
  bitmap.GetCanvas().RecordTouchedAreas(nullptr);
  // Drawn with recording off, so the list keeps its single entry.
  bitmap.GetCanvas().FillRect({0, 0, 16, 12});
  EXPECT_EQ(touched.size(), 1u);
}

} // namespace
} // namespace kinovaly
