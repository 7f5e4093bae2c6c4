/*
 * Makes repeatable test bytes and, from OpenSSL's EVP digests, the hash file text expected for
 * them. The data is cut into segments in memory, each is digested on its own, and the rows give
 * inclusive bounds in 512-byte sectors. An unknown digest name throws.
 */
#include "e2e/digest_util.h"

#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <stdexcept>

std::string sampleBytes(size_t size, uint32_t seed) {
  // The standard fixes mt19937's sequence, so equal seed and size give equal bytes on every run.
  std::mt19937 gen(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(gen() & 0xff);
  return data;
}

namespace {

const EVP_MD* digestNamed(const std::string& algorithm) {
  const EVP_MD* md = EVP_get_digestbyname(algorithm.c_str());
  if (!md) throw std::runtime_error("no digest " + algorithm);
  return md;
}

std::string toHex(const unsigned char* digest, unsigned int len) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < len; i++) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace

std::string hexDigest(const std::string& algorithm, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, digestNamed(algorithm), nullptr);
  return toHex(digest, len);
}

std::string hexDigestOfZeros(const std::string& algorithm, int64_t count) {
  const std::string zeros(1 << 20, '\0');
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, digestNamed(algorithm), nullptr);
  // The last round hashes only what is left: 1572864 zeros go in as 1048576 and then 524288.
  for (int64_t left = count; left > 0; left -= static_cast<int64_t>(zeros.size())) {
    EVP_DigestUpdate(ctx, zeros.data(), std::min<int64_t>(left, zeros.size()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  return toHex(digest, len);
}

std::string expectedHashFile(const std::string& algorithm, const std::string& data,
                             int64_t segmentSize) {
  std::string file;
  int64_t size = static_cast<int64_t>(data.size());
  // Needs a positive segmentSize to advance. Of 1300 bytes in segments of 1024, the short tail of
  // 276 still fills a sector: rows end in 0,1 and 2,2. Empty data gives an empty file.
  for (int64_t start = 0; start < size; start += segmentSize) {
    int64_t length = std::min(segmentSize, size - start);
    int64_t first = start / 512;
    int64_t last = first + (length + 511) / 512 - 1;
    file += hexDigest(algorithm, data.substr(start, length)) + "," + std::to_string(first) + "," +
            std::to_string(last) + "\r\n";
  }
  return file;
}
