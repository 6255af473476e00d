/*
 * Keeps the cached free-resource figure, the toolhelp flag and the query installed by
 * ScopedResourceQuery in one static state. With no query installed, QueryFreeResources reports
 * 100.
 */
#include "ResourceGuard.h"

#include "TickCount.h"

#include <utility>

namespace kinovaly {

namespace {

constexpr std::uint32_t ReuseWindowMs = 200;
constexpr int ReusesPerQuery = 4;

struct GuardState {
  bool hasToolhelp = false;
  std::uint16_t cachedValue = 100;
  std::uint32_t lastQueryTime = 0;
  int reuseBudget = 0;
  std::function<std::uint16_t(std::uint16_t)> query; // empty: the real query
};

GuardState& State() {
  static GuardState state;
  return state;
}

void ResetCache() {
  auto& state = State();
  state.cachedValue = 100;
  state.lastQueryTime = 0;
  state.reuseBudget = 0;
}

} // namespace

void InitResourceGuard() {
  ResetCache();
  State().hasToolhelp = false;
}

bool HasToolhelp() { return State().hasToolhelp; }
void SetHasToolhelp(bool value) { State().hasToolhelp = value; }

std::uint16_t QueryFreeResources(std::uint16_t kind) {
  const auto& query = State().query;
  return query ? query(kind) : 100;
}

int FreeResourcesPercent() {
  auto& state = State();
  const std::uint32_t now = TickCount();
  // Unsigned subtraction measures the time correctly across a wrap of the tick count.
  if (state.reuseBudget > 0 && now - state.lastQueryTime <= ReuseWindowMs) {
    --state.reuseBudget;
    return state.cachedValue;
  }
  state.cachedValue = QueryFreeResources(0);
  state.lastQueryTime = now;
  state.reuseBudget = ReusesPerQuery;
  return state.cachedValue;
}

ScopedResourceQuery::ScopedResourceQuery(std::function<std::uint16_t(std::uint16_t)> query)
    : previous_(std::exchange(State().query, std::move(query))) {
  ResetCache();
}

ScopedResourceQuery::~ScopedResourceQuery() {
  State().query = std::move(previous_);
  ResetCache();
}

} // namespace kinovaly
