#include "engine/lane_hasher.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/md5_lanes.h"

namespace {

constexpr bool kMultiLaneMd5 = QUARNEL_MULTILANE_MD5;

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

  Error finish(int lane, std::vector<uint8_t>* digest) override {
    digestEngine& h = *engines_[static_cast<size_t>(lane)];
    if (Error err = h.sum(digest)) return err;
    h.reset();
    return std::nullopt;
  }

 private:
  std::vector<std::unique_ptr<digestEngine>> engines_;
};

// The multi-lane MD5 kernel behind the lane interface. The kernel runs all
// its lanes whatever few have bytes, so a stream that begins with at most
// kAloneAtMost lanes fed (one segment left to a worker, a small image) is
// hashed to its end by the lane's library engine, at a single stream's
// full speed: one lane of sixteen runs at a sixteenth of the kernel's.
class md5KernelLanes : public laneHasher {
 public:
  explicit md5KernelLanes(md5Kernel kernel)
      : kernel_(kernel), library_(digestAlgorithm::md5, kernel_.lanes()),
        streams_(static_cast<size_t>(kernel_.lanes()), stream::fresh) {}
  int lanes() const override { return kernel_.lanes(); }
  Error update(std::span<const std::span<const uint8_t>> data) override {
    if (data.size() > streams_.size()) return kernel_.update(data);  // the kernel's error
    auto fed = std::count_if(data.begin(), data.end(), [](std::span<const uint8_t> d) { return !d.empty(); });
    std::array<std::span<const uint8_t>, md5Lanes::kMaxLanes> kernelPart{};
    std::array<std::span<const uint8_t>, md5Lanes::kMaxLanes> libraryPart{};
    for (size_t i = 0; i < data.size(); i++) {
      if (data[i].empty()) continue;
      if (streams_[i] == stream::fresh) streams_[i] = fed <= kAloneAtMost ? stream::library : stream::kernel;
      (streams_[i] == stream::library ? libraryPart : kernelPart)[i] = data[i];
    }
    if (Error err = library_.update(std::span(libraryPart).first(data.size()))) return err;
    return kernel_.update(std::span(kernelPart).first(data.size()));
  }
  Error finish(int lane, std::vector<uint8_t>* digest) override {
    md5Digest d;
    if (lane < 0 || lane >= lanes()) return kernel_.finish(lane, &d);
    stream& s = streams_[static_cast<size_t>(lane)];
    bool library = s == stream::library;
    s = stream::fresh;
    if (library) return library_.finish(lane, digest);
    if (Error err = kernel_.finish(lane, &d)) return err;
    digest->assign(d.begin(), d.end());
    return std::nullopt;
  }

 private:
  // One library stream hashes about as fast as two kernel lanes (AVX-512:
  // 6.7 GB/s over 16 lanes; AVX2 5.2), so a stream begun with two or fewer
  // lanes fed goes to the library.
  static constexpr long kAloneAtMost = 2;
  // Where a lane's stream is hashed; fresh until its first bytes.
  enum class stream { fresh, kernel, library };
  md5Lanes kernel_;
  libraryLanes library_;
  std::vector<stream> streams_;
};

// The widest kernel here. A build with -DQUARNEL_MULTILANE_MD5=OFF keeps
// the library digest, for comparing the two in benchmarks.
md5Kernel chosenMd5Kernel() {
  static const md5Kernel chosen = kMultiLaneMd5 ? bestMd5Kernel() : md5Kernel::library;
  return chosen;
}

}  // namespace

int preferredLanes(digestAlgorithm algorithm) {
  if (algorithm != digestAlgorithm::md5) return 1;
  static const int lanes = md5Lanes(chosenMd5Kernel()).lanes();
  return lanes;
}

// The kernel serves exactly its own number of lanes; any other count, and
// every other algorithm, gets library engines.
std::unique_ptr<laneHasher> newLaneHasher(digestAlgorithm algorithm, int lanes) {
  if (algorithm == digestAlgorithm::md5 && lanes > 1 && lanes == preferredLanes(algorithm)) {
    return std::make_unique<md5KernelLanes>(chosenMd5Kernel());
  }
  return std::make_unique<libraryLanes>(algorithm, lanes);
}
