// The AVX-512F kernel: sixteen lanes, one 32-bit lane of a zmm register
// each; ternary logic gives each round function in one instruction.

// g++ 12 takes the deliberately undefined pass-through operand inside the
// AVX-512 intrinsics for an uninitialised variable (GCC bug 105593).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "engine/md5_lanes_kernels.h"

namespace {

using namespace md5Constants;

#define QUARNEL_AVX512 __attribute__((target("avx512f"), always_inline)) inline

// The round functions of RFC 1321, 3.4, as truth tables of (b, c, d).
constexpr int kMixTables[4] = {0xca, 0xe4, 0x96, 0x39};

// The 16 steps of one round; a, b, c, d end where they began. The sums
// that do not wait for b come first, which shortens each step's latency.
template <int Round>
QUARNEL_AVX512 void round16(__m512i& a, __m512i& b, __m512i& c, __m512i& d, const __m512i* x) {
  constexpr int mixTable = kMixTables[Round];
#pragma GCC unroll 16
  for (int i = Round * 16; i < Round * 16 + 16; i++) {
    __m512i t =
        _mm512_add_epi32(a, _mm512_add_epi32(x[wordOf(i)], _mm512_set1_epi32(static_cast<int>(kSines[i]))));
    t = _mm512_add_epi32(t, _mm512_ternarylogic_epi32(b, c, d, mixTable));
    t = _mm512_rolv_epi32(t, _mm512_set1_epi32(kShifts[Round][i % 4]));
    a = d;
    d = c;
    c = b;
    b = _mm512_add_epi32(b, t);
  }
}

// The sixteen lanes' blocks as one word of all lanes per register (a 16x16
// transpose of 32-bit elements; "quarter" is a 128-bit quarter).
QUARNEL_AVX512 void loadWords(const uint8_t* const* blocks, __m512i* x) {
  __m512i r[16], t[16], u[16];
  for (int i = 0; i < 16; i++) r[i] = _mm512_loadu_si512(blocks[i]);
  for (int i = 0; i < 16; i += 2) {
    t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
  }
  // Quarter q of u[4g + j]: word 4q + j of lanes 4g..4g+3.
  for (int g = 0; g < 16; g += 4) {
    u[g] = _mm512_unpacklo_epi64(t[g], t[g + 2]);
    u[g + 1] = _mm512_unpackhi_epi64(t[g], t[g + 2]);
    u[g + 2] = _mm512_unpacklo_epi64(t[g + 1], t[g + 3]);
    u[g + 3] = _mm512_unpackhi_epi64(t[g + 1], t[g + 3]);
  }
  for (int j = 0; j < 4; j++) {
    const __m512i v0 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0x44);
    const __m512i v1 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0xee);
    const __m512i v2 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0x44);
    const __m512i v3 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0xee);
    x[j] = _mm512_shuffle_i32x4(v0, v2, 0x88);
    x[4 + j] = _mm512_shuffle_i32x4(v0, v2, 0xdd);
    x[8 + j] = _mm512_shuffle_i32x4(v1, v3, 0x88);
    x[12 + j] = _mm512_shuffle_i32x4(v1, v3, 0xdd);
  }
}

}  // namespace

__attribute__((target("avx512f"))) void md5CompressAvx512(uint32_t* state, const uint8_t* const* blocks,
                                                          size_t count) {
  __m512i a = _mm512_loadu_si512(state), b = _mm512_loadu_si512(state + 16);
  __m512i c = _mm512_loadu_si512(state + 32), d = _mm512_loadu_si512(state + 48);
  const uint8_t* at[16];
  for (int i = 0; i < 16; i++) at[i] = blocks[i];
  for (size_t n = 0; n < count; n++) {
    __m512i x[16];
    loadWords(at, x);
    const __m512i a0 = a, b0 = b, c0 = c, d0 = d;
    round16<0>(a, b, c, d, x);
    round16<1>(a, b, c, d, x);
    round16<2>(a, b, c, d, x);
    round16<3>(a, b, c, d, x);
    a = _mm512_add_epi32(a, a0);
    b = _mm512_add_epi32(b, b0);
    c = _mm512_add_epi32(c, c0);
    d = _mm512_add_epi32(d, d0);
    for (int i = 0; i < 16; i++) at[i] += 64;
  }
  _mm512_storeu_si512(state, a);
  _mm512_storeu_si512(state + 16, b);
  _mm512_storeu_si512(state + 32, c);
  _mm512_storeu_si512(state + 48, d);
}
