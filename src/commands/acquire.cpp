#include "commands/acquire.h"

#include "base/strings.h"
#include "commands/image_check.h"
#include "engine/bad_sectors.h"

namespace {

// What the step keeps from the start of the run to its end.
struct acquisition {
  acquireTarget target;
  std::unique_ptr<imageWriter> writer;
};

Error completeImage(imageWriter& writer, const imageEnd& end) {
  for (const sectorRun& run : end.unreadable) {
    if (Error err = writer.RecordUnreadable(run.first, run.last - run.first + 1)) return err;
  }
  std::vector<storedDigest> digests;
  for (const wholeDigest& d : end.wholes) {
    if (!d.hash.empty()) digests.push_back({d.name, d.hash});
  }
  if (Error err = writer.StoreDigests(digests)) return err;
  return writer.Finish();
}

std::string rangeText(const differingSegment& d) {
  const readRange& r = d.range;
  return formatString("bytes %lld to %lld (sectors %lld to %lld)%s", static_cast<long long>(r.start),
                      static_cast<long long>(r.start + r.length - 1), static_cast<long long>(r.start / kSectorSize),
                      static_cast<long long>((r.start + r.length - 1) / kSectorSize),
                      d.unreadable ? ", unreadable in the image" : "");
}

// The read-back's verdict: the summary's lines (each differing segment
// named) and the one line of the case log and the reports.
void describeCheck(const std::string& shown, const imageCheck& check, const std::vector<sectorRun>& unreadable,
                   imageOutcome* outcome) {
  outcome->checked = true;
  outcome->differing = static_cast<int64_t>(check.differing.size());
  outcome->summary = imageVerdict(shown, outcome->differing, unreadable);
  for (const differingSegment& r : check.differing) {
    outcome->summary += formatString("\nImage differs from the source: %s.", rangeText(r).c_str());
  }
  outcome->logText = check.differing.empty()
                         ? formatString("verified: %lld segments read back equal the source",
                                        static_cast<long long>(check.segments))
                         : formatString("%lld of %lld segments read back differ from the source",
                                        static_cast<long long>(outcome->differing),
                                        static_cast<long long>(check.segments));
  for (const differingSegment& r : check.differing) outcome->logText += "; " + rangeText(r);
}

Error finishAcquisition(acquisition& a, const imageEnd& end, imageOutcome* outcome) {
  if (Error err = completeImage(*a.writer, end)) return err;
  outcome->files = a.writer->Files();
  const std::string& shown = a.target.name;
  std::string written = "Image file(s): " + joinStrings(outcome->files, ", ") + "\n";
  if (!a.target.verify) {
    outcome->summary =
        written + formatString("Image not verified: %s was not read back (--verify-image=no).", shown.c_str());
    outcome->logText = "not verified (--verify-image=no)";
    return std::nullopt;
  }
  imageCheck check;
  if (Error err = checkImage(a.writer->WorkingFiles(), a.target.chosen.format, end.hashFiles.front(),
                             a.target.params.mediaSize, a.target.readBackJobs > 0 ? a.target.readBackJobs : end.jobs,
                             &check)) {
    return err;
  }
  describeCheck(shown, check, end.unreadable, outcome);
  outcome->summary = written + outcome->summary;
  return std::nullopt;
}

}  // namespace

std::string imageVerdict(const std::string& name, int64_t differing, const std::vector<sectorRun>& unreadable) {
  if (differing > 0) {
    return formatString("Image NOT verified: %lld segment(s) of %s differ from the source.",
                        static_cast<long long>(differing), name.c_str());
  }
  std::string s = formatString("Image verified: every segment of %s equals the source", name.c_str());
  if (!unreadable.empty()) {
    s += formatString(" (its %lld unreadable sectors verify as the zeros written for them)",
                      static_cast<long long>(sectorsIn(unreadable)));
  }
  return s + ".";
}

std::shared_ptr<imageStep> acquireStep(acquireTarget target) {
  auto a = std::make_shared<acquisition>();
  a->target = std::move(target);
  auto step = std::make_shared<imageStep>();
  step->open = [a]() -> Error {
    Error err;
    a->writer = openImageWriter(a->target.name, a->target.chosen, a->target.params, *a->target.files, &err);
    return err;
  };
  step->write = [a](int64_t offset, std::span<const uint8_t> bytes) { return a->writer->WriteAt(offset, bytes); };
  step->finish = [a](const imageEnd& end, imageOutcome* outcome) { return finishAcquisition(*a, end, outcome); };
  return step;
}
