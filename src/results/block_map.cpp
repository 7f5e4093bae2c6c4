#include "results/block_map.h"

#include <cstring>
#include <utility>

#include "base/strings.h"
#include "engine/block_digests.h"

namespace {

constexpr char kMagic[8] = {'Q', 'R', 'N', 'L', 'B', 'M', 'A', 'P'};
constexpr uint32_t kVersion = 1;
constexpr size_t kNameBytes = 16;
constexpr size_t kShaBytes = 32;

void putU64(std::vector<uint8_t>& bytes, uint64_t v) {
  for (int i = 0; i < 8; i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putU32(std::vector<uint8_t>& bytes, uint32_t v) {
  for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t getU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
  return v;
}

uint32_t getU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = (v << 8) | p[i];
  return v;
}

std::vector<uint8_t> headBytes(int64_t imageSize, int64_t blockSize) {
  std::vector<uint8_t> head(kMagic, kMagic + sizeof kMagic);
  putU32(head, kVersion);
  putU32(head, 0);
  std::string name = kBlockDigestName;
  name.resize(kNameBytes, '\0');
  head.insert(head.end(), name.begin(), name.end());
  putU64(head, static_cast<uint64_t>(imageSize));
  putU64(head, static_cast<uint64_t>(blockSize));
  return head;
}

Error readAll(inputFile& file, int64_t at, std::vector<uint8_t>* bytes) {
  size_t got = 0;
  while (got < bytes->size()) {
    readResult r = file.ReadAt(at + static_cast<int64_t>(got), std::span(bytes->data() + got, bytes->size() - got));
    if (r.err) return r.err;
    if (r.n == 0) return "read " + file.Name() + ": unexpected end of file";
    got += static_cast<size_t>(r.n);
  }
  return std::nullopt;
}

Error readAllOf(inputFile& file, std::vector<uint8_t>* bytes) {
  statResult st = file.Stat();
  if (st.err) return st.err;
  bytes->resize(static_cast<size_t>(st.status.size));
  return readAll(file, 0, bytes);
}

std::string refusal(const std::string& name, const std::string& why) {
  return "block map " + name + " " + why + ": not used";
}

// The head says what the rest must be; the reason it does not, if any.
Error checkHead(const std::vector<uint8_t>& bytes, const std::string& name, blockMap* map) {
  if (bytes.size() < kBlockMapHeadBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return refusal(name, "is not a block map");
  }
  if (getU32(bytes.data() + 8) != kVersion) return refusal(name, "is of a version this program does not read");
  std::string algorithm(reinterpret_cast<const char*>(bytes.data() + 16), kNameBytes);
  algorithm.resize(strlen(algorithm.c_str()));
  if (algorithm != kBlockDigestName) return refusal(name, "uses the block digest " + algorithm + ", not " + kBlockDigestName);
  map->imageSize = static_cast<int64_t>(getU64(bytes.data() + 32));
  map->blockSize = static_cast<int64_t>(getU64(bytes.data() + 40));
  if (map->imageSize <= 0 || map->blockSize <= 0 || (map->blockSize & (map->blockSize - 1)) != 0) {
    return refusal(name, "has a damaged head");
  }
  return std::nullopt;
}

// The runs of unreadable blocks after the digests, and the digest that
// ends the file; bytes is at least as long as the head and the digests.
Error checkTail(const std::vector<uint8_t>& bytes, const std::string& name, blockMap* map) {
  size_t at = kBlockMapHeadBytes + static_cast<size_t>(map->blocks()) * 8;
  std::string truncated = refusal(name, formatString("is truncated: %lld bytes", static_cast<long long>(bytes.size())));
  if (bytes.size() < at + 8 + kShaBytes) return truncated;
  uint64_t runs = getU64(bytes.data() + at);
  if (runs > (bytes.size() - at) / 16) return truncated;
  size_t end = at + 8 + static_cast<size_t>(runs) * 16;
  if (bytes.size() < end + kShaBytes) return truncated;
  if (bytes.size() > end + kShaBytes) return refusal(name, "has bytes after its end");
  std::unique_ptr<digestEngine> sha = newDigestEngine(digestAlgorithm::sha256);
  std::vector<uint8_t> digest;
  if (Error err = sha->write(std::span(bytes.data(), end))) return err;
  if (Error err = sha->sum(&digest)) return err;
  if (std::memcmp(digest.data(), bytes.data() + end, kShaBytes) != 0) {
    return refusal(name, "is damaged: its bytes do not give the digest it ends with");
  }
  for (size_t i = 0; i < runs; i++) {
    const uint8_t* p = bytes.data() + at + 8 + 16 * i;
    map->unreadable.push_back({static_cast<int64_t>(getU64(p)), static_cast<int64_t>(getU64(p + 8))});
  }
  return std::nullopt;
}

}  // namespace

blockMapWriter::blockMapWriter(outputFile& out, int64_t imageSize, int64_t blockSize)
    : out_(out), imageSize_(imageSize), blockSize_(blockSize), sha_(newDigestEngine(digestAlgorithm::sha256)) {}

Error blockMapWriter::begin() { return put(headBytes(imageSize_, blockSize_)); }

Error blockMapWriter::resume(inputFile& kept, int64_t keptBlocks) {
  std::vector<uint8_t> bytes(static_cast<size_t>(kBlockMapHeadBytes + keptBlocks * 8));
  statResult st = kept.Stat();
  if (st.err) return st.err;
  if (st.status.size < static_cast<int64_t>(bytes.size())) {
    return "the partial block map " + out_.Name() + " holds fewer blocks than the partial hash files";
  }
  if (Error err = readAll(kept, 0, &bytes)) return err;
  std::vector<uint8_t> head = headBytes(imageSize_, blockSize_);
  if (!std::equal(head.begin(), head.end(), bytes.begin())) {
    return "the partial block map " + out_.Name() + " is of another image or block size";
  }
  cutAt_ = static_cast<int64_t>(bytes.size());
  blocks_ = keptBlocks;
  if (seal_) seal_->add(bytes);
  return sha_->write(bytes);
}

Error blockMapWriter::add(const std::vector<uint64_t>& digests) {
  std::vector<uint8_t> bytes;
  bytes.reserve(digests.size() * 8);
  for (uint64_t d : digests) putU64(bytes, d);
  blocks_ += static_cast<int64_t>(digests.size());
  if (Error err = put(bytes)) return err;
  return seal_ ? seal_->sealMore(static_cast<int64_t>(digests.size())) : std::nullopt;
}

Error blockMapWriter::finish(const std::vector<blockRun>& unreadable) {
  seal_ = nullptr;  // the seal's record ends with the blocks; a whole map proves itself
  std::vector<uint8_t> tail;
  putU64(tail, unreadable.size());
  for (const blockRun& run : unreadable) {
    putU64(tail, static_cast<uint64_t>(run.first));
    putU64(tail, static_cast<uint64_t>(run.last));
  }
  if (Error err = put(tail)) return err;
  std::vector<uint8_t> digest;
  if (Error err = sha_->sum(&digest)) return err;
  writeResult w = out_.Write(digest);
  return w.err;
}

Error blockMapWriter::put(const std::vector<uint8_t>& bytes) {
  if (cutAt_ >= 0) {
    if (Error err = out_.Truncate(std::exchange(cutAt_, -1))) return err;
  }
  if (Error err = sha_->write(bytes)) return err;
  writeResult w = out_.Write(bytes);
  if (!w.err && seal_) seal_->add(bytes);
  return w.err;
}

Error readBlockMap(inputFile& file, blockMap* map) {
  std::vector<uint8_t> bytes;
  if (Error err = readAllOf(file, &bytes)) return err;
  *map = blockMap{};
  if (Error err = checkHead(bytes, file.Name(), map)) return err;
  if (Error err = checkTail(bytes, file.Name(), map)) return err;
  const uint8_t* p = bytes.data() + kBlockMapHeadBytes;
  map->digests.resize(static_cast<size_t>(map->blocks()));
  for (uint64_t& d : map->digests) {
    d = getU64(p);
    p += 8;
  }
  return std::nullopt;
}

Error blockMapFits(const blockMap& map, const std::string& mapName, int64_t imageSize) {
  if (map.imageSize != imageSize) {
    return refusal(mapName, formatString("is of an image of %lld bytes, not of %lld", static_cast<long long>(map.imageSize),
                                         static_cast<long long>(imageSize)));
  }
  return std::nullopt;
}
