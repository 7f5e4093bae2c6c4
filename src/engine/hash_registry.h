// The supported digest algorithms by name and by digest length. Every
// container holds a fresh engine of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

// An incremental digest engine.
class digestEngine {
 public:
  virtual ~digestEngine() = default;
  virtual Error write(std::span<const uint8_t> data) = 0;
  // Digest of everything written since creation or the last reset; the
  // engine's state is unchanged.
  virtual std::vector<uint8_t> sum() = 0;
  virtual void reset() = 0;
};

// The six supported algorithms.
enum class digestAlgorithm { md5, sha1, sha224, sha256, sha384, sha512 };

// A fresh engine in its initial state, from the digest backend that the
// build links in (OpenSSL EVP: digest_openssl.cpp; libgcrypt in the Windows
// build: digest_gcrypt.cpp).
std::unique_ptr<digestEngine> newDigestEngine(digestAlgorithm algorithm);

struct hashContainer {
  std::shared_ptr<digestEngine> h;
  std::string name;
};

// The names of the supported algorithms, in the order users see them.
const std::vector<std::string>& knownHashNames();

// Fatal "unknown hash type %s" for a name that is not one of the six.
std::vector<hashContainer> getHashContainersByNames(const std::vector<std::string>& hashNames);

// Chooses by the digest's length alone; fatal "unknown hash type with digest
// length %d." for any other length.
hashContainer getHashContainerByHash(std::span<const uint8_t> hashBytes);
