/*
 * A function-local static yields the single HostState, built on first use.
 */
#include "ScrSaver.h"

namespace kinovaly {

HostState& Host() {
  static HostState state;
  return state;
}

} // namespace kinovaly
