#include "engine/digest_openssl.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>

#include "base/fatal.h"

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

// The interface has no error path for sum: a digest that cannot be finished
// must not pass for a result, so the failure is fatal here.
std::vector<uint8_t> evpDigest::sum() {
  if (failed_) lnfatal(*failed_);
  contextPtr copy(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (copy == nullptr || EVP_MD_CTX_copy_ex(copy.get(), ctx_) != 1) lnfatal(opensslError("copy"));
  std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(copy.get(), digest.data(), &length) != 1) lnfatal(opensslError("final"));
  digest.resize(length);
  return digest;
}

void evpDigest::reset() {
  if (ctx_ == nullptr) return;
  failed_ = std::nullopt;
  if (EVP_DigestInit_ex(ctx_, md_, nullptr) != 1) failed_ = opensslError("init");
}
