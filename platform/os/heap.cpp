#include "platform/os/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace OS {

void KeepFreedHeap() {
#ifdef __GLIBC__
  static constexpr size_t HEAP_RESERVE = 512u << 20;
  static constexpr size_t HEAP_STEP = 30u << 20;  // under the largest mmap threshold (32 MiB)
  static constexpr uintptr_t LARGE_PAGE = 2u << 20;
  static const bool once = [] {
    mallopt(M_TRIM_THRESHOLD, int(HEAP_RESERVE + (64u << 20)));
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    void* blocks[HEAP_RESERVE / HEAP_STEP] = {};
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (void*& b : blocks) {
      b = std::malloc(HEAP_STEP);
      if (!b) break;
      low = std::min(low, uintptr_t(b));
      high = std::max(high, uintptr_t(b) + HEAP_STEP);
    }
    for (size_t i = std::size(blocks); i-- > 0;) std::free(blocks[i]);
    // The range the blocks spanned; it is the heap's top if malloc grew the heap in one piece.
    low = (low + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    high &= ~(LARGE_PAGE - 1);
    if (high > low && high - low <= HEAP_RESERVE + HEAP_STEP)
      madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE);
    return true;
  }();
  (void)once;
#endif
}

}  // namespace OS
