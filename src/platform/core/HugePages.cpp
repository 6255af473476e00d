/*
 * Rounds the range inward to 2 MiB boundaries and advises only that part: 4 MiB starting at 1 MiB
 * gives [2 MiB, 4 MiB). Where MADV_HUGEPAGE is undefined it does nothing.
 */
#include "HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kinovaly {

void AdviseHugePages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + HugePage - 1) & ~(HugePage - 1);
  const std::uintptr_t end = (begin + bytes) & ~(HugePage - 1);
  if (bytes >= HugePage && first < end) {
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)bytes;
#endif
}

} // namespace kinovaly
