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
  // Puts the digest of everything written since creation or the last reset
  // in *digest; the engine's state is unchanged. On a failure *digest is
  // left as it was: a digest that could not be finished is no result.
  virtual Error sum(std::vector<uint8_t>* digest) = 0;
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
  // Where more engines of the same algorithm are needed (parallel workers).
  digestAlgorithm algorithm = digestAlgorithm::md5;
};

// The names of the supported algorithms, in the order users see them.
const std::vector<std::string>& knownHashNames();

// One container per name, in order; the error "unknown hash type NAME" for
// a name that is not one of the six, and then *containers is unchanged.
Error getHashContainersByNames(const std::vector<std::string>& hashNames,
                               std::vector<hashContainer>* containers);

// Chooses by the digest's length alone; the error "unknown hash type with
// digest length N." for any other length, and then *container is unchanged.
Error getHashContainerByHash(std::span<const uint8_t> hashBytes, hashContainer* container);
