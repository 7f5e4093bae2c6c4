// The AVX2 kernel: sixteen lanes as two groups of eight, one 32-bit lane of
// a ymm register each. One group alone waits on the latency of each step's
// chain of dependent operations; the two groups' steps are independent, so
// the processor runs one group's step while the other's waits.
#include <immintrin.h>

#include <utility>

#include "engine/md5_lanes_kernels.h"

namespace {

using namespace md5Constants;

#define QUARNEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

constexpr int kGroupLanes = 8;
constexpr int kGroups = 2;

// One group's a, b, c, d.
struct laneGroup {
  __m256i a, b, c, d;
};
// The sixteen words of a group's blocks, word i of every lane in words[i].
using blockWords = __m256i[16];

// a + x + constant + f(b, c, d) for the round functions of RFC 1321, 3.4,
// in forms where b, the value just computed, passes through as few
// operations as possible: the other terms are summed first.
template <int I>
QUARNEL_AVX2 __m256i sumOf(const laneGroup& g, const blockWords& words) {
  constexpr int round = I / 16;
  // The last round's function is the complement of one with fewer
  // operations; its constant is one less (see below).
  const __m256i constant = _mm256_set1_epi32(static_cast<int>(kSines[I] - (round == 3 ? 1 : 0)));
  const __m256i t = _mm256_add_epi32(g.a, _mm256_add_epi32(words[wordOf(I)], constant));
  if constexpr (round == 0) {
    // d ^ (b & (c ^ d))
    return _mm256_add_epi32(t, _mm256_xor_si256(g.d, _mm256_and_si256(g.b, _mm256_xor_si256(g.c, g.d))));
  } else if constexpr (round == 1) {
    // (b & d) | (c & ~d): the two terms share no bit, so | is +.
    return _mm256_add_epi32(_mm256_add_epi32(t, _mm256_andnot_si256(g.d, g.c)), _mm256_and_si256(g.b, g.d));
  } else if constexpr (round == 2) {
    return _mm256_add_epi32(t, _mm256_xor_si256(g.b, _mm256_xor_si256(g.c, g.d)));
  } else {
    // c ^ (b | ~d) is ~(c ^ (~b & d)), and adding ~y subtracts y + 1: the
    // one comes off the constant, and no register of ones is needed.
    return _mm256_sub_epi32(t, _mm256_xor_si256(g.c, _mm256_andnot_si256(g.b, g.d)));
  }
}

// A rotation by 16 swaps the halves of each word: one byte shuffle.
template <int S>
QUARNEL_AVX2 __m256i rotate(__m256i t) {
  if constexpr (S == 16) {
    const __m256i halves = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6,
                                            7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    return _mm256_shuffle_epi8(t, halves);
  } else {
    return _mm256_or_si256(_mm256_slli_epi32(t, S), _mm256_srli_epi32(t, 32 - S));
  }
}

// Step I of one group; its a, b, c, d move on by one, as RFC 1321 renames them.
template <int I>
QUARNEL_AVX2 void step(laneGroup& g, const blockWords& words) {
  const __m256i b = _mm256_add_epi32(g.b, rotate<kShifts[I / 16][I % 4]>(sumOf<I>(g, words)));
  g.a = g.d;
  g.d = g.c;
  g.c = g.b;
  g.b = b;
}

// Every step, of the first group then of the second.
template <int... I>
QUARNEL_AVX2 void steps(laneGroup& p, const blockWords& xp, laneGroup& q, const blockWords& xq,
                        std::integer_sequence<int, I...>) {
  ((step<I>(p, xp), step<I>(q, xq)), ...);
}

// Words 8h..8h+7 of eight lanes' blocks, one word of all lanes per register
// (an 8x8 transpose of 32-bit elements).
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

QUARNEL_AVX2 void loadState(laneGroup& g, const uint32_t* state, int group) {
  const int lanes = kGroups * kGroupLanes;
  auto at = [&](int w) { return reinterpret_cast<const __m256i*>(state + w * lanes + group * kGroupLanes); };
  g.a = _mm256_loadu_si256(at(0));
  g.b = _mm256_loadu_si256(at(1));
  g.c = _mm256_loadu_si256(at(2));
  g.d = _mm256_loadu_si256(at(3));
}

QUARNEL_AVX2 void storeState(const laneGroup& g, uint32_t* state, int group) {
  const int lanes = kGroups * kGroupLanes;
  auto at = [&](int w) { return reinterpret_cast<__m256i*>(state + w * lanes + group * kGroupLanes); };
  _mm256_storeu_si256(at(0), g.a);
  _mm256_storeu_si256(at(1), g.b);
  _mm256_storeu_si256(at(2), g.c);
  _mm256_storeu_si256(at(3), g.d);
}

QUARNEL_AVX2 void addState(laneGroup& g, const laneGroup& before) {
  g.a = _mm256_add_epi32(g.a, before.a);
  g.b = _mm256_add_epi32(g.b, before.b);
  g.c = _mm256_add_epi32(g.c, before.c);
  g.d = _mm256_add_epi32(g.d, before.d);
}

}  // namespace

__attribute__((target("avx2"))) void md5CompressAvx2(uint32_t* state, const uint8_t* const* blocks,
                                                     size_t count) {
  laneGroup p, q;
  loadState(p, state, 0);
  loadState(q, state, 1);
  const uint8_t* at[kGroups * kGroupLanes];
  for (int i = 0; i < kGroups * kGroupLanes; i++) at[i] = blocks[i];
  for (size_t n = 0; n < count; n++) {
    blockWords xp, xq;
    loadWords(at, 0, xp);
    loadWords(at, 1, xp);
    loadWords(at + kGroupLanes, 0, xq);
    loadWords(at + kGroupLanes, 1, xq);
    const laneGroup p0 = p, q0 = q;
    steps(p, xp, q, xq, std::make_integer_sequence<int, 64>());
    addState(p, p0);
    addState(q, q0);
    for (const uint8_t*& block : at) block += 64;
  }
  storeState(p, state, 0);
  storeState(q, state, 1);
}
