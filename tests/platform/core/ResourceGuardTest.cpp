/*
 * Checks how FreeResourcesPercent caches the resource query. One query answers at most five calls,
 * and only within 200 ms, measured with wrapping 32-bit ticks. Without a query installed the
 * figure is always 100. The Fixture swaps in a test clock and a counting query for the duration of
 * a test.
 */
#include "platform/core/ResourceGuard.h"
#include "platform/core/TickCount.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

// A query that counts its calls and a clock the test moves.
struct Fixture {
  int queries = 0;
  std::uint16_t value = 42;
  std::uint32_t now = 1000;
  // The lambdas capture this, so a Fixture must outlive every call that uses them.
  ScopedTickSource clock{[this] { return now; }};
  ScopedResourceQuery query{[this](std::uint16_t kind) {
    // The query is always asked for kind 0.
    EXPECT_EQ(kind, 0);
    ++queries;
    return value;
  }};
};

// No Fixture is used here, so the default route answers. It gives 100 even past the five-call
// limit.
TEST(ResourceGuard, OnLinuxThereIsNoRouteAndTheFigureIsAlways100) {
  InitResourceGuard();
  EXPECT_FALSE(HasToolhelp());
  EXPECT_EQ(QueryFreeResources(0), 100);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(FreeResourcesPercent(), 100);
  }
}

TEST(ResourceGuard, OneQueryServesAtMostFiveCallsWithin200Ms) {
  Fixture f;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(FreeResourcesPercent(), 42);
  }
  // Five calls within the window cost one query.
  EXPECT_EQ(f.queries, 1);
  f.value = 17;
  EXPECT_EQ(FreeResourcesPercent(), 17) << "the sixth call asks again";
  EXPECT_EQ(f.queries, 2);
}

TEST(ResourceGuard, ACallMoreThan200MsLaterAsksAgain) {
  Fixture f;
  FreeResourcesPercent();
  f.now += 200;
  FreeResourcesPercent();
  // The third call is at 1401 ms: 401 ms after the query and 201 ms after the second call.
  EXPECT_EQ(f.queries, 1) << "exactly 200 ms is still within the window";
  f.now += 201;
  FreeResourcesPercent();
  EXPECT_EQ(f.queries, 2);
}

// The tick difference is taken modulo 2^32. From 0xFFFFFF00 to 0x10 is 0x110 = 272 ms, which is
// past the window, so the second call queries. From 0x10 to 0xFFFFFFF0 is far past the window, so
// the third call queries. From 0xFFFFFFF0 to 0x20 is 48 ms, so the fourth call reuses the third
// query, and the count ends at 3.
TEST(ResourceGuard, TheWindowIsMeasuredAcrossAWrapOfTheTickCount) {
  Fixture f;
  f.now = 0xFFFFFF00u;
  FreeResourcesPercent();
  f.now = 0x00000010u; // 0x110 ms later, past the wrap
  FreeResourcesPercent();
  EXPECT_EQ(f.queries, 2);
  f.now = 0xFFFFFFF0u;
  FreeResourcesPercent();
  f.now = 0x00000020u; // 0x30 ms later
  FreeResourcesPercent();
  EXPECT_EQ(f.queries, 3);
}

} // namespace
} // namespace kinovaly
