#pragma once
// SDL's key codes as the platform's virtual keys.

#include <cstdint>

namespace kinovaly {

// The virtual key of an SDL key code; 0 for a key the platform has no code for.
unsigned VirtualKeyOfSdlKey(std::int32_t sdlKey);

} // namespace kinovaly
