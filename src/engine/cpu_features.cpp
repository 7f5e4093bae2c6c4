#include "engine/cpu_features.h"

#include <cpuid.h>

#include <cstdint>

namespace {

// XCR0 bits: SSE and AVX state; opmask, upper halves of zmm0-15, zmm16-31.
constexpr uint64_t kAvxState = 0x6;
constexpr uint64_t kAvx512State = 0xe6;

struct cpuFeatures {
  bool avx2 = false;
  bool avx512f = false;
};

uint64_t readXcr0() {
  uint32_t low = 0, high = 0;
  // xgetbv needs no target attribute when written out; callers check OSXSAVE.
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t(high) << 32 | low;
}

cpuFeatures detect() {
  cpuFeatures f;
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  const bool osxsave = c & bit_OSXSAVE, avx = c & bit_AVX;
  if (!osxsave || !avx) return f;
  const uint64_t xcr0 = readXcr0();
  if ((xcr0 & kAvxState) != kAvxState || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return f;
  f.avx2 = b & bit_AVX2;
  f.avx512f = (b & bit_AVX512F) && (xcr0 & kAvx512State) == kAvx512State;
  return f;
}

const cpuFeatures& features() {
  static const cpuFeatures f = detect();
  return f;
}

}  // namespace

bool cpuHasAvx2() { return features().avx2; }
bool cpuHasAvx512f() { return features().avx512f; }
