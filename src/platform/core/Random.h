#pragma once
// The one random generator of the process: the class library's linear congruential
// generator (seed := seed × 134775813 + 1, 32 bits), so a given seed gives the same sequence
// the original player drew.

#include <cstdint>
#include <optional>
#include <vector>

namespace kinovaly {

// Uniform integer in 0 .. n − 1 (0 for n = 0).
std::int32_t Random(std::int32_t n);
// Uniform real in [0, 1).
double RandomFraction();

// Seeds the generator from the clock, unless a fixed seed is set: then it seeds with that.
void Randomize();
void SetRandomSeed(std::uint32_t seed);
std::uint32_t RandomSeed();
// With a value, every later Randomize seeds with it, so whole runs repeat (tools, tests);
// without one, Randomize uses the clock again.
void FixRandomSeed(std::optional<std::uint32_t> seed);

// While it lives, the draws come from `fractions` in order instead of the generator, for tests
// that need particular draws: a fraction f in [0, 1) makes Random(n) give the whole part of
// f × n and RandomFraction give f, as the generator's state / 2^32 does. A draw past the last
// fraction raises std::logic_error. Not nested.
class ScopedRandomDraws {
public:
  explicit ScopedRandomDraws(std::vector<double> fractions);
  ~ScopedRandomDraws();
  ScopedRandomDraws(const ScopedRandomDraws&) = delete;
  ScopedRandomDraws& operator=(const ScopedRandomDraws&) = delete;

  // Fractions not drawn yet.
  std::size_t Left() const;
};

} // namespace kinovaly
