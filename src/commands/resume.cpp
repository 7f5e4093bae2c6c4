#include "commands/resume.h"

#include <algorithm>
#include <limits>

#include "base/strings.h"
#include "engine/segment.h"
#include "results/partial_lines.h"
#include "results/segment_line.h"

namespace {

std::string upperFirst(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

size_t digestLength(const hashContainer& c) {
  std::vector<uint8_t> digest;
  newDigestEngine(c.algorithm)->sum(&digest);
  return digest.size();
}

std::string missingNote(const std::vector<partialSource>& files) {
  std::vector<std::string> missing;
  for (const partialSource& f : files) {
    if (!f.holds) missing.push_back(f.out->Name());
  }
  if (missing.size() == files.size()) return "no partial hash file to resume from";
  return "no " + joinStrings(missing, ", ") + " to resume from";
}

// The whole lines every file has; a writer may have been a line ahead of
// the other when the run ended.
Error countKept(std::vector<partialSource>& files, const std::vector<segmentLayout>& layouts, int64_t* kept) {
  *kept = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < files.size(); i++) {
    partialLines lines = readPartialLines(*files[i].holds, layouts[i], *kept);
    if (lines.err) return lines.err;
    *kept = std::min(*kept, lines.lines);
  }
  return std::nullopt;
}

Error keptLines(std::vector<partialSource>& files, const std::vector<segmentLayout>& layouts, int64_t kept,
                resumePoint* point) {
  auto gate = std::make_shared<resumeGate>(files.size());
  for (size_t i = 0; i < files.size(); i++) {
    if (Error err = files[i].holds->Seek(0, seekFrom::start).err) return err;
    partialLines lines = readPartialLines(*files[i].holds, layouts[i], kept);
    if (lines.err) return lines.err;
    point->checks.push_back(resumeCheck{kept > 0, lines.lastDigest, lines.bytes, gate});
  }
  return std::nullopt;
}

void startOver(const std::string& why, resumePoint* p) {
  p->console = upperFirst(why) + ": starting from the beginning.";
  p->log = "no: " + why + ", started from the beginning";
}

void describeResume(int64_t segmentSize, int64_t imageSize, resumePoint* p) {
  int64_t at = std::min(p->keptSegments * segmentSize, imageSize);
  long long sector = (at + kSectorSize - 1) / kSectorSize;
  long long kept = p->keptSegments;
  long long segments = (imageSize + segmentSize - 1) / segmentSize;
  p->console = formatString("Resuming from sector %lld: %lld of %lld segments kept, the last one is hashed again.",
                            sector, kept, segments);
  p->log = formatString("from sector %lld (%lld of %lld segments kept)", sector, kept, segments);
}

}  // namespace

Error findResumePoint(std::vector<partialSource>& files, const std::vector<hashContainer>& containers,
                      int64_t segmentSize, int64_t imageSize, resumePoint* point) {
  *point = resumePoint{};
  bool allThere = std::all_of(files.begin(), files.end(), [](const partialSource& f) { return f.holds != nullptr; });
  if (!allThere) {
    point->checks.assign(files.size(), resumeCheck{});
    startOver(missingNote(files), point);
    return std::nullopt;
  }
  std::vector<segmentLayout> layouts;
  for (const hashContainer& c : containers) layouts.push_back({segmentSize, imageSize, digestLength(c)});
  int64_t kept = 0;
  if (Error err = countKept(files, layouts, &kept)) return err;
  if (Error err = keptLines(files, layouts, kept, point)) return err;
  point->keptSegments = kept;
  if (kept == 0) {
    startOver("no whole line in the partial hash files", point);
    return std::nullopt;
  }
  point->from = (kept - 1) * segmentSize;
  describeResume(segmentSize, imageSize, point);
  return std::nullopt;
}

bool resumeGate::pass(bool passed) {
  std::unique_lock<std::mutex> lock(mu_);
  allPassed_ = allPassed_ && passed;
  if (--waiting_ == 0) done_.notify_all();
  done_.wait(lock, [this] { return waiting_ == 0; });
  return allPassed_;
}

std::string resumeMismatch(const std::string& partialName, int64_t start, int64_t length) {
  sectorRange r = bytesToSectors(start, length);
  return formatString("cannot resume: %s was not written for this image: sectors %lld to %lld hash differently",
                      partialName.c_str(), static_cast<long long>(r.startLba), static_cast<long long>(r.endLba));
}
