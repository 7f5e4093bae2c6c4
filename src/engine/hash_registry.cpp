#include "engine/hash_registry.h"

#include <array>

#include "base/fatal.h"

namespace {

struct hashType {
  const char* name;
  digestAlgorithm algorithm;
  size_t digestLength;
};

// All six digest lengths differ, so a length names exactly one algorithm.
constexpr std::array<hashType, 6> kHashTypes = {{
    {"md5", digestAlgorithm::md5, 16},
    {"sha1", digestAlgorithm::sha1, 20},
    {"sha224", digestAlgorithm::sha224, 28},
    {"sha256", digestAlgorithm::sha256, 32},
    {"sha384", digestAlgorithm::sha384, 48},
    {"sha512", digestAlgorithm::sha512, 64},
}};

hashContainer containerFor(const hashType& type) {
  return hashContainer{newDigestEngine(type.algorithm), type.name};
}

hashContainer containerByName(const std::string& name) {
  for (const hashType& type : kHashTypes) {
    if (name == type.name) return containerFor(type);
  }
  fatalf("unknown hash type %s", name.c_str());
}

std::vector<std::string> namesOf(const std::array<hashType, 6>& types) {
  std::vector<std::string> names;
  for (const hashType& type : types) names.push_back(type.name);
  return names;
}

}  // namespace

const std::vector<std::string>& knownHashNames() {
  static const std::vector<std::string> names = namesOf(kHashTypes);
  return names;
}

std::vector<hashContainer> getHashContainersByNames(const std::vector<std::string>& hashNames) {
  std::vector<hashContainer> containers;
  for (const std::string& name : hashNames) containers.push_back(containerByName(name));
  return containers;
}

hashContainer getHashContainerByHash(std::span<const uint8_t> hashBytes) {
  for (const hashType& type : kHashTypes) {
    if (hashBytes.size() == type.digestLength) return containerFor(type);
  }
  fatalf("unknown hash type with digest length %zu.", hashBytes.size());
}
