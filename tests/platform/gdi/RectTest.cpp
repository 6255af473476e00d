// The rectangle rules that compositing builds on: unions ignore empty rectangles, only a
// positive overlap intersects, and an empty rectangle lies within anything.

#include "platform/gdi/Rect.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace kinovaly {

// Lets googletest show a TRect as (Left, Top, Right, Bottom) when an expectation fails.
void PrintTo(const TRect& r, std::ostream* out) {
  *out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// Expected results for one pair; an empty Intersection is written as {}, and AWithinB covers A
// inside B only.
struct PairCase {
  const char* Name;
  TRect A, B;
  TRect Union;
  TRect Intersection;
  bool Intersect;
  bool AWithinB;
};

TEST(Rect, UnionIntersectionAndLiesWithin) {
  // A shared edge or corner is an overlap of zero area, so it does not intersect; empty and
  // inverted rectangles add nothing to a union and lie within anything, even another empty one;
  // the far-apart pair spans almost the whole int range.
  const PairCase cases[] = {
      {"overlapping", {0, 0, 10, 10}, {5, -2, 20, 4}, {0, -2, 20, 10}, {5, 0, 10, 4}, true, false},
      {"sharing an edge only", {0, 0, 5, 5}, {5, 0, 9, 5}, {0, 0, 9, 5}, {}, false, false},
      {"sharing a corner only", {0, 0, 5, 5}, {5, 5, 9, 9}, {0, 0, 9, 9}, {}, false, false},
      {"inside", {2, 2, 4, 4}, {0, 0, 10, 10}, {0, 0, 10, 10}, {2, 2, 4, 4}, true, true},
      {"equal", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, true, true},
      {"an empty one adds nothing",
       {50, 50, 50, 90},
       {0, 0, 10, 10},
       {0, 0, 10, 10},
       {},
       false,
       true},
      {"an inverted one adds nothing",
       {30, 30, 20, 20},
       {0, 0, 10, 10},
       {0, 0, 10, 10},
       {},
       false,
       true},
      {"an empty one lies within an empty one", {7, 7, 7, 7}, {3, 3, 1, 1}, {}, {}, false, true},
      {"not within an empty one", {0, 0, 1, 1}, {}, {0, 0, 1, 1}, {}, false, false},
      {"far apart",
       {INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1},
       {INT_MAX - 1, 0, INT_MAX, 1},
       {INT_MIN, INT_MIN, INT_MAX, 1},
       {},
       false,
       false},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Union and the overlap test are checked in both orders because neither depends on order;
    // LiesWithin is one-way and checked only as A within B.
    EXPECT_EQ(UnionRect(c.A, c.B), c.Union);
    EXPECT_EQ(UnionRect(c.B, c.A), c.Union);
    EXPECT_EQ(IntersectRect(c.A, c.B), c.Intersection);
    EXPECT_EQ(RectsIntersect(c.A, c.B), c.Intersect);
    EXPECT_EQ(RectsIntersect(c.B, c.A), c.Intersect);
    EXPECT_EQ(LiesWithin(c.A, c.B), c.AWithinB);
  }
}

} // namespace
} // namespace kinovaly
