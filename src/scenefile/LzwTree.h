#pragma once
// The adaptive Huffman tree of the LZH coding, shared by the decoder and the encoder so that
// both sides change it in exactly the same way after every symbol.
//
// Nodes are kept in order of weight (frequency), and two siblings always occupy an even node
// and the odd node after it, so a node's position tells which branch leads to it. After each
// symbol its leaf and every node above it gain one; a node that thereby outweighs the nodes
// after it changes places with the last node of its old weight, which keeps the order and
// with it a Huffman tree. Weights are 16-bit, so when the root reaches 0x8000 the tree is
// rebuilt from the leaves with their weights halved (rounded up): old statistics fade and
// no weight can overflow.
//
// The order also bounds the depth: with leaf weights of at least 1, a leaf at depth d needs
// a root weight of at least the Fibonacci number F(d + 2), and the root never weighs more
// than 0x8000 < F(24), so a code is at most 21 bits long.

#include "LzwTables.h"

#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kinovaly::lzh {

inline constexpr unsigned MaxCodeBits = 21;

class LzhTree {
public:
  LzhTree() { SetUp(); }

  // The tree every stream starts with: all symbols of weight 1.
  void SetUp();

  // Children of internal node `node` are Child(node) and Child(node) + 1. A child value of
  // NodeCount or more is a leaf holding the symbol value - NodeCount.
  unsigned Child(unsigned node) const { return child_[node]; }
  unsigned Parent(unsigned node) const { return parent_[node]; }
  // The node that holds the leaf of `symbol`.
  unsigned LeafNode(unsigned symbol) const { return parent_[NodeCount + symbol]; }
  unsigned Weight(unsigned node) const { return weight_[node]; }

  // Counts one more occurrence of `symbol`, rebuilding the tree first when the root weight
  // has reached MaxWeight.
  void Update(unsigned symbol) {
    if (weight_[Root] == MaxWeight) {
      Rebuild();
    }
    unsigned c = parent_[NodeCount + symbol];
    do {
      const unsigned k = ++weight_[c];
      if (k > weight_[c + 1]) {
        // Move this node behind the last node that has its old weight.
        const unsigned l = FirstAtLeast(c + 2, k) - 1;
        weight_[c] = weight_[l];
        weight_[l] = static_cast<std::uint16_t>(k);

        const unsigned i = child_[c];
        parent_[i] = static_cast<std::uint16_t>(l);
        if (i < NodeCount) {
          parent_[i + 1] = static_cast<std::uint16_t>(l);
        }
        const unsigned j = child_[l];
        child_[l] = static_cast<std::uint16_t>(i);
        parent_[j] = static_cast<std::uint16_t>(c);
        if (j < NodeCount) {
          parent_[j + 1] = static_cast<std::uint16_t>(c);
        }
        child_[c] = static_cast<std::uint16_t>(j);
        c = l;
      }
      c = parent_[c];
    } while (c != 0);
  }

private:
  void Rebuild();

  // The first node from `from` on that weighs at least `weight`; a sentinel ends the search.
  // Nodes of equal weight are often many, so eight are compared at a time where the
  // processor can.
  unsigned FirstAtLeast(unsigned from, unsigned weight) const {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(weight));
    for (;; from += 8) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weight_[from]));
      const __m128i shortfall = _mm_subs_epu16(wanted, w); // 0 where w >= weight
      const auto found =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(shortfall, _mm_setzero_si128())));
      if (found != 0) {
        return from + static_cast<unsigned>(__builtin_ctz(found)) / 2;
      }
    }
#else
    while (weight_[from] < weight) {
      ++from;
    }
    return from;
#endif
  }

  // From weight_[NodeCount] on, sentinels above every real weight end the searches in
  // Update; there are enough of them for a search eight nodes wide.
  std::array<std::uint16_t, NodeCount + 8> weight_;
  std::array<std::uint16_t, NodeCount> child_;
  // parent_[node] for nodes; parent_[NodeCount + symbol] is the node holding the symbol.
  std::array<std::uint16_t, NodeCount + SymbolCount> parent_;
};

} // namespace kinovaly::lzh
