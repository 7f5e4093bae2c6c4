#include "e2e/seal_util.h"

#include <gtest/gtest.h>

#include "base/output_files.h"
#include "base/source_identity.h"
#include "results/seal.h"
#include "testing/fake_output.h"

namespace {

std::span<const uint8_t> bytesOf(const std::string& text, size_t at = 0, size_t length = std::string::npos) {
  length = std::min(length, text.size() - at);
  return std::span(reinterpret_cast<const uint8_t*>(text.data() + at), length);
}

sealHead headOf(const runDir& dir, const std::string& hash, const sealedRun& run) {
  sealHead head{hash, run.segmentSize, run.imageSize, {}};
  for (const std::string& source : run.sources) {
    std::string facts;
    EXPECT_EQ(platform::identityOf(dir.absolute(source), &facts), std::nullopt) << source;
    head.sources.push_back(facts);
  }
  return head;
}

}  // namespace

std::string sealFor(const runDir& dir, const sealedRun& run, const std::string& partial, int64_t sealed) {
  sealHead head = headOf(dir, run.hash, run);
  for (const std::string& target : run.targets) {
    platform::nameKey key;
    EXPECT_EQ(platform::keyOfName(dir.absolute(target), &key), std::nullopt) << target;
    head.targets.push_back(sealTargetFacts(key.file));
  }
  fakeOutput out("seal");
  std::string text = sealHeadText(head);
  out.Write(bytesOf(text));
  lineSeal seal(out, newSealDigest(), 0, static_cast<int64_t>(text.size()));
  size_t at = 0;
  for (int64_t line = 0; line != sealed && partial.find("\r\n", at) != std::string::npos; line++) {
    size_t end = partial.find("\r\n", at) + 2;
    seal.add(bytesOf(partial, at, end - at));
    EXPECT_EQ(seal.sealLine(), std::nullopt);
    at = end;
  }
  return out.data();
}

void writeSealedPartial(const runDir& dir, const sealedRun& run, const std::string& name, const std::string& partial,
                        int64_t sealed) {
  dir.write(name, partial);
  dir.write(sealName(name), sealFor(dir, run, partial, sealed));
}

std::string mapSealFor(const runDir& dir, const sealedRun& run, const std::string& map, int64_t blocks) {
  fakeOutput out("seal");
  std::string text = sealHeadText(headOf(dir, "block map xxh3-64", run));
  out.Write(bytesOf(text));
  lineSeal seal(out, newSealDigest(), 0, static_cast<int64_t>(text.size()), kSealBlocks);
  if (blocks > 0) {
    seal.add(bytesOf(map, 0, 48 + static_cast<size_t>(blocks) * 8));
    EXPECT_EQ(seal.sealMore(blocks), std::nullopt);
  }
  return out.data();
}

void writeSealedMap(const runDir& dir, const sealedRun& run, const std::string& name, const std::string& map,
                    int64_t blocks) {
  dir.write(name, map);
  dir.write(sealName(name), mapSealFor(dir, run, map, blocks));
}
