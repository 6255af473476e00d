#pragma once
// Large buffers that are filled once and read often (a scene body, decoded pictures) are
// cheaper on huge pages: a fresh 4 KiB page costs a fault each, and on a virtual machine the
// faults of a large load cost as much as its work after decoding.

#include <cstddef>

namespace kinovaly {

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes) with huge pages.
// Worth calling only before the memory is first written; a refusal only costs speed.
void AdviseHugePages(void* data, std::size_t bytes) noexcept;

} // namespace kinovaly
