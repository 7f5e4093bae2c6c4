// The AVX2 kernel: eight lanes, one 32-bit lane of a ymm register each.
#include <immintrin.h>

#include "engine/md5_lanes_kernels.h"

namespace {

using namespace md5Constants;

#define QUARNEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The round functions of RFC 1321, 3.4, in forms where b, the value just
// computed, passes through as few operations as possible.
template <int Round>
QUARNEL_AVX2 __m256i mix(__m256i b, __m256i c, __m256i d) {
  if constexpr (Round == 0) return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
  if constexpr (Round == 1) return _mm256_or_si256(_mm256_and_si256(b, d), _mm256_andnot_si256(d, c));
  if constexpr (Round == 2) return _mm256_xor_si256(b, _mm256_xor_si256(c, d));
  // c ^ (b | ~d); andnot gives ~d & ones.
  return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_andnot_si256(d, _mm256_set1_epi32(-1))));
}

// The 16 steps of one round; a, b, c, d end where they began. The sums
// that do not wait for b come first, which shortens each step's latency.
template <int Round>
QUARNEL_AVX2 void round16(__m256i& a, __m256i& b, __m256i& c, __m256i& d, const __m256i* x) {
#pragma GCC unroll 16
  for (int i = Round * 16; i < Round * 16 + 16; i++) {
    const int s = kShifts[Round][i % 4];
    __m256i t =
        _mm256_add_epi32(a, _mm256_add_epi32(x[wordOf(i)], _mm256_set1_epi32(static_cast<int>(kSines[i]))));
    t = _mm256_add_epi32(t, mix<Round>(b, c, d));
    t = _mm256_or_si256(_mm256_slli_epi32(t, s), _mm256_srli_epi32(t, 32 - s));
    a = d;
    d = c;
    c = b;
    b = _mm256_add_epi32(b, t);
  }
}

// Words 8h..8h+7 of the eight lanes' blocks, one word of all lanes per
// register (an 8x8 transpose of 32-bit elements).
QUARNEL_AVX2 void loadWords(const uint8_t* const* blocks, int h, __m256i* x) {
  __m256i r[8], t[8], u[8];
  for (int i = 0; i < 8; i++) r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks[i] + 32 * h));
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  for (int w = 0; w < 4; w++) {
    x[8 * h + w] = _mm256_permute2x128_si256(u[w], u[w + 4], 0x20);
    x[8 * h + w + 4] = _mm256_permute2x128_si256(u[w], u[w + 4], 0x31);
  }
}

}  // namespace

__attribute__((target("avx2"))) void md5CompressAvx2(uint32_t* state, const uint8_t* const* blocks,
                                                     size_t count) {
  __m256i* words = reinterpret_cast<__m256i*>(state);
  __m256i a = _mm256_loadu_si256(words), b = _mm256_loadu_si256(words + 1);
  __m256i c = _mm256_loadu_si256(words + 2), d = _mm256_loadu_si256(words + 3);
  const uint8_t* at[8];
  for (int i = 0; i < 8; i++) at[i] = blocks[i];
  for (size_t n = 0; n < count; n++) {
    __m256i x[16];
    loadWords(at, 0, x);
    loadWords(at, 1, x);
    const __m256i a0 = a, b0 = b, c0 = c, d0 = d;
    round16<0>(a, b, c, d, x);
    round16<1>(a, b, c, d, x);
    round16<2>(a, b, c, d, x);
    round16<3>(a, b, c, d, x);
    a = _mm256_add_epi32(a, a0);
    b = _mm256_add_epi32(b, b0);
    c = _mm256_add_epi32(c, c0);
    d = _mm256_add_epi32(d, d0);
    for (int i = 0; i < 8; i++) at[i] += 64;
  }
  _mm256_storeu_si256(words, a);
  _mm256_storeu_si256(words + 1, b);
  _mm256_storeu_si256(words + 2, c);
  _mm256_storeu_si256(words + 3, d);
}
