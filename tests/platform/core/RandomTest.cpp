#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <array>

namespace kinovaly {
namespace {

TEST(Random, FollowsTheClassLibrarysGenerator) {
  SetRandomSeed(0);
  EXPECT_EQ(Random(100), 0); // seed 1
  EXPECT_EQ(RandomSeed(), 1u);
  EXPECT_EQ(Random(1000), static_cast<std::int32_t>((134775814ull * 1000) >> 32));
  EXPECT_EQ(RandomSeed(), 134775814u);
  SetRandomSeed(0xFFFFFFFF);
  EXPECT_DOUBLE_EQ(RandomFraction(), (0xFFFFFFFFu * 134775813u + 1u) / 4294967296.0);
}

TEST(Random, StaysInRangeAndCoversIt) {
  SetRandomSeed(12345);
  std::array<int, 7> seen{};
  for (int i = 0; i < 7000; ++i) {
    const auto value = Random(7);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 7);
    ++seen[static_cast<std::size_t>(value)];
  }
  for (int count : seen) {
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1200);
  }
  EXPECT_EQ(Random(0), 0);
  for (int i = 0; i < 1000; ++i) {
    const double f = RandomFraction();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
}

TEST(Random, AFixedSeedMakesRandomizeRepeatable) {
  FixRandomSeed(99);
  Randomize();
  const auto first = Random(1 << 30);
  Randomize();
  EXPECT_EQ(Random(1 << 30), first);
  FixRandomSeed(std::nullopt);
}

} // namespace
} // namespace kinovaly
