/*
 * Replaces the global operator new and delete with counting versions that keep the live byte total
 * and its high-water mark in atomics, which AllocatedBytes, PeakAllocatedBytes and
 * ResetPeakAllocation read and reset. Allocate stores each block's requested size in a header of
 * max_align_t size in front of it, so Free can subtract the size without being told it, and the
 * pointer it returns stays aligned.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> currentBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Each block carries its size in front of it.
constexpr std::size_t Header = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + Header);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = currentBytes += size;
  std::size_t peak = peakBytes.load();
  // Raises the peak only while now exceeds it; a failed exchange reloads peak, so a larger value
  // stored meanwhile by another thread ends the loop.
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + Header;
}

void Free(void* pointer) {
  if (pointer == nullptr) {
    return;
  }
  void* block = static_cast<char*>(pointer) - Header;
  currentBytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Free(pointer); }

namespace kinovaly::test {

std::size_t AllocatedBytes() { return currentBytes.load(); }
std::size_t PeakAllocatedBytes() { return peakBytes.load(); }
// Starting the peak at the current total makes a later PeakAllocatedBytes measure only what comes
// after the reset.
void ResetPeakAllocation() { peakBytes = currentBytes.load(); }

} // namespace kinovaly::test
