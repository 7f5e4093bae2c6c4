#include "engine/digest_gcrypt.h"

#include <gcrypt.h>

#include <array>
#include <cstring>
#include <string>


namespace {

std::string gcryptError(const char* what, gcry_error_t err) {
  return std::string("digest ") + what + ": " + gcry_strerror(err);
}

// libgcrypt must be initialised once, before any other call and before a
// second thread uses it; a function-local static gives exactly that.
// Digests need no secure memory, so none is set up.
const Error& libraryReady() {
  static const Error ready = []() -> Error {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
      return std::string("digest init: libgcrypt older than " GCRYPT_VERSION);
    }
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return std::nullopt;
  }();
  return ready;
}

// In the order of digestAlgorithm.
int gcryptAlgo(digestAlgorithm algorithm) {
  static constexpr std::array<int, 6> algos = {GCRY_MD_MD5,    GCRY_MD_SHA1,   GCRY_MD_SHA224,
                                               GCRY_MD_SHA256, GCRY_MD_SHA384, GCRY_MD_SHA512};
  return algos[static_cast<size_t>(algorithm)];
}

}  // namespace

std::unique_ptr<digestEngine> newDigestEngine(digestAlgorithm algorithm) {
  return std::make_unique<gcryptDigest>(gcryptAlgo(algorithm));
}

gcryptDigest::gcryptDigest(int algo) : algo_(algo) {
  failed_ = libraryReady();
  if (failed_) return;
  gcry_md_hd_t hd = nullptr;
  gcry_error_t err = gcry_md_open(&hd, algo_, 0);
  if (err != 0) {
    failed_ = gcryptError("open", err);
    return;
  }
  hd_ = hd;
}

gcryptDigest::~gcryptDigest() {
  if (hd_ != nullptr) gcry_md_close(hd_);
}

Error gcryptDigest::write(std::span<const uint8_t> data) {
  if (failed_) return failed_;
  gcry_md_write(hd_, data.data(), data.size());
  return std::nullopt;
}

// Reads a copy, so that the engine's own state goes on unchanged.
Error gcryptDigest::sum(std::vector<uint8_t>* digest) {
  if (failed_) return failed_;
  gcry_md_hd_t copy = nullptr;
  gcry_error_t err = gcry_md_copy(&copy, hd_);
  if (err != 0) return gcryptError("copy", err);
  const unsigned char* bytes = gcry_md_read(copy, algo_);
  if (bytes == nullptr) {
    gcry_md_close(copy);
    return "digest final: no digest";
  }
  digest->assign(bytes, bytes + gcry_md_get_algo_dlen(algo_));
  gcry_md_close(copy);
  return std::nullopt;
}

void gcryptDigest::reset() {
  if (hd_ != nullptr) gcry_md_reset(hd_);
}
