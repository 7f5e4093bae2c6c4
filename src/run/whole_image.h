// The line each command prints of a whole-image digest (--whole).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/whole_digest.h"

// "Whole image md5: <hex>", or the one line that says why it is missing.
std::string wholeDigestLine(const wholeDigest& d);

// A digest stored in the image's container set against the one computed
// of the whole image under the same algorithm.
struct storedCheck {
  std::string name;
  std::vector<uint8_t> stored;
  std::vector<uint8_t> computed;
  bool matches() const { return stored == computed; }
};

// One check per whole-image digest computed whose algorithm the container
// also stores, in the order computed.
std::vector<storedCheck> checkStoredDigests(const std::vector<storedDigest>& stored,
                                            const std::vector<wholeDigest>& computed);

// "stored md5 matches", or "stored md5 differs: stored <hex>, computed <hex>".
std::string storedCheckLine(const storedCheck& check);
