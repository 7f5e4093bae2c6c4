#include "engine/digest_openssl.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>

namespace {

// OpenSSL's own text for the most recent failure on this thread.
std::string opensslError(const char* what) {
  char text[256] = "unknown error";
  unsigned long code = ERR_get_error();
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return std::string("digest ") + what + ": " + text;
}

// Fetched once and held for the life of the process: every context shares
// the implementation, a reset needs no new fetch, and no context ever frees
// the last reference to it while another task creates or uses an engine.
// In the order of digestAlgorithm.
const EVP_MD* evpMethod(digestAlgorithm algorithm) {
  static const std::array<EVP_MD*, 6> methods = {
      EVP_MD_fetch(nullptr, "MD5", nullptr),    EVP_MD_fetch(nullptr, "SHA1", nullptr),
      EVP_MD_fetch(nullptr, "SHA224", nullptr), EVP_MD_fetch(nullptr, "SHA256", nullptr),
      EVP_MD_fetch(nullptr, "SHA384", nullptr), EVP_MD_fetch(nullptr, "SHA512", nullptr),
  };
  return methods[static_cast<size_t>(algorithm)];
}

using contextPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

}  // namespace

std::unique_ptr<digestEngine> newDigestEngine(digestAlgorithm algorithm) {
  return std::make_unique<evpDigest>(evpMethod(algorithm));
}

evpDigest::evpDigest(const EVP_MD* md) : md_(md), ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr) {
    failed_ = opensslError("new context");
    return;
  }
  reset();
}

evpDigest::~evpDigest() { EVP_MD_CTX_free(ctx_); }

Error evpDigest::write(std::span<const uint8_t> data) {
  if (failed_) return failed_;
  if (EVP_DigestUpdate(ctx_, data.data(), data.size()) != 1) return opensslError("update");
  return std::nullopt;
}

// Finishes a copy, so that the engine's own state goes on unchanged.
Error evpDigest::sum(std::vector<uint8_t>* digest) {
  if (failed_) return failed_;
  contextPtr copy(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (copy == nullptr || EVP_MD_CTX_copy_ex(copy.get(), ctx_) != 1) return opensslError("copy");
  std::vector<uint8_t> result(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(copy.get(), result.data(), &length) != 1) return opensslError("final");
  result.resize(length);
  *digest = std::move(result);
  return std::nullopt;
}

void evpDigest::reset() {
  if (ctx_ == nullptr) return;
  failed_ = std::nullopt;
  if (EVP_DigestInit_ex(ctx_, md_, nullptr) != 1) failed_ = opensslError("init");
}
