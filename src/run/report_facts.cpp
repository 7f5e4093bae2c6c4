#include "run/report_facts.h"

#include "base/file_system.h"
#include "base/host.h"
#include "base/path_names.h"
#include "base/fatal.h"
#include "explain/explanation.h"
#include "run/read_back.h"
#include "outputs/output_set.h"
#include "results/hex.h"
#include "results/run_record.h"

namespace {

// What a container records and stores; none for a file, a device or a
// split set.
std::optional<containerFact> containerOf(inputFile& image) {
  std::vector<storedDigest> stored = image.StoredDigests();
  std::vector<headerValue> header = image.HeaderValues();
  if (stored.empty() && header.empty()) return std::nullopt;
  containerFact c;
  c.media = image.Describe();
  for (const headerValue& v : header) c.header.push_back({v.name, v.value});
  for (const storedDigest& d : stored) c.stored.push_back({d.name, hexEncode(d.hash)});
  return c;
}

runFacts originFacts(const runOrigin& origin, const std::string& command, inputFile& image, int64_t size) {
  runFacts f;
  f.command = command;
  f.program = origin.program;
  f.version = origin.version;
  f.revision = origin.revision;
  f.build = platform::buildName();
  f.words = origin.words;
  f.host = platform::hostName();
  f.startTime = isoUtc(std::chrono::system_clock::now());
  deviceInfo device = image.Device();
  std::string absolute = image.Streamed() ? image.Name() : platform::absolutePath(image.Name());
  f.image = {image.Name(), absolute, size,
             device.logicalSectorSize > 0 ? device.logicalSectorSize : 512, device.model};
  f.container = containerOf(image);
  return f;
}

// A number typed is given as typed; one that auto chose, with why, as the
// case log has it.
std::string jobsText(int jobs, bool chosen, const std::string& why) {
  if (chosen) return why;
  return jobs == 0 ? "0 (one per core)" : std::to_string(jobs);
}

template <typename args>
std::string measured(args& a, const jobsProbe& probe) {
  if (a.jobs != kMeasuredJobs) return std::string();
  a.jobsWhy = probeLogText(probe, a.jobsMeasuredAt, a.jobsStorageWhy);
  return a.jobsWhy;
}

}  // namespace

std::string measuredJobs(calcArgs& args, const jobsProbe& probe) { return measured(args, probe); }
std::string measuredJobs(verifyArgs& args, const jobsProbe& probe) { return measured(args, probe); }

runFacts calcStartFacts(calcArgs& args, int64_t imageSize) {
  runFacts f = originFacts(args.origin, args.command, *args.input, imageSize);
  f.segmentSize = args.segmentSize;
  f.algorithms = args.hashNames;
  f.jobs = jobsText(args.jobs, args.jobsAuto, args.jobsWhy);
  return f;
}

runFacts verifyStartFacts(verifyArgs& args, int64_t imageSize) {
  runFacts f = originFacts(args.origin, "verify", *args.input, imageSize);
  f.hashFile = args.segmentHashesInput->Name();
  f.hashFileSha256 = outputFactOf("hash file", f.hashFile, f.hashFile).sha256;
  if (args.blockMapInput) {
    f.blockMap = args.blockMapInput->Name();
    f.blockMapSha256 = outputFactOf("block map", f.blockMap, f.blockMap).sha256;
  }
  f.jobs = jobsText(args.jobs, args.jobsAuto, args.jobsWhy);
  return f;
}

void wholeFacts(runFacts& f, const std::vector<wholeDigest>& wholes) {
  for (const wholeDigest& d : wholes) {
    if (d.reason.empty()) {
      f.wholes.push_back({d.name, hexEncode(d.hash)});
    } else {
      f.wholeReason = d.reason;
    }
  }
}

void storedFacts(runFacts& f, const std::vector<storedCheck>& checks, const std::vector<storedUncompared>& uncompared) {
  for (const storedCheck& c : checks) {
    f.storedChecks.push_back(
        {c.name, hexEncode(c.stored), hexEncode(c.computed), c.matches() ? "matches" : "differs", ""});
  }
  for (const storedUncompared& u : uncompared) {
    f.storedChecks.push_back({u.name, hexEncode(u.stored), "", "not compared", u.reason});
  }
}

void explainedFacts(runFacts& f, const explainOutcome& explained) {
  if (explained.fileName.empty()) return;
  for (const explanation& e : explained.lines) {
    f.explained.push_back({{e.startLba, e.endLba}, e.partition, e.fstype, e.kind, e.path, e.inode});
  }
  f.outputs.push_back(outputFactOf("explained file", explained.fileName, partialName(explained.fileName)));
}

void partitionFacts(runFacts& f, inputFile& image) {
  for (const partitionBound& p : imagePartitions(image, f.image.size)) {
    f.partitions.push_back({{p.startLba, p.endLba}, p.name});
  }
}

void endFacts(runFacts& f, const Error& failure, int exitCode) {
  f.endTime = isoUtc(std::chrono::system_clock::now());
  f.failed = failure.has_value();
  f.error = failure.value_or("");
  f.exitCode = failure ? kFatalExitCode : exitCode;
  if (!failure) return;
  for (outputFact& o : f.outputs) o.path = partialName(o.path);
}

outputFact outputFactOf(const std::string& role, const std::string& shownName, const std::string& path) {
  fileFacts facts = readBack(path);
  return {role, shownName, facts.size, facts.err ? "" : facts.sha256};
}
