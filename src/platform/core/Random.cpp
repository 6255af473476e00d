#include "Random.h"

#include <ctime>

namespace kinovaly {

namespace {

struct GeneratorState {
  std::uint32_t seed = 0;
  std::optional<std::uint32_t> fixedSeed;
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

} // namespace

std::int32_t Random(std::int32_t n) {
  const std::uint32_t seed = NextSeed();
  return static_cast<std::int32_t>((static_cast<std::int64_t>(seed) * n) >> 32);
}

double RandomFraction() { return static_cast<double>(NextSeed()) / 4294967296.0; }

void Randomize() {
  auto& state = State();
  if (state.fixedSeed) {
    state.seed = *state.fixedSeed;
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  state.seed = static_cast<std::uint32_t>(now.tv_sec) * 1000u +
               static_cast<std::uint32_t>(now.tv_nsec / 1000000);
}

void SetRandomSeed(std::uint32_t seed) { State().seed = seed; }
std::uint32_t RandomSeed() { return State().seed; }
void FixRandomSeed(std::optional<std::uint32_t> seed) { State().fixedSeed = seed; }

} // namespace kinovaly
