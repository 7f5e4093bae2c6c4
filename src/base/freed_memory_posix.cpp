#include "base/freed_memory.h"

#include <malloc.h>

namespace {

// Blocks up to this come from the heap; freed memory up to twice as much
// stays there.
constexpr int kHeapBlock = 4 * 1024 * 1024;

}  // namespace

void platform::keepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, kHeapBlock);
  mallopt(M_TRIM_THRESHOLD, 2 * kHeapBlock);
}
