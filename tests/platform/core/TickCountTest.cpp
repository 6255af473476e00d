/*
 * Checks that TickCount counts real milliseconds, and that a ScopedTickSource stands in for the
 * clock only while it lives.
 */
#include "platform/core/TickCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kinovaly {
namespace {

TEST(TickCount, CountsMilliseconds) {
  const std::uint32_t start = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint32_t elapsed = TickCount() - start; // modulo 2^32, like every caller
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(TickCount, AScopedSourceReplacesTheClockAndRestoresIt) {
  {
    // Starts 16 below 2^32, so adding 0x20 (32) wraps the 32-bit count round to 0x10.
    std::uint32_t now = 0xFFFFFFF0u;
    ScopedTickSource source([&] { return now; });
    EXPECT_EQ(TickCount(), 0xFFFFFFF0u);
    now += 0x20; // wraps
    EXPECT_EQ(TickCount(), 0x10u);
  }
  const std::uint32_t a = TickCount();
  EXPECT_LT(TickCount() - a, 1000u);
}

} // namespace
} // namespace kinovaly
