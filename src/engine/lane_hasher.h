// Several segments hashed side by side by one object, one segment per lane.
// The library digests give one engine per lane and hash the lanes in turn;
// a multi-lane kernel hashes them together on one core.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/error.h"
#include "engine/hash_registry.h"

class laneHasher {
 public:
  virtual ~laneHasher() = default;
  virtual int lanes() const = 0;
  // Appends data[i] to the segment in lane i, for i < data.size() <= lanes();
  // an empty span leaves its lane as it is.
  virtual Error update(std::span<const std::span<const uint8_t>> data) = 0;
  // Puts the digest of the lane's segment in *digest; the lane then holds a
  // new, empty segment. A failure leaves *digest as it was.
  virtual Error finish(int lane, std::vector<uint8_t>* digest) = 0;
};

// How many lanes the fastest hasher of algorithm has on this machine: 1
// where only the library digest serves it.
int preferredLanes(digestAlgorithm algorithm);

// A hasher of algorithm with exactly `lanes` lanes (lanes >= 1).
std::unique_ptr<laneHasher> newLaneHasher(digestAlgorithm algorithm, int lanes);
