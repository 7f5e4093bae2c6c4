#include "engine/block_digest_kernels.h"

// Everything below, the digest's inline functions included, is compiled
// for AVX2; only called where the CPU has it.
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

QUARNEL_XXH3_KERNEL(xxh3Avx2, "avx2")

#pragma GCC pop_options
