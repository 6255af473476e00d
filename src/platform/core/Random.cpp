/*
 * Keeps one process-wide generator state in a function-local static, which the draws, the seeding
 * functions and ScopedRandomDraws all share. Each draw first asks NextScripted, which returns the
 * next scripted fraction while a ScopedRandomDraws lives and nothing otherwise. When there is
 * nothing scripted, the draw steps the seed.
 */
#include "Random.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace kinovaly {

namespace {

struct GeneratorState {
  std::uint32_t seed = 0;
  std::optional<std::uint32_t> fixedSeed;
  std::optional<std::vector<double>> scripted; // the draws of a ScopedRandomDraws
  std::size_t nextScripted = 0;
};

GeneratorState& State() {
  static GeneratorState state;
  return state;
}

std::uint32_t NextSeed() {
  auto& state = State();
  state.seed = state.seed * 134775813u + 1u;
  return state.seed;
}

std::optional<double> NextScripted() {
  auto& state = State();
  if (!state.scripted) {
    return std::nullopt;
  }
  // Running out of scripted draws raises an error; it never falls back to the generator.
  if (state.nextScripted == state.scripted->size()) {
    throw std::logic_error("a random draw beyond the scripted ones");
  }
  return (*state.scripted)[state.nextScripted++];
}

} // namespace

std::int32_t Random(std::int32_t n) {
  if (const auto fraction = NextScripted()) {
    return static_cast<std::int32_t>(std::floor(*fraction * n));
  }
  const std::uint32_t seed = NextSeed();
  // The seed times n, shifted down 32 bits, scales the seed into 0..n − 1: seed 2^31 with n 10
  // gives 5, and n 0 gives 0.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(seed) * n) >> 32);
}

double RandomFraction() {
  if (const auto fraction = NextScripted()) {
    return *fraction;
  }
  return static_cast<double>(NextSeed()) / 4294967296.0;
}

void Randomize() {
  auto& state = State();
  if (state.fixedSeed) {
    state.seed = *state.fixedSeed;
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Seconds times 1000 plus milliseconds, wrapping modulo 2^32.
  state.seed = static_cast<std::uint32_t>(now.tv_sec) * 1000u +
               static_cast<std::uint32_t>(now.tv_nsec / 1000000);
}

void SetRandomSeed(std::uint32_t seed) { State().seed = seed; }
std::uint32_t RandomSeed() { return State().seed; }
void FixRandomSeed(std::optional<std::uint32_t> seed) { State().fixedSeed = seed; }

ScopedRandomDraws::ScopedRandomDraws(std::vector<double> fractions) {
  auto& state = State();
  state.scripted = std::move(fractions);
  state.nextScripted = 0;
}

ScopedRandomDraws::~ScopedRandomDraws() { State().scripted.reset(); }

std::size_t ScopedRandomDraws::Left() const {
  const auto& state = State();
  return state.scripted->size() - state.nextScripted;
}

} // namespace kinovaly
