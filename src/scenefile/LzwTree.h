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
  // The child table itself, for walks that index it directly.
  const std::uint16_t* Children() const { return child_.data(); }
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
    Increment(parent_[NodeCount + symbol]);
  }

  // Update for a decoder that has just walked down to the symbol: `leaf` is the node where
  // its walk found it, which saves looking it up.
  void Update(unsigned symbol, unsigned leaf) {
    if (weight_[Root] == MaxWeight) {
      Rebuild(); // which moves the leaves
      leaf = parent_[NodeCount + symbol];
    }
    Increment(leaf);
  }

private:
  void Rebuild();

  // Adds one to the weight of `c` and of every node above it, keeping the order of weights.
  void Increment(unsigned c) {
    do {
      const unsigned k = ++weight_[c];
      if (k > weight_[c + 1]) {
        // Move this node behind the last node that has its old weight.
        const unsigned l = FirstAtLeast(c + 2, k) - 1;
        weight_[c] = weight_[l];
        weight_[l] = static_cast<std::uint16_t>(k);

        const unsigned i = child_[c];
        const unsigned j = child_[l];
        child_[l] = static_cast<std::uint16_t>(i);
        child_[c] = static_cast<std::uint16_t>(j);
        SetParentOfChildren(i, l);
        SetParentOfChildren(j, c);
        c = l;
      }
      c = parent_[c];
    } while (c != 0);
  }

  // Makes `node` the parent of the pair of nodes from `child` on, or of the leaf `child`. A
  // leaf has no second node: its entry is written twice rather than tested for, since the
  // test is as likely one way as the other.
  void SetParentOfChildren(unsigned child, unsigned node) {
    parent_[child] = static_cast<std::uint16_t>(node);
    parent_[child + (child < NodeCount ? 1u : 0u)] = static_cast<std::uint16_t>(node);
  }

  // The first node from `from` on that weighs at least `weight`; a sentinel ends the search.
  // Nodes of equal weight are often many, so eight are compared at a time where the
  // processor can.
  unsigned FirstAtLeast(unsigned from, unsigned weight) const {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(weight));
    auto atLeast = [&](unsigned at) { // a bit pair per node from `at` on, set where w >= weight
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weight_[at]));
      const __m128i shortfall = _mm_subs_epu16(wanted, w); // 0 where w >= weight
      return static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi16(shortfall, _mm_setzero_si128())));
    };
    for (;; from += 16) {
      const unsigned found = atLeast(from) | atLeast(from + 8) << 16;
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
  // Update; there are enough of them for a search sixteen nodes wide.
  std::array<std::uint16_t, NodeCount + 16> weight_;
  std::array<std::uint16_t, NodeCount> child_;
  // parent_[node] for nodes; parent_[NodeCount + symbol] is the node holding the symbol.
  std::array<std::uint16_t, NodeCount + SymbolCount> parent_;
};

} // namespace kinovaly::lzh
