#include "commands/resume.h"

#include <algorithm>
#include <limits>

#include "base/output_files.h"
#include "base/source_identity.h"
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

// The whole lines each file has; a writer may have been a line ahead of
// the other when the run ended.
Error countLines(std::vector<partialSource>& files, const std::vector<segmentLayout>& layouts,
                 std::vector<int64_t>* lines) {
  for (size_t i = 0; i < files.size(); i++) {
    partialLines read = readPartialLines(*files[i].holds, layouts[i], std::numeric_limits<int64_t>::max());
    if (read.err) return read.err;
    lines->push_back(read.lines);
  }
  return std::nullopt;
}

// The seal of every file, read; a missing or damaged one refuses the run.
Error readSeals(std::vector<partialSource>& files, std::vector<sealContents>* seals) {
  for (partialSource& f : files) {
    if (!f.sealHolds) {
      return formatString("cannot resume: %s has no seal (%s): nothing shows which image it was written for",
                          f.holds->Name().c_str(), sealName(f.holds->Name()).c_str());
    }
    seals->push_back(readSeal(*f.sealHolds));
    if (seals->back().err) return "cannot resume: " + *seals->back().err;
  }
  return std::nullopt;
}

// An acquisition goes on only over the image files its seal names, each
// still the file the interrupted run created; calc goes on only from a
// seal of calc.
Error sameTargets(const sealHead& sealed, const sealHead& now, const runIdentity& run, const std::string& partial,
                  const std::string& seal) {
  if (sealed.targets.empty() != now.targets.empty()) {
    return now.targets.empty()
               ? formatString("cannot resume: %s is the seal of an acquisition: continue it with acquire --resume",
                              seal.c_str())
               : formatString("cannot resume: %s is not the seal of an acquisition: it names no image file",
                              seal.c_str());
  }
  if (sealed.targets.size() != now.targets.size()) {
    return formatString("cannot resume: the image is not written to the files %s was written with", partial.c_str());
  }
  for (size_t i = 0; i < now.targets.size(); i++) {
    if (sealed.targets[i] == now.targets[i]) continue;
    const std::string& name = i < run.targetNames.size() ? run.targetNames[i] : now.targets[i];
    if (now.targets[i] == "missing") {
      return formatString("cannot resume: the image file %s that %s was written with is missing", name.c_str(),
                          partial.c_str());
    }
    return formatString("cannot resume: %s is not the image file %s was written with: it was replaced since",
                        name.c_str(), partial.c_str());
  }
  return std::nullopt;
}

// The digest of the first lines lines of a file, read again from its start.
Error digestOfLines(partialSource& file, const segmentLayout& layout, int64_t lines,
                    std::shared_ptr<digestEngine>* running, partialLines* read) {
  if (Error err = file.holds->Seek(0, seekFrom::start).err) return err;
  *running = newSealDigest();
  *read = readPartialLines(*file.holds, layout, lines, running->get());
  return read->err;
}

// Every line a file's seal records must be there as the run wrote it.
Error sealedLines(partialSource& file, const segmentLayout& layout, int64_t lines, const sealContents& seal) {
  if (seal.lines == 0) return std::nullopt;
  std::shared_ptr<digestEngine> running;
  partialLines read;
  if (Error err = digestOfLines(file, layout, seal.lines, &running, &read)) return err;
  std::vector<uint8_t> digest;
  if (Error err = running->sum(&digest)) return err;
  if (lines >= seal.lines && digest == seal.digest) return std::nullopt;
  return formatString("cannot resume: %s has been changed since it was written: its first %lld lines are not "
                      "those its seal records",
                      file.out->Name().c_str(), static_cast<long long>(seal.lines));
}

