#pragma once
// Writes an LZH chunk symbol by symbol: the decoded size, then literal bytes and matches as
// the caller chooses them. The encoder drives it; tests use it to write exactly the stream
// they need.

#include "scenefile/LzwTree.h"

#include <cstdint>
#include <vector>

namespace kinovaly {

class LzhStreamWriter {
public:
  // Starts a chunk that declares `decodedSize` bytes; nothing checks that the symbols
  // written add up to it.
  explicit LzhStreamWriter(std::int32_t decodedSize);

  void Literal(std::uint8_t byte);
  // Copies `length` (3 to 60) bytes starting `distance` (1 to 4096) bytes back; raises
  // std::invalid_argument outside those ranges.
  void Match(unsigned distance, unsigned length);
  // The chunk: the size and the code bits, the last byte padded with 0 bits.
  std::vector<std::uint8_t> Finish();

private:
  void PutSymbol(unsigned symbol);
  void PutBits(std::uint32_t bits, unsigned count);

  lzh::LzhTree tree_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t pending_ = 0; // the low pendingCount_ bits are not yet in bytes_
  unsigned pendingCount_ = 0;
};

} // namespace kinovaly
