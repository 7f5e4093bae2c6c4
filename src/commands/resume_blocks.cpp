#include "commands/resume_blocks.h"

#include <algorithm>

#include "base/strings.h"
#include "engine/block_digests.h"
#include "results/block_map.h"

namespace {

constexpr int64_t kReadBlock = 65536;
constexpr int64_t kDigestBytes = 8;

// The SHA-256 of the first length bytes of file; false when it is shorter.
Error digestOfStart(inputFile& file, int64_t length, std::vector<uint8_t>* digest, bool* whole) {
  std::unique_ptr<digestEngine> sha = newSealDigest();
  std::vector<uint8_t> block(kReadBlock);
  int64_t at = 0;
  *whole = false;
  while (at < length) {
    size_t want = static_cast<size_t>(std::min(kReadBlock, length - at));
    readResult r = file.ReadAt(at, std::span(block.data(), want));
    if (r.err) return r.err;
    if (r.n == 0) return std::nullopt;
    if (Error err = sha->write(std::span(block.data(), static_cast<size_t>(r.n)))) return err;
    at += r.n;
  }
  *whole = true;
  return sha->sum(digest);
}

}  // namespace

sealHead blockMapSealHead(int64_t segmentSize, int64_t imageSize, const std::vector<std::string>& sources) {
  return {std::string("block map ") + kBlockDigestName, segmentSize, imageSize, sources};
}

Error checkSealedBlockMap(inputFile& kept, inputFile* sealKept, const sealHead& now, const runIdentity& run,
                          int64_t keptBlocks, const std::string& partialName, int64_t* headBytes) {
  std::string seal = sealName(partialName);
  if (!sealKept) {
    return formatString("cannot resume: %s has no seal (%s): nothing shows which image it was written for",
                        partialName.c_str(), seal.c_str());
  }
  sealContents sealed = readSeal(*sealKept, kSealBlocks);
  if (sealed.err) return "cannot resume: " + *sealed.err;
  if (Error err = sameRun(sealed.head, now, run, partialName, seal)) return err;
  if (sealed.lines < keptBlocks) {
    return "cannot resume with --blocks: the partial block map " + partialName +
           " holds fewer blocks than the partial hash files";
  }
  std::vector<uint8_t> digest;
  bool whole = false;
  if (Error err = digestOfStart(kept, kBlockMapHeadBytes + sealed.lines * kDigestBytes, &digest, &whole)) return err;
  if (!whole || digest != sealed.digest) {
    return formatString("cannot resume: %s has been changed since it was written: its first %lld blocks are not "
                        "those its seal records",
                        partialName.c_str(), static_cast<long long>(sealed.lines));
  }
  *headBytes = sealed.headBytes;
  return std::nullopt;
}
