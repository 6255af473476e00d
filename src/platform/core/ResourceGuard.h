#pragma once
// The system-resource guard. The original platform kept window and graphics objects in small
// shared heaps and reported their free share as a percentage; the player backs off when it
// runs low. Linux has no such heaps and no route to that query, so the figure is always 100
// here, but the cache in front of it works exactly as it did: one real query serves at most
// five calls, and none more than 200 ms after it. Tests plug in their own query.

#include <cstdint>
#include <functional>

namespace kinovaly {

// Resets the cache and detects the services: HasToolhelp is false on Linux (no process
// snapshot service). Runs once at start-up, before the host's main flow.
void InitResourceGuard();

// Whether resource saving of frame bitmaps is active (the process-snapshot service exists).
bool HasToolhelp();
void SetHasToolhelp(bool value);

// The free share of system resources in percent (0..100); kind 0 is what the player asks.
std::uint16_t QueryFreeResources(std::uint16_t kind);

// The cached figure every caller uses.
int FreeResourcesPercent();

// Replaces the real query until the guard is destroyed (the cache is reset both times).
class ScopedResourceQuery {
public:
  explicit ScopedResourceQuery(std::function<std::uint16_t(std::uint16_t kind)> query);
  ~ScopedResourceQuery();
  ScopedResourceQuery(const ScopedResourceQuery&) = delete;
  ScopedResourceQuery& operator=(const ScopedResourceQuery&) = delete;

private:
  std::function<std::uint16_t(std::uint16_t)> previous_;
};

} // namespace kinovaly
