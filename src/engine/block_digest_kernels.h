// XXH3-64, the block digest, compiled once per vector instruction set: the
// portable build (SSE2 on x86-64), AVX2 and AVX-512, each in a file of its
// own, chosen at run time by what the CPU offers. Every variant gives the
// same digests; only the speed differs.
#pragma once

#include <cstddef>
#include <cstdint>

struct xxh3Kernel {
  const char* name;
  uint64_t (*whole)(const void* data, size_t n);
  void* (*create)();  // a streaming state, reset
  void (*destroy)(void* state);
  void (*reset)(void* state);
  void (*update)(void* state, const void* data, size_t n);
  uint64_t (*digest)(const void* state);
};

const xxh3Kernel& xxh3Portable();
const xxh3Kernel& xxh3Avx2();
const xxh3Kernel& xxh3Avx512();

// The fastest variant this CPU runs.
const xxh3Kernel& bestXxh3Kernel();

// The variants this CPU runs, the portable one first: for the tests.
int xxh3KernelCount();
const xxh3Kernel& xxh3KernelAt(int i);

// The one table of a variant, defined in its file after xxhash.h is
// included for that instruction set.
#define QUARNEL_XXH3_KERNEL(function, label)                                                             \
  const xxh3Kernel& function() {                                                                        \
    static const xxh3Kernel k{                                                                          \
        label,                                                                                          \
        [](const void* data, size_t n) -> uint64_t { return XXH3_64bits(data, n); },                    \
        []() -> void* {                                                                                 \
          XXH3_state_t* s = XXH3_createState();                                                         \
          XXH3_64bits_reset(s);                                                                         \
          return s;                                                                                     \
        },                                                                                              \
        [](void* s) { XXH3_freeState(static_cast<XXH3_state_t*>(s)); },                                 \
        [](void* s) { XXH3_64bits_reset(static_cast<XXH3_state_t*>(s)); },                              \
        [](void* s, const void* data, size_t n) { XXH3_64bits_update(static_cast<XXH3_state_t*>(s), data, n); }, \
        [](const void* s) -> uint64_t { return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(s)); }}; \
    return k;                                                                                           \
  }
