#include "reports/dfxml_report.h"

#include <string>

#include "base/strings.h"
#include "reports/report_text.h"
#include "reports/xml_text.h"

namespace {

// Starts with a space, so calls can be chained straight after an element name or another
// attribute.
std::string attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + xmlText(value) + "\"";
}

std::string attr(const char* name, int64_t value) { return attr(name, std::to_string(value)); }

std::string element(const char* name, const std::string& value) {
  return std::string("<") + name + ">" + xmlText(value) + "</" + name + ">";
}

std::string hashDigest(const digestFact& d) {
  // The algorithm and the hex go in without xmlText(), so neither may hold a character that XML
  // reserves.
  return "<hashdigest type=\"" + upperCase(d.algorithm) + "\">" + d.hex + "</hashdigest>";
}

std::string creator(const runFacts& f) {
  return "  <creator" + attr("q:build", f.build) + attr("q:revision", f.revision) + ">\n    " +
         element("program", f.program) + "\n    " + element("version", f.version) +
         "\n    <execution_environment>\n      " + element("host", f.host) + "\n      " +
         element("command_line", commandLineText(f.words)) + "\n      " +
         element("start_time", f.startTime) + "\n    </execution_environment>\n  </creator>\n";
}

std::string imageFacts(const runFacts& f) {
  std::string s = "    <q:image" + attr("path", f.image.path) + attr("absolute_path", f.image.absolutePath) +
                  attr("size", f.image.size);
  if (!f.image.device.empty()) s += attr("device", f.image.device);
  s += attr("command", f.command) + attr("algorithms", joinStrings(f.algorithms, " "));
  if (f.segmentSize > 0) s += attr("segment_size", f.segmentSize);
  if (!f.hashFile.empty()) s += attr("hash_file", f.hashFile) + attr("hash_file_sha256", f.hashFileSha256);
  if (!f.blockMap.empty()) s += attr("block_map", f.blockMap) + attr("block_map_sha256", f.blockMapSha256);
  if (!f.jobs.empty()) s += attr("jobs", f.jobs);
  return s + "/>\n";
}

// "case number" as an attribute's name: "case_number".
std::string attributeName(std::string words) {
  for (char& c : words) {
    if (c == ' ') c = '_';
  }
  return words;
}

// The container's record and its stored digests, as DFXML digests.
std::string containerFacts(const runFacts& f) {
  if (!f.container) return "";
  std::string s = "    <q:container" + attr("media", f.container->media);
  for (const headerFact& h : f.container->header) s += attr(attributeName(h.name).c_str(), h.value);
  if (f.container->stored.empty()) return s + "/>\n";
  s += ">";
  for (const digestFact& d : f.container->stored) s += hashDigest(d);
  return s + "</q:container>\n";
}

std::string byteRunAttributes(const rangeFact& r) {
  std::string s;
  if (r.hasSectors) {
    // A negative offset or length leaves out both byte attributes, while the sector numbers are
    // still written.
    if (r.offset >= 0 && r.length >= 0) s += attr("img_offset", r.offset) + attr("len", r.length);
    s += attr("q:start_lba", r.sectors.startLba) + attr("q:end_lba", r.sectors.endLba);
  }
  s += attr("q:outcome", outcomeName(r.outcome));
  for (const digestFact& d : r.computed) s += attr("q:computed", d.hex);
  if (r.line > 0) s += attr("q:line", r.line);
  if (!r.reason.empty()) s += attr("q:reason", r.reason);
  return s;
}

