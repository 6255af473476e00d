#include "LzwTree.h"

#include <algorithm>

namespace kinovaly::lzh {

void LzhTree::SetUp() {
  for (unsigned i = 0; i < SymbolCount; ++i) {
    weight_[i] = 1;
    child_[i] = static_cast<std::uint16_t>(i + NodeCount);
    parent_[i + NodeCount] = static_cast<std::uint16_t>(i);
  }
  for (unsigned i = SymbolCount, j = 0; i < NodeCount; ++i, j += 2) {
    weight_[i] = static_cast<std::uint16_t>(weight_[j] + weight_[j + 1]);
    child_[i] = static_cast<std::uint16_t>(j);
    parent_[j] = parent_[j + 1] = static_cast<std::uint16_t>(i);
  }
  std::fill(weight_.begin() + NodeCount, weight_.end(), 0xFFFF);
  parent_[Root] = 0;
}

void LzhTree::Rebuild() {
  // Gather the leaves in node order (and so in order of weight) with halved weights.
  unsigned j = 0;
  for (unsigned i = 0; i < NodeCount; ++i) {
    if (child_[i] >= NodeCount) {
      weight_[j] = static_cast<std::uint16_t>((weight_[i] + 1) / 2);
      child_[j] = child_[i];
      ++j;
    }
  }
  // Join the two lightest remaining nodes, inserting the new node where its weight belongs.
  // A pair never moves after it has been joined: the new node weighs at least as much as
  // the pair's second node, so it goes in behind it.
  j = 0;
  for (unsigned k = SymbolCount; k < NodeCount; ++k, j += 2) {
    const unsigned f = weight_[j] + weight_[j + 1];
    unsigned l = k;
    while (l > 0 && f < weight_[l - 1]) {
      --l;
    }
    std::copy_backward(weight_.begin() + l, weight_.begin() + k, weight_.begin() + k + 1);
    std::copy_backward(child_.begin() + l, child_.begin() + k, child_.begin() + k + 1);
    weight_[l] = static_cast<std::uint16_t>(f);
    child_[l] = static_cast<std::uint16_t>(j);
  }
  for (unsigned i = 0; i < NodeCount; ++i) {
    const unsigned k = child_[i];
    parent_[k] = static_cast<std::uint16_t>(i);
    if (k < NodeCount) {
      parent_[k + 1] = static_cast<std::uint16_t>(i);
    }
  }
}

} // namespace kinovaly::lzh
