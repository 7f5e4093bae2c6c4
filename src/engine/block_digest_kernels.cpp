#include "engine/block_digest_kernels.h"

#include "engine/cpu_features.h"

// The digest is header-only: every function inline in this file, for the
// instruction set the build targets.
#define XXH_INLINE_ALL
#include <xxhash.h>

QUARNEL_XXH3_KERNEL(xxh3Portable, "portable")

namespace {

bool runs(int i) {
  switch (i) {
    case 0: return true;
    case 1: return cpuHasAvx2();
    case 2: return cpuHasAvx512f();
  }
  return false;
}

const xxh3Kernel& variant(int i) {
  if (i == 2) return xxh3Avx512();
  if (i == 1) return xxh3Avx2();
  return xxh3Portable();
}

}  // namespace

const xxh3Kernel& bestXxh3Kernel() {
  static const xxh3Kernel& best = xxh3KernelAt(xxh3KernelCount() - 1);
  return best;
}

int xxh3KernelCount() {
  int n = 0;
  while (n < 3 && runs(n)) n++;
  return n;
}

const xxh3Kernel& xxh3KernelAt(int i) { return variant(i); }
