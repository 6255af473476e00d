#pragma once
// The LZH encoder of the authoring side: writes chunks that the player's decoder reads back
// byte for byte, ending exactly at the decoded size.

#include <cstdint>
#include <span>
#include <vector>

namespace kinovaly {

// Codes `data` as one chunk (its size, then the code bits). Raises std::invalid_argument for
// data an int32 cannot count.
std::vector<std::uint8_t> LzhEncode(std::span<const std::uint8_t> data);

} // namespace kinovaly
