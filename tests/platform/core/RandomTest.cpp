#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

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

// Scripted draws stand for the generator's state / 2^32: Random(n) takes the whole part of
// f × n, RandomFraction f itself. A draw beyond the script is an error, and the generator
// goes on where it was once the script ends.
TEST(Random, ScriptedDrawsReplaceTheGeneratorWhileTheyLast) {
  SetRandomSeed(5);
  {
    ScopedRandomDraws draws({0.5, 0.99, 0.25, 0.0});
    EXPECT_EQ(Random(10), 5);
    EXPECT_EQ(Random(100), 99);
    EXPECT_EQ(RandomFraction(), 0.25);
    EXPECT_EQ(draws.Left(), 1u);
    EXPECT_EQ(Random(0), 0);
    EXPECT_THROW(Random(3), std::logic_error);
  }
  EXPECT_EQ(RandomSeed(), 5u);
  SetRandomSeed(5);
  const auto expected = Random(1000);
  SetRandomSeed(5);
  { ScopedRandomDraws unused({}); }
  EXPECT_EQ(Random(1000), expected);
}

} // namespace
} // namespace kinovaly
