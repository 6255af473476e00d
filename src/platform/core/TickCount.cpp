/*
 * Returns milliseconds from the monotonic clock, cut to 32 bits so it wraps, unless a
 * ScopedTickSource has put a function into the shared static source. Each guard swaps its function
 * in and puts back the one it replaced, so nested guards must end in reverse order.
 */
#include "TickCount.h"

#include <ctime>
#include <utility>

namespace kinovaly {

namespace {

std::uint32_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

std::function<std::uint32_t()>& Source() {
  static std::function<std::uint32_t()> source;
  return source;
}

} // namespace

std::uint32_t TickCount() {
  const auto& source = Source();
  return source ? source() : MonotonicMilliseconds();
}

ScopedTickSource::ScopedTickSource(std::function<std::uint32_t()> source)
    : previous_(std::exchange(Source(), std::move(source))) {}

ScopedTickSource::~ScopedTickSource() { Source() = std::move(previous_); }

} // namespace kinovaly
