// Inside md5Lanes: the vector compression kernels, one file per instruction
// set (compiled for it by function attributes, so the rest of the program
// stays baseline x86-64), and the MD5 constants they share.
#pragma once

#include <cstddef>
#include <cstdint>

// Run count consecutive 64-byte blocks from each lane's pointer through
// MD5's compression function, in every lane (16 in both); state is
// word-major, state[w * 16 + lane]. Only call them where
// md5KernelAvailable says so.
void md5CompressAvx2(uint32_t* state, const uint8_t* const* blocks, size_t count);
void md5CompressAvx512(uint32_t* state, const uint8_t* const* blocks, size_t count);

namespace md5Constants {

// The initial a, b, c, d (RFC 1321, 3.3).
inline constexpr uint32_t kInit[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// Step i adds floor(abs(sin(i + 1)) * 2^32) (RFC 1321, 3.4).
inline constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left rotation of step i: kShifts[i / 16][i % 4].
inline constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The message word that step i adds.
constexpr int wordOf(int step) {
  const int i = step % 16;
  const int order[4] = {i, (5 * i + 1) % 16, (3 * i + 5) % 16, (7 * i) % 16};
  return order[step / 16];
}

}  // namespace md5Constants
