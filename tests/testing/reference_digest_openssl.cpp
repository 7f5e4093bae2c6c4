/*
 * Computes reference digests through OpenSSL's EVP interface, either in one call over a given span
 * or incrementally over a run of zero bytes. Both paths look the algorithm up by name, and an
 * unknown name throws.
 */
#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "testing/reference_digest.h"

namespace {

const EVP_MD* digestNamed(const std::string& algorithm) {
  const EVP_MD* md = EVP_get_digestbyname(algorithm.c_str());
  if (!md) throw std::runtime_error("no digest " + algorithm);
  return md;
}

}  // namespace

std::vector<uint8_t> referenceDigest(const std::string& algorithm, std::span<const uint8_t> bytes) {
  // Sized for the largest digest EVP can produce, then cut to the reported length, such as 20
  // bytes for sha1.
  std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, digestNamed(algorithm),
                 nullptr) != 1) {
    throw std::runtime_error("EVP_Digest failed");
  }
  digest.resize(length);
  return digest;
}

std::vector<uint8_t> referenceDigestOfZeros(const std::string& algorithm, int64_t count) {
  const std::vector<uint8_t> zeros(1 << 20, 0);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, digestNamed(algorithm), nullptr);
  // Feeds one shared 1 MiB block repeatedly, so memory stays constant however large count is. For
  // 2.5 MiB the updates are 1, 1 and 0.5 MiB; a count of zero gives the digest of empty input.
  for (int64_t left = count; left > 0; left -= static_cast<int64_t>(zeros.size())) {
    EVP_DigestUpdate(ctx, zeros.data(), std::min<int64_t>(left, zeros.size()));
  }
  std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, digest.data(), &length);
  EVP_MD_CTX_free(ctx);
  digest.resize(length);
  return digest;
}
