#include "commands/acquire.h"

#include "base/strings.h"
#include "commands/image_check.h"
#include "engine/bad_sectors.h"
#include "imaging/image_names.h"
#include "imaging/resumed_image.h"
#include "results/seal.h"

namespace {

// What the step keeps from the start of the run to its end. A resumed
// acquisition writes nothing of its first kept bytes.
struct acquisition {
  acquireTarget target;
  std::unique_ptr<imageWriter> writer;
  std::unique_ptr<resumedImage> resumed;
  int64_t kept = 0;
};

Error takeOverImage(acquisition& a) {
  const acquireTarget& t = a.target;
  if (t.chosen.format == imageFormat::ewf) return "cannot resume an EWF acquisition";
  std::vector<std::string> names;
  if (Error err = imageNames(t.name, t.chosen, t.params.mediaSize, 0, &names)) return err;
  int64_t partSize = t.chosen.format == imageFormat::split ? t.chosen.split : t.params.mediaSize;
  a.resumed = std::make_unique<resumedImage>(names, partSize, t.params.mediaSize);
  return a.resumed->takeOver(*t.files);
}

// A raw or split image's files are told by their identity; an EWF image's
// are made by the library, and a resumed run never goes on with them.
// A part missing is "missing".
std::vector<std::string> identitiesOf(const acquisition& a) {
  std::vector<std::string> facts;
  if (a.resumed) {
    for (const std::optional<fileId>& id : a.resumed->ids(*a.target.files)) {
      facts.push_back(id ? sealTargetFacts(*id) : "missing");
    }
    return facts;
  }
  if (!a.writer || a.target.chosen.format == imageFormat::ewf) return {};
  for (const std::string& name : a.writer->Files()) facts.push_back(sealTargetFacts(a.target.files->Id(name)));
  return facts;
}

std::vector<std::string> workingNamesOf(const acquisition& a) {
  if (a.writer) return a.writer->WorkingFiles();
  std::vector<std::string> names;
  std::vector<std::string> published;
  if (!imageNames(a.target.name, a.target.chosen, a.target.params.mediaSize, 0, &published)) {
    for (const std::string& name : published) names.push_back(partialName(name));
  }
  return names;
}

Error resumeFrom(acquisition& a, int64_t kept) {
  Error err;
  a.writer = a.resumed->writer(*a.target.files, &err);
  a.kept = kept;
  return err;
}

Error writeAfterKept(acquisition& a, int64_t offset, std::span<const uint8_t> bytes) {
  int64_t end = offset + static_cast<int64_t>(bytes.size());
  if (end <= a.kept) return std::nullopt;
  if (offset < a.kept) {
    bytes = bytes.subspan(static_cast<size_t>(a.kept - offset));
    offset = a.kept;
  }
  return a.writer->WriteAt(offset, bytes);
}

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
  int64_t size = a.target.params.mediaSize == kImageSizeUnknown ? end.sourceSize : a.target.params.mediaSize;
  if (Error err = checkImage(a.writer->WorkingFiles(), a.target.chosen.format, end.hashFiles.front(), size,
                             a.target.readBackJobs > 0 ? a.target.readBackJobs : end.jobs, &check)) {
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
  step->write = [a](int64_t offset, std::span<const uint8_t> bytes) { return writeAfterKept(*a, offset, bytes); };
  step->finish = [a](const imageEnd& end, imageOutcome* outcome) { return finishAcquisition(*a, end, outcome); };
  step->takeOver = [a] { return takeOverImage(*a); };
  step->identities = [a] { return identitiesOf(*a); };
  step->workingNames = [a] { return workingNamesOf(*a); };
  step->holds = [a](int64_t bytes) { return a->resumed->holds(bytes); };
  step->resumeFrom = [a](int64_t kept) { return resumeFrom(*a, kept); };
  return step;
}
