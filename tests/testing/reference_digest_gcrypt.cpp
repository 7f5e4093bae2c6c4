/*
 * Computes whole digests with libgcrypt in one call each, after algoNamed has turned the name into
 * an algorithm id and checked that the library is ready.
 */
#include <gcrypt.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "testing/reference_digest.h"

namespace {

int algoNamed(const std::string& algorithm) {
  static const std::map<std::string, int> algos = {
      {"md5", GCRY_MD_MD5},       {"sha1", GCRY_MD_SHA1},     {"sha224", GCRY_MD_SHA224},
      {"sha256", GCRY_MD_SHA256}, {"sha384", GCRY_MD_SHA384}, {"sha512", GCRY_MD_SHA512},
  };
  // libgcrypt wants gcry_check_version called before its other functions; the static runs it once,
  // and a library older than the header makes every lookup throw.
  static const bool ready = gcry_check_version(GCRYPT_VERSION) != nullptr;
  auto it = algos.find(algorithm);
  if (!ready || it == algos.end()) throw std::runtime_error("no digest " + algorithm);
  return it->second;
}

}  // namespace

std::vector<uint8_t> referenceDigest(const std::string& algorithm, std::span<const uint8_t> bytes) {
  int algo = algoNamed(algorithm);
  std::vector<uint8_t> digest(gcry_md_get_algo_dlen(algo));
  gcry_md_hash_buffer(algo, digest.data(), bytes.data(), bytes.size());
  return digest;
}

// Still one call: the same block of zeros, listed as often as it is needed.
std::vector<uint8_t> referenceDigestOfZeros(const std::string& algorithm, int64_t count) {
  int algo = algoNamed(algorithm);
  const std::vector<uint8_t> zeros(16 << 20, 0);
  std::vector<gcry_buffer_t> pieces;
  // For 40 MiB this lists pieces of 16, 16 and 8 MiB, all pointing at the same block, so zeros
  // must stay alive until the hashing call returns.
  for (int64_t left = count; left > 0; left -= static_cast<int64_t>(zeros.size())) {
    gcry_buffer_t piece{};
    piece.len = static_cast<size_t>(std::min<int64_t>(left, zeros.size()));
    piece.size = zeros.size();
    // gcry_buffer_t takes a non-const pointer, but hashing only reads through it.
    piece.data = const_cast<uint8_t*>(zeros.data());
    pieces.push_back(piece);
  }
  std::vector<uint8_t> digest(gcry_md_get_algo_dlen(algo));
  gpg_error_t err =
      gcry_md_hash_buffers(algo, 0, digest.data(), pieces.data(), static_cast<int>(pieces.size()));
  if (err != 0)
    throw std::runtime_error(std::string("gcry_md_hash_buffers: ") + gcry_strerror(err));
  return digest;
}
