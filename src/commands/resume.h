// calc --resume: the partial hash files an interrupted run left, checked
// against this run, and the segment where hashing goes on. Every partial
// file must have its seal (results/seal.h): the seal names the files or
// devices the image was read from as they were when that run began, and
// they must be the same now; it seals every line the run wrote, and the
// lines kept must be those. Every file keeps the whole sealed lines they
// all have; the last kept segment is hashed again as the first one of the
// run, and its digests must equal the kept lines' (resumeCheck) before
// anything is written. Whatever does not fit is refused with one line, and
// every file is left as it was.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/hash_registry.h"
#include "results/seal.h"

// One algorithm's partial file and its seal: what they hold (nullptr when
// missing) and where the run writes (the seal's writer nullptr when it is
// missing).
struct partialSource {
  std::unique_ptr<inputFile> holds;
  outputFile* out = nullptr;
  std::unique_ptr<inputFile> sealHolds;
  outputFile* seal = nullptr;
};

// The writers of a resumed run go on only together: each reports whether
// its first segment gave the kept line's digest and waits for the others,
// so that no file is changed unless every one fits.
class resumeGate {
 public:
  explicit resumeGate(size_t writers) : waiting_(writers) {}
  // One more writer that goes on only with the others (the block map's),
  // joined before any pass().
  void join();
  // One writer's check (false also for a writer whose segments ended
  // before the first one); true once every writer has passed.
  bool pass(bool passed);

 private:
  std::mutex mu_;
  std::condition_variable done_;
  size_t waiting_;
  bool allPassed_ = true;
};

// What a writer checks of the first segment it gets before it writes: the
// digest the kept line gives, and the length of the kept lines, to which
// the file is then cut (dropping a torn line); its seal then records the
// kept lines.
struct resumeCheck {
  bool check = false;  // false: nothing to compare
  std::vector<uint8_t> digest;
  int64_t keptBytes = 0;
  std::shared_ptr<resumeGate> gate;  // shared by the run's writers
  lineSeal* seal = nullptr;          // resealed once the file is cut
};

// Where the seal of one file goes on: the digest of its kept lines.
struct sealResume {
  std::shared_ptr<digestEngine> running;
  int64_t lines = 0;
  int64_t headBytes = 0;
};

struct resumePoint {
  int64_t keptSegments = 0;
  int64_t from = 0;  // the byte hashing starts at: the re-hashed segment's start
  std::vector<resumeCheck> checks;  // one per algorithm
  std::vector<sealResume> seals;    // one per algorithm when lines are kept
  std::string console;  // the line the console shows before the run, without its line end
  std::string log;      // the case log's "resumed" field
};

// What this run is: the head its seals have and the names of the files
// the image is read from, in the order of head.sources.
struct runIdentity {
  std::vector<sealHead> heads;  // one per algorithm
  std::vector<std::string> sourceNames;
  // An acquisition's: the image's files as they are until published, in
  // the order of head.targets, and whether they hold the image's first
  // bytes, which the kept lines cover.
  std::vector<std::string> targetNames;
  std::function<Error(int64_t bytes)> imageHolds;
};

// Finds the point to resume from; an error refuses the run.
Error findResumePoint(std::vector<partialSource>& files, const std::vector<hashContainer>& containers,
                      const runIdentity& run, int64_t segmentSize, int64_t imageSize, resumePoint* point);

// The refusal of a seal whose run is not this one: another hash or segment
// size, or other files or devices, or changed since (sealed, of the partial
// file partial, against now).
Error sameRun(const sealHead& sealed, const sealHead& now, const runIdentity& run, const std::string& partial,
              const std::string& seal);

// The refusal of a first segment whose digest differs from the kept line.
std::string resumeMismatch(const std::string& partialName, int64_t start, int64_t length);

// The identity of every file the image is read from, now
// (base/source_identity.h).
Error sourceIdentities(inputFile& image, std::vector<std::string>* facts);