// The kept lines of every file, with their digest for the seal to go on.
Error keptLines(std::vector<partialSource>& files, const std::vector<segmentLayout>& layouts,
                const std::vector<sealContents>& seals, int64_t kept, resumePoint* point) {
  auto gate = std::make_shared<resumeGate>(files.size());
  for (size_t i = 0; i < files.size(); i++) {
    std::shared_ptr<digestEngine> running;
    partialLines lines;
    if (Error err = digestOfLines(files[i], layouts[i], kept, &running, &lines)) return err;
    point->checks.push_back(resumeCheck{true, lines.lastDigest, lines.bytes, gate, nullptr});
    point->seals.push_back(sealResume{running, kept, seals[i].headBytes});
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

Error sameRun(const sealHead& sealed, const sealHead& now, const runIdentity& run, const std::string& partial,
              const std::string& seal) {
  if (sealed.hashName != now.hashName || sealed.segmentSize != now.segmentSize) {
    return formatString("cannot resume: %s is the seal of a run with another hash or segment size", seal.c_str());
  }
  if (sealed.sources.size() != now.sources.size()) {
    return formatString("cannot resume: the image is not read from the files %s was written from", partial.c_str());
  }
  for (size_t i = 0; i < now.sources.size(); i++) {
    if (sealed.sources[i] == now.sources[i]) continue;
    return formatString("cannot resume: %s is not the file or device %s was written from, or it has changed since",
                        run.sourceNames[i].c_str(), partial.c_str());
  }
  if (sealed.imageSize != now.imageSize) {
    return formatString("cannot resume: the image has changed since %s was written", partial.c_str());
  }
  return sameTargets(sealed, now, run, partial, seal);
}

Error findResumePoint(std::vector<partialSource>& files, const std::vector<hashContainer>& containers,
                      const runIdentity& run, int64_t segmentSize, int64_t imageSize, resumePoint* point) {
  *point = resumePoint{};
  bool allThere = std::all_of(files.begin(), files.end(), [](const partialSource& f) { return f.holds != nullptr; });
  if (!allThere) {
    point->checks.assign(files.size(), resumeCheck{});
    startOver(missingNote(files), point);
    return std::nullopt;
  }
  std::vector<segmentLayout> layouts;
  for (const hashContainer& c : containers) layouts.push_back({segmentSize, imageSize, digestLength(c)});
  std::vector<int64_t> lines;
  if (Error err = countLines(files, layouts, &lines)) return err;
  if (*std::min_element(lines.begin(), lines.end()) == 0) {
    point->checks.assign(files.size(), resumeCheck{});
    startOver("no whole line in the partial hash files", point);
    return std::nullopt;
  }
  std::vector<sealContents> seals;
  if (Error err = readSeals(files, &seals)) return err;
  int64_t kept = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < files.size(); i++) {
    if (Error err = sameRun(seals[i].head, run.heads[i], run, files[i].out->Name(), files[i].sealHolds->Name())) {
      return err;
    }
    if (Error err = sealedLines(files[i], layouts[i], lines[i], seals[i])) return err;
    kept = std::min(kept, seals[i].lines);
  }
  if (kept == 0) {
    point->checks.assign(files.size(), resumeCheck{});
    startOver("no line of the partial hash files is sealed", point);
    return std::nullopt;
  }
  if (run.imageHolds) {
    if (Error err = run.imageHolds(std::min(kept * segmentSize, imageSize))) return err;
  }
  if (Error err = keptLines(files, layouts, seals, kept, point)) return err;
  point->keptSegments = kept;
  point->from = (kept - 1) * segmentSize;
  describeResume(segmentSize, imageSize, point);
  return std::nullopt;
}

void resumeGate::join() {
  std::lock_guard<std::mutex> lock(mu_);
  waiting_++;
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

// The identity is taken by name: the name must still lead to the file
// the run opened, or the seal would name a file the run does not read.
Error stillOpened(inputFile& image, const std::string& name) {
  statResult opened = image.Stat();
  platform::nameKey now;
  if (opened.err || platform::keyOfName(name, &now)) return std::nullopt;
  if (!opened.status.id.known || !now.file.known || now.file.sameAs(opened.status.id)) return std::nullopt;
  return formatString("%s is no longer the file this run opened: it was replaced as the run began", name.c_str());
}

Error sourceIdentities(inputFile& image, std::vector<std::string>* facts) {
  std::vector<std::string> names = image.SourceFiles();
  for (const std::string& name : names) {
    std::string fact;
    if (Error err = platform::identityOf(name, &fact)) return err;
    facts->push_back(fact);
  }
  if (names.size() == 1 && names[0] == image.Name()) return stillOpened(image, names[0]);
  return std::nullopt;
}
