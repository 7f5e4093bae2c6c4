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

// A stored digest that no whole-image digest was set against, and why: a
// container's record that the run did not check must not pass unsaid.
struct storedUncompared {
  std::string name;
  std::vector<uint8_t> stored;
  std::string reason;
};

// Every stored digest without a check, in the order stored. whole: the run
// was asked for whole-image digests (-w).
std::vector<storedUncompared> uncomparedStoredDigests(const std::vector<storedDigest>& stored,
                                                      const std::vector<storedCheck>& checks, bool whole);

// "stored md5 not compared: " and the reason.
std::string storedUncomparedLine(const storedUncompared& u);
