#pragma once
// Counts the bytes the process holds through operator new, for tests of how much memory a
// piece of work takes at its peak. A program that uses this replaces the global operator new
// and delete with counting ones, so such tests are programs of their own.

#include <cstddef>

namespace kinovaly::test {

// The bytes allocated through operator new and not yet freed.
std::size_t AllocatedBytes();

// The most AllocatedBytes has been since the last ResetPeakAllocation.
std::size_t PeakAllocatedBytes();
void ResetPeakAllocation();

} // namespace kinovaly::test
