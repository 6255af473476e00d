#pragma once
// The LZH chunk decoder transcribed step by step from the classic algorithm: bits read one at
// a time through a 16-bit buffer, a separate 4096-byte ring buffer, its own tree tables. It
// is the baseline of lzh_bench and, written apart from the player's decoder, the reference
// the tests and the fuzz harness compare that decoder with.
//
// It writes without bound, like the original: `output` must hold the decoded size + 59.

#include <cstddef>
#include <cstdint>

namespace kinovaly::classic {

std::size_t LzhDecode(const std::uint8_t* input, std::uint8_t* output, std::size_t inputLength);

} // namespace kinovaly::classic
