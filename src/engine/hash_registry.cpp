#include "engine/hash_registry.h"

#include <array>

#include "base/strings.h"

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
  return hashContainer{newDigestEngine(type.algorithm), type.name, type.algorithm};
}

const hashType* typeByName(const std::string& name) {
  for (const hashType& type : kHashTypes) {
    if (name == type.name) return &type;
  }
  return nullptr;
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

Error getHashContainersByNames(const std::vector<std::string>& hashNames,
                               std::vector<hashContainer>* containers) {
  std::vector<hashContainer> made;
  for (const std::string& name : hashNames) {
    const hashType* type = typeByName(name);
    if (type == nullptr) return "unknown hash type " + name;
    made.push_back(containerFor(*type));
  }
  *containers = std::move(made);
  return std::nullopt;
}

Error getHashContainerByHash(std::span<const uint8_t> hashBytes, hashContainer* container) {
  for (const hashType& type : kHashTypes) {
    if (hashBytes.size() != type.digestLength) continue;
    *container = containerFor(type);
    return std::nullopt;
  }
  return formatString("unknown hash type with digest length %zu.", hashBytes.size());
}
