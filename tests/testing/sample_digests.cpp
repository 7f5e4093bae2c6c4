/*
 * Builds repeatable input data and the digest text expected for it. Raw digests come from the
 * reference functions and pass through toHex, and expectedHashFile joins such hex digests with
 * sector ranges into lines.
 */
#include "testing/sample_digests.h"

#include <algorithm>
#include <random>

#include "testing/reference_digest.h"

std::string sampleBytes(size_t size, uint32_t seed) {
  // The standard fixes mt19937's output sequence, so a seed gives the same bytes on every
  // platform.
  std::mt19937 gen(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(gen() & 0xff);
  return data;
}

std::string toHex(const std::vector<uint8_t>& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

std::string hexDigest(const std::string& algorithm, const std::string& data) {
  return toHex(referenceDigest(
      algorithm, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size())));
}

std::string hexDigestOfZeros(const std::string& algorithm, int64_t count) {
  return toHex(referenceDigestOfZeros(algorithm, count));
}

std::string expectedHashFile(const std::string& algorithm, const std::string& data,
                             int64_t segmentSize) {
  std::string file;
  int64_t size = static_cast<int64_t>(data.size());
  // segmentSize must be positive or the loop would not advance; empty data gives an empty file.
  for (int64_t start = 0; start < size; start += segmentSize) {
    int64_t length = std::min(segmentSize, size - start);
    int64_t first = start / 512;
    // The range is inclusive, in 512-byte sectors, and a partial sector counts as whole. With 1300
    // bytes and segments of 1024, the lines end in 0,1 and 2,2.
    int64_t last = first + (length + 511) / 512 - 1;
    file += hexDigest(algorithm, data.substr(start, length)) + "," + std::to_string(first) + "," +
            std::to_string(last) + "\r\n";
  }
  return file;
}
