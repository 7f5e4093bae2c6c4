// The OpenSSL EVP backend of digestEngine. Each engine owns one EVP_MD_CTX;
// newDigestEngine (hash_registry.h) hands them out.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "engine/hash_registry.h"

class evpDigest final : public digestEngine {
 public:
  explicit evpDigest(const EVP_MD* md);
  ~evpDigest() override;
  evpDigest(const evpDigest&) = delete;
  evpDigest& operator=(const evpDigest&) = delete;

  Error write(std::span<const uint8_t> data) override;
  // Finalises a copy of the context, so the running digest goes on.
  Error sum(std::vector<uint8_t>* digest) override;
  void reset() override;

 private:
  const EVP_MD* md_;
  EVP_MD_CTX* ctx_;
  // Set when the context could not be (re)initialised; write reports it.
  Error failed_;
};
