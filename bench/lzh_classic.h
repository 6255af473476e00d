#pragma once
// The classic LZH coder of 1988 (LZSS with adaptive Huffman coding, the scheme scene chunks
// use), transcribed as it was: its tables and state are global, the decoder reads one bit at
// a time through a 16-bit window with one byte fetch per refill, copies matches through its
// own ring buffer, and the encoder finds matches with its binary search trees. It serves as
// the baseline that lzh_bench measures the player's decoder against, and, written apart from
// the player's code, as the reference the tests and the fuzz harness hold the player's
// decoder and the authoring side's encoder to.
//
// Only what a transcription must change was changed: files became memory, a chunk's size is
// read as the player reads it (a signed int32, bytes past the input as 0, nothing decoded
// for 0 or less), the state is set up afresh for each call, the ring positions the decoder
// starts without writing read as spaces, and the tree rebuild moves whole table entries
// (the 1988 code moved 2 bytes per entry, the width of an int then).
//
// One call at a time: the state is global, as in the original.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kinovaly::classic {

// Decodes one chunk (int32 decoded size, then the code bits) and returns the number of bytes
// written. It writes without bound, like the original: `output` must hold the decoded size
// + 59. When `codeBits` is given it receives the number of code bits the decoder took from
// the stream, those it read as 0 past the end of the input included.
std::size_t LzhDecode(const std::uint8_t* input, std::uint8_t* output, std::size_t inputLength,
                      std::uint64_t* codeBits = nullptr);

// Codes `data` as one chunk: its size as an int32, then the code bits, the last byte filled
// up with 0 bits.
std::vector<std::uint8_t> LzhEncode(std::span<const std::uint8_t> data);

} // namespace kinovaly::classic
