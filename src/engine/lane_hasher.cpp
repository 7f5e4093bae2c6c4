#include "engine/lane_hasher.h"

#include <utility>

namespace {

// One library engine per lane, fed one lane after the other.
class libraryLanes : public laneHasher {
 public:
  libraryLanes(digestAlgorithm algorithm, int lanes) {
    for (int i = 0; i < lanes; i++) engines_.push_back(newDigestEngine(algorithm));
  }

  int lanes() const override { return static_cast<int>(engines_.size()); }

  Error update(std::span<const std::span<const uint8_t>> data) override {
    for (size_t i = 0; i < data.size(); i++) {
      if (data[i].empty()) continue;
      if (Error err = engines_[i]->write(data[i])) return err;
    }
    return std::nullopt;
  }

  std::vector<uint8_t> finish(int lane) override {
    digestEngine& h = *engines_[static_cast<size_t>(lane)];
    std::vector<uint8_t> digest = h.sum();
    h.reset();
    return digest;
  }

 private:
  std::vector<std::unique_ptr<digestEngine>> engines_;
};

}  // namespace

int preferredLanes(digestAlgorithm) { return 1; }

std::unique_ptr<laneHasher> newLaneHasher(digestAlgorithm algorithm, int lanes) {
  return std::make_unique<libraryLanes>(algorithm, lanes);
}
