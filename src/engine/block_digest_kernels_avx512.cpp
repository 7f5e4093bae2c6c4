#include "engine/block_digest_kernels.h"

// Everything below, the digest's inline functions included, is compiled
// for AVX-512; only called where the CPU has it.
#pragma GCC push_options
#pragma GCC target("avx512f")
// GCC 12 takes the intrinsics' deliberately undefined vectors for
// uninitialised ones, when it inlines them at the end of the file.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX512
#include <xxhash.h>

QUARNEL_XXH3_KERNEL(xxh3Avx512, "avx512")

#pragma GCC pop_options
