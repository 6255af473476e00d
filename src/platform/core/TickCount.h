#pragma once
// The system's millisecond tick count: a 32-bit counter that runs monotonically and wraps
// around at 2^32 (about every 49.7 days). Differences are taken modulo 2^32.

#include <cstdint>
#include <functional>

namespace kinovaly {

std::uint32_t TickCount();

// Replaces the clock behind TickCount (for tests and headless runs) until the guard is
// destroyed; the previous source comes back then.
class ScopedTickSource {
public:
  explicit ScopedTickSource(std::function<std::uint32_t()> source);
  ~ScopedTickSource();
  ScopedTickSource(const ScopedTickSource&) = delete;
  ScopedTickSource& operator=(const ScopedTickSource&) = delete;

private:
  std::function<std::uint32_t()> previous_;
};

} // namespace kinovaly
