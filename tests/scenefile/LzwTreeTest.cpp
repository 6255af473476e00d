#include "scenefile/LzwTree.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

namespace kinovaly::lzh {
namespace {

// What the decoder relies on: weights in node order, each internal node the sum of its two
// children at an even and the following odd node, links that agree both ways, and codes
// short enough for the decoder's bit buffer. Returns the first fault found.
std::string CheckTree(const LzhTree& tree) {
  unsigned leafWeights = 0;
  for (unsigned node = 0; node < NodeCount; ++node) {
    const std::string at = "node " + std::to_string(node) + ": ";
    if (node + 1 < NodeCount && tree.Weight(node) > tree.Weight(node + 1)) {
      return at + "heavier than the next node";
    }
    const unsigned child = tree.Child(node);
    if (child >= NodeCount) {
      if (tree.LeafNode(child - NodeCount) != node) {
        return at + "its leaf points elsewhere";
      }
      leafWeights += tree.Weight(node);
      unsigned depth = 0;
      for (unsigned n = node; n != Root; n = tree.Parent(n)) {
        ++depth;
      }
      if (depth > 21) {
        return at + "a code of " + std::to_string(depth) + " bits";
      }
    } else {
      if (child % 2 != 0 || tree.Parent(child) != node || tree.Parent(child + 1) != node) {
        return at + "children not linked back";
      }
      if (tree.Weight(node) != tree.Weight(child) + tree.Weight(child + 1)) {
        return at + "weight is not the sum of its children";
      }
    }
  }
  if (leafWeights != tree.Weight(Root)) {
    return "the root does not weigh what the leaves do";
  }
  return "";
}

TEST(LzhTree, StaysOrderedAndHalvesLeafWeightsAtEachRebuild) {
  LzhTree tree;
  ASSERT_EQ(CheckTree(tree), "");
  EXPECT_EQ(tree.Weight(Root), SymbolCount);

  std::mt19937 random(5);
  int rebuilds = 0;
  for (int i = 0; i < 200000; ++i) {
    // Mostly a few symbols, so some weights grow large and codes get long.
    const unsigned r = random();
    const unsigned symbol = r % 100 < 80 ? r % 4 : r % SymbolCount;
    if (tree.Weight(Root) != MaxWeight) {
      tree.Update(symbol);
      if (i % 997 == 0) {
        ASSERT_EQ(CheckTree(tree), "") << "after update " << i;
      }
      continue;
    }
    std::array<unsigned, SymbolCount> before;
    for (unsigned s = 0; s < SymbolCount; ++s) {
      before[s] = tree.Weight(tree.LeafNode(s));
    }
    tree.Update(symbol);
    ++rebuilds;
    ASSERT_EQ(CheckTree(tree), "") << "after rebuild " << rebuilds;
    for (unsigned s = 0; s < SymbolCount; ++s) {
      ASSERT_EQ(tree.Weight(tree.LeafNode(s)), (before[s] + 1) / 2 + (s == symbol ? 1 : 0))
          << "symbol " << s << " at rebuild " << rebuilds;
    }
  }
  EXPECT_GE(rebuilds, 5);
}

} // namespace
} // namespace kinovaly::lzh
