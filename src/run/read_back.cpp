#include "run/read_back.h"

#include <memory>
#include <span>
#include <vector>

#include "base/file_system.h"
#include "engine/hash_registry.h"
#include "results/hex.h"

namespace {

constexpr size_t kReadBackBlock = 1 << 20;

}  // namespace

fileFacts readBack(const std::string& path) {
  fileFacts facts;
  std::unique_ptr<inputFile> file = platform::openRead(path, &facts.err);
  if (facts.err) return facts;
  std::unique_ptr<digestEngine> sha256 = newDigestEngine(digestAlgorithm::sha256);
  std::vector<uint8_t> block(kReadBackBlock);
  for (;;) {
    readResult r = file->Read(block);
    if (r.err) facts.err = r.err;
    if (!facts.err && r.n > 0) facts.err = sha256->write(std::span(block).first(static_cast<size_t>(r.n)));
    if (facts.err || r.eof || r.n <= 0) break;
    facts.size += r.n;
  }
  std::vector<uint8_t> digest;
  if (!facts.err) facts.err = sha256->sum(&digest);
  if (!facts.err) facts.sha256 = hexEncode(digest);
  return facts;
}