std::string wholeImage(const runFacts& f) {
  // Without a whole-image digest there is no fileobject at all, not an empty one.
  if (f.wholes.empty()) return "";
  std::string s = "  <fileobject>\n    " + element("filename", f.image.path) + "\n    " +
                  element("filesize", std::to_string(f.image.size)) + "\n";
  for (const digestFact& d : f.wholes) s += "    " + hashDigest(d) + "\n";
  return s + "  </fileobject>\n";
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// What a changed or unreadable range holds, as a file object with the run
// of sectors it covers: the file's path and inode where it is a file's, the
// partition, file system and kind of place as attributes of ours.
std::string explainedObject(const explainedFact& e) {
  std::string s = "  <fileobject" + attr("q:kind", e.kind);
  if (!e.partition.empty()) s += attr("q:partition", e.partition);
  if (!e.fsType.empty()) s += attr("q:fstype", e.fsType);
  if (!e.inode.empty() && !allDigits(e.inode)) s += attr("q:inode", e.inode);
  s += ">\n";
  if (!e.path.empty()) s += "    " + element("filename", e.path) + "\n";
  if (allDigits(e.inode)) s += "    " + element("inode", e.inode) + "\n";
  int64_t sectors = e.sectors.endLba - e.sectors.startLba + 1;
  return s + "    <byte_runs><byte_run" + attr("img_offset", e.sectors.startLba * kReportSectorSize) +
         attr("len", sectors * kReportSectorSize) + attr("q:start_lba", e.sectors.startLba) +
         attr("q:end_lba", e.sectors.endLba) + "/></byte_runs>\n  </fileobject>\n";
}

std::string result(const runFacts& f) {
  std::string s = "  <q:result" + attr("outcome", outcomeText(f)) + attr("exit_code", f.exitCode) +
                  attr("end_time", f.endTime);
  if (!f.jobsMeasured.empty()) s += attr("jobs_measured", f.jobsMeasured);
  if (f.command == "verify") {
    s += attr("listed", f.listed) + attr("different", f.different) + attr("unusable", f.unusable) +
         attr("covered_bytes", f.coveredBytes) + attr("uncovered_bytes", f.uncovered.bytes) +
         attr("uncovered_gaps", f.uncovered.gaps) + attr("uncovered_tail_bytes", f.uncovered.tailBytes);
  }
  if (!f.wholeReason.empty()) s += attr("whole_not_computed", f.wholeReason);
  if (!f.imageCheck.empty()) s += attr("image_check", f.imageCheck);
  s += attr("verdict", verdictText(f)) + ">\n";
  for (const storedCheckFact& c : f.storedChecks) {
    s += "    <q:stored_check" + attr("algorithm", c.algorithm) + attr("stored", c.stored);
    if (!c.computed.empty()) s += attr("computed", c.computed);
    s += attr("result", c.result);
    if (!c.reason.empty()) s += attr("reason", c.reason);
    s += "/>\n";
  }
  for (const sectorSpan& u : f.unreadable) {
    s += "    <q:unreadable" + attr("start_lba", u.startLba) + attr("end_lba", u.endLba) + "/>\n";
  }
  for (const sectorSpan& c : f.changedBlocks) {
    s += "    <q:changed_blocks" + attr("start_lba", c.startLba) + attr("end_lba", c.endLba) + "/>\n";
  }
  if (!f.changeKinds.empty()) s += "    <q:change_kinds" + attr("text", f.changeKinds) + "/>\n";
  for (const outputFact& o : f.outputs) {
    s += "    <q:output" + attr("role", o.role) + attr("path", o.path) + attr("size", o.size) +
         attr("sha256", o.sha256) + "/>\n";
  }
  return s + "  </q:result>\n";
}

}  // namespace

void dfxmlReport::begin(const runFacts& f) {
  out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\""
       << " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:q=\"" << kReportNamespace << "\""
       << " version=\"2.0.0-beta.0\">\n"
       << "  <metadata>\n    <dc:type>" << (f.command == "calc" ? "Segment hashes" : "Segment hash verification")
       << "</dc:type>\n  </metadata>\n"
       << creator(f) << "  <source>\n    " << element("image_filename", f.image.path) << "\n  </source>\n"
       << "  <diskimageobject>\n" << imageFacts(f) << containerFacts(f) << "    <byte_runs>\n";
}

void dfxmlReport::range(const rangeFact& r) {
  out_ << "      <byte_run" << byteRunAttributes(r);
  // A range without digests closes its own element; otherwise the digests go inside it in the
  // order given.
  if (r.digests.empty()) {
    out_ << "/>\n";
    return;
  }
  out_ << ">";
  for (const digestFact& d : r.digests) out_ << hashDigest(d);
  out_ << "</byte_run>\n";
}

void dfxmlReport::end(const runFacts& f) {
  out_ << "    </byte_runs>\n    " << element("sector_size", std::to_string(f.image.sectorSize)) << "\n";
  if (f.failed) out_ << "    " << element("error", f.error) << "\n";
  out_ << "  </diskimageobject>\n" << wholeImage(f);
  for (const explainedFact& e : f.explained) out_ << explainedObject(e);
  out_ << result(f) << "</dfxml>\n";
  out_.flush();
}
