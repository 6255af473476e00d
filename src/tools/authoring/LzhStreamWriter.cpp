/*
 * Builds an LZH chunk: the decoded size as four bytes, least significant first, then a bit stream
 * filled from the most significant bit down. Each literal byte or match length is a symbol whose
 * code is read off the adaptive tree, and the tree is updated after every symbol, so symbols must
 * go in the order they will be decoded. A match also writes a position code, taken from the table
 * for the upper bits of distance - 1, and the six low bits as they are.
 */
#include "LzhStreamWriter.h"

#include <stdexcept>
#include <string>

namespace kinovaly {

using namespace lzh;

LzhStreamWriter::LzhStreamWriter(std::int32_t decodedSize) {
  // The unsigned cast keeps the shifts defined for any value; 300 gives the bytes 0x2C, 0x01, 0,
  // 0.
  const auto size = static_cast<std::uint32_t>(decodedSize);
  for (unsigned i = 0; i < 4; ++i) {
    bytes_.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  }
}

void LzhStreamWriter::Literal(std::uint8_t byte) { PutSymbol(byte); }

void LzhStreamWriter::Match(unsigned distance, unsigned length) {
  if (distance < 1 || distance > RingSize || length < MinMatch || length > MaxMatch) {
    throw std::invalid_argument("LZH match of " + std::to_string(length) + " bytes at distance " +
                                std::to_string(distance) + " cannot be coded");
  }
  // Match lengths take the symbols after the 256 byte values, so the shortest length is symbol
  // 256.
  PutSymbol(256 + length - MinMatch);
  // Distance 100 gives position 99, table entry 1 (99 >> 6) and low bits 35.
  const unsigned position = distance - 1;
  const PositionCode code = PositionCodes[position >> 6];
  PutBits(code.Bits, code.Length);
  PutBits(position & 63, 6);
}

std::vector<std::uint8_t> LzhStreamWriter::Finish() {
  if (pendingCount_ > 0) {
    // Moves the leftover bits to the top of the last byte and fills the rest with 0 bits; three
    // pending bits 101 give 10100000.
    bytes_.push_back(static_cast<std::uint8_t>(pending_ << (8 - pendingCount_)));
    pendingCount_ = 0;
  }
  return std::move(bytes_);
}

// A symbol's code is the path from the root to its leaf; a node's position says which
// branch leads to it (the second child sits at the odd position).
void LzhStreamWriter::PutSymbol(unsigned symbol) {
  std::uint32_t code = 0;
  unsigned length = 0;
  for (unsigned node = tree_.LeafNode(symbol); node != Root; node = tree_.Parent(node)) {
    // The walk goes from leaf to root, so each new bit goes above the earlier ones and the root's
    // branch ends up as the first bit sent.
    code |= (node & 1u) << length;
    ++length;
  }
  PutBits(code, length);
  // The tree is updated only after the code is taken, so the code matches the tree as it was
  // before this symbol.
  tree_.Update(symbol);
}

void LzhStreamWriter::PutBits(std::uint32_t bits, unsigned count) {
  pending_ = (pending_ << count) | bits;
  pendingCount_ += count;
  // Only the low pendingCount_ bits are still due; older bits above them are dropped by the byte
  // cast.
  while (pendingCount_ >= 8) {
    pendingCount_ -= 8;
    bytes_.push_back(static_cast<std::uint8_t>(pending_ >> pendingCount_));
  }
}

} // namespace kinovaly
