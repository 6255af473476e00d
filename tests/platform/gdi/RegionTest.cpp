/*
 * Checks which pixels rectangular and rounded-rectangle regions hold, read row by row through
 * RowSpan and pixel by pixel through Contains. The cases fix the exclusive right and bottom sides,
 * the pixels a corner ellipse removes, how swapped or negative arguments are put in order, and
 * arithmetic at the limits of int.
 */
#include "platform/gdi/Region.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

namespace kinovaly {
namespace {

using Span = std::optional<std::pair<int, int>>;

// Turns RowSpan's out-parameters into an optional pair, nullopt for a row with no pixels; right is
// one past the row's last pixel.
Span SpanOf(const Region& region, int y) {
  int left = 0;
  int right = 0;
  if (!region.RowSpan(y, left, right)) {
    return std::nullopt;
  }
  return std::make_pair(left, right);
}

struct SpanCase {
  const char* name;
  Region region;
  int row;
  Span expected;
};

TEST(RegionTest, RowSpansFollowThePlatformRules) {
  // Covers x 2 to 4 on rows 1 to 3.
  const Region rect = Region::CreateRect(2, 1, 5, 4);
  const Region swapped = Region::CreateRect(5, 4, 2, 1);
  // 10 x 10 pixels (callers pass size + 1) with a 6 x 6 corner ellipse.
  const Region small = Region::CreateRoundRect(0, 0, 11, 11, 6, 6);
  // 20 x 20 pixels whose corner ellipse is the whole area: a disc.
  const Region disc = Region::CreateRoundRect(0, 0, 21, 21, 20, 20);
  // In the disc the top row keeps only the 6 pixels 7 to 12, while the middle row holds all 20; a
  // 1 x 1 ellipse cuts nothing, so the corners stay square.
  const SpanCase cases[] = {
      {"rectangle first row", rect, 1, std::make_pair(2, 5)},
      {"rectangle last row", rect, 3, std::make_pair(2, 5)},
      {"rectangle bottom is exclusive", rect, 4, std::nullopt},
      {"rectangle above", rect, 0, std::nullopt},
      {"swapped sides", swapped, 2, std::make_pair(2, 5)},
      {"empty rectangle", Region::CreateRect(3, 3, 3, 8), 4, std::nullopt},
      {"small round top row loses a corner pixel", small, 0, std::make_pair(1, 9)},
      {"small round second row is full", small, 1, std::make_pair(0, 10)},
      {"small round last row mirrors the top", small, 9, std::make_pair(1, 9)},
      {"round region leaves out its last row", small, 10, std::nullopt},
      {"disc top row", disc, 0, std::make_pair(7, 13)},
      {"disc second row", disc, 1, std::make_pair(5, 15)},
      {"disc middle row", disc, 9, std::make_pair(0, 20)},
      {"disc bottom row", disc, 19, std::make_pair(7, 13)},
      {"tiny ellipse gives square corners", Region::CreateRoundRect(0, 0, 5, 5, 1, 1), 0,
       std::make_pair(0, 4)},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpanOf(c.region, c.row), c.expected);
  }
}

TEST(RegionTest, RoundRegionLeavesOutLastColumnAndRow) {
  // With no ellipse this is a plain rectangle; given right 12 and bottom 10, it covers x 3 to 10
  // and y 4 to 8.
  const Region region = Region::CreateRoundRect(3, 4, 3 + 8 + 1, 4 + 5 + 1, 0, 0);
  EXPECT_EQ(region.Bounds(), Rect(3, 4, 11, 9));
  EXPECT_TRUE(region.Contains(10, 8));
  EXPECT_FALSE(region.Contains(11, 8));
  EXPECT_FALSE(region.Contains(10, 9));
}

TEST(RegionTest, NegativeAndOversizedArgumentsAreNormalised) {
  const Region normal = Region::CreateRoundRect(0, 0, 10, 10, 6, 6);
  const Region negative = Region::CreateRoundRect(10, 10, 0, 0, -6, -6);
  // An ellipse larger than the rectangle is cut down to the rectangle's own 6 x 5.
  const Region clamped = Region::CreateRoundRect(0, 0, 6, 5, 100, 100);
  const Region fitting = Region::CreateRoundRect(0, 0, 6, 5, 6, 5);
  for (int y = -1; y <= 10; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(SpanOf(negative, y), SpanOf(normal, y));
    EXPECT_EQ(SpanOf(clamped, y), SpanOf(fitting, y));
  }
}

TEST(RegionTest, ExtremeSidesNeitherHangNorOverflow) {
  // Width and height here do not fit in an int; the call must still return, with the centre inside
  // and the extreme corner cut off.
  const Region region =
      Region::CreateRoundRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
  EXPECT_TRUE(region.Contains(0, 0));
  EXPECT_FALSE(region.Contains(INT_MIN, INT_MIN)); // a corner of the ellipse
  const Region rect = Region::CreateRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(SpanOf(rect, 0), std::make_pair(INT_MIN, INT_MAX));
}

} // namespace
} // namespace kinovaly
