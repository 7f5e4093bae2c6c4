#include "reports/html_page.h"

#include <algorithm>

#include "base/strings.h"
#include "reports/report_text.h"
#include "reports/xml_text.h"
#include "results/evidence_text.h"
#include "results/run_record.h"

namespace {

struct stateStyle {
  cellState state;
  const char* colour;
  const char* label;
};

// The order here is the order in the legend and in the counts of a tooltip. A state without an
// entry is drawn black with an empty label, so a new state needs a row.
constexpr stateStyle kStyles[] = {
    {cellState::hashed, "#1f6fb2", "hashed"},
    {cellState::matched, "#2e8b3a", "matched"},
    {cellState::notCovered, "#c8c8c8", "not covered by the hash file"},
    {cellState::unusable, "#e08a00", "unusable line"},
    {cellState::different, "#d0202a", "different"},
    {cellState::unreadable, "#5a2a82", "unreadable"},
};

// The page may load nothing: no script, no image, no font, no connection.
constexpr const char* kPolicy = "default-src 'none'; style-src 'unsafe-inline'";

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#111;-webkit-print-color-adjust:exact;"
    "print-color-adjust:exact}h1{font-size:1.5em}h2{font-size:1.15em;margin-top:1.5em}"
    ".verdict{font-size:1.3em;font-weight:bold;padding:.5em;border-left:.4em solid}"
    ".ok{border-color:#2e8b3a}.bad{border-color:#d0202a}.partial{border-color:#c9a800}"
    "table{border-collapse:collapse}"
    "td,th{border:1px solid #999;padding:.2em .5em;text-align:left;vertical-align:top}"
    "td.n{text-align:right}.legend span{display:inline-block;width:1em;height:1em;"
    "vertical-align:middle;margin:0 .3em 0 1em}code{word-break:break-all}";

std::string esc(const std::string& text) { return xmlText(text); }

std::string cell(const std::string& text) { return "<td>" + esc(text) + "</td>"; }
// Text from the evidence as the Explained- file writes it (without the
// quote that keeps a spreadsheet from reading a formula), so that a row
// shows the same characters as the file's line.
std::string evidenceCell(const std::string& text) { return cell(evidenceText(text)); }
std::string number(int64_t n) { return "<td class=\"n\">" + std::to_string(n) + "</td>"; }

std::string row(const std::string& key, const std::string& value) {
  return "<tr><th>" + esc(key) + "</th><td><code>" + esc(value) + "</code></td></tr>\n";
}

std::string moreRows(size_t shown, int64_t total, const char* where) {
  // shown is the number of rows in the table, total the number there were: 100 of 250 gives the
  // note, 100 of 100 gives nothing. where goes in unescaped, so it must be fixed text.
  if (static_cast<int64_t>(shown) >= total) return "";
  return formatString("<p>The first %zu of %lld are shown; %s.</p>\n", shown, static_cast<long long>(total),
                      where);
}

std::string legend(const runFacts& f) {
  std::string s = "<p class=\"legend\">";
  for (const stateStyle& style : kStyles) {
    bool calcOnly = style.state == cellState::hashed;
    if ((f.command == "calc") != calcOnly && style.state != cellState::unreadable) continue;
    s += std::string("<span style=\"background:") + style.colour + "\"></span>" + style.label;
  }
  if (!f.partitions.empty()) {
    s += std::string("<span style=\"background:") + kPartitionColour + "\"></span>partition<span style=\"background:" +
         kBoundColour + "\"></span>partition bound";
  }
  return s + "</p>\n";
}

}  // namespace

const char* stateColour(cellState state) {
  for (const stateStyle& s : kStyles) {
    if (s.state == state) return s.colour;
  }
  return "#000000";
}

const char* stateLabel(cellState state) {
  for (const stateStyle& s : kStyles) {
    if (s.state == state) return s.label;
  }
  return "";
}

std::string pageHead(const runFacts& f) {
  // The policy stands before the style element because a policy in a meta element governs only
  // what follows it.
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kPolicy) + "\">\n"
         "<title>" + esc(f.program + " " + f.command + ": " + f.image.path) + "</title>\n<style>" + kStyle +
         "</style></head><body>\n<h1>" + esc(f.program + " " + f.command + " of " + f.image.path) + "</h1>\n";
}

// ok: every byte of the image verified; partial: every listed segment
// matched, but bytes outside the listed ranges were never read; bad: a
// segment or a stored digest differs, or something was not verified.
const char* verdictClass(const runFacts& f) {
  bool good = !f.failed && f.different == 0 && f.unusable == 0 && f.unreadable.empty() && !storedDigestDiffers(f);
  if (!good) return "bad";
  return f.uncovered.any() ? "partial" : "ok";
}

std::string verdictSection(const runFacts& f) {
  std::string s = "<p class=\"verdict " + std::string(verdictClass(f)) + "\">" + esc(verdictText(f)) + "</p>\n";
  if (f.command == "verify" && !f.failed) {
    s += "<p>The hash file lists " + std::to_string(f.listed) + " ranges; they cover " +
         esc(percentOf(f.coveredBytes, f.image.size)) + " of the image (" + esc(sizeText(f.image.size)) +
         ").</p>\n";
  }
  return s;
}

namespace {

std::string partitionList(const std::vector<partitionFact>& parts) {
  if (parts.empty()) return "";
  std::string s = "<table><tr><th>partition</th><th>first sector</th><th>last sector</th><th>entry</th></tr>\n";
  for (size_t i = 0; i < parts.size(); i++) {
    const partitionFact& p = parts[i];
    s += "<tr><td>" + std::to_string(i + 1) + "</td>" + number(p.sectors.startLba) + number(p.sectors.endLba) +
         evidenceCell(p.name) + "</tr>\n";
  }
  return s + "</table>\n";
}

std::string zoomSections(const imageMap& map, const std::vector<mapMark>& marks, bool allMarks,
                         const std::vector<partitionFact>& parts, int64_t size) {
  std::vector<zoomWindow> windows = zoomWindows(marks, size);
  if (windows.empty()) return "";
  if (!allMarks) return "<p>The findings are too many to be zoomed into; the tables list them.</p>\n";
  std::string s;
  for (size_t i = 0; i < windows.size() && i < kMostZooms; i++) {
    const zoomWindow& w = windows[i];
    s += formatString("<h3>Sectors %lld to %lld, zoomed</h3>\n",
                      static_cast<long long>(w.startByte / kReportSectorSize),
                      static_cast<long long>((w.endByte - 1) / kReportSectorSize)) +
         zoomMapSvg(map, marks, parts, w);
  }
  if (windows.size() > kMostZooms) {
    s += formatString("<p>%zu more clusters of findings are not zoomed into; the tables list them.</p>\n",
                      windows.size() - kMostZooms);
  }
  return s;
}

}  // namespace

std::string mapSection(const imageMap& map, const runFacts& f, const std::vector<mapMark>& marks, bool allMarks) {
  std::string s = "<h2>Map of the image</h2>\n" + legend(f) + wholeMapSvg(map, marks, f.partitions, f.image.size);
  s += "<p>From sector 0 on the left to the last sector on the right; each of the " + std::to_string(map.cells()) +
       " columns shows the worst outcome of the bytes it stands for, and a finding is drawn at least " +
       std::to_string(kMinMark) + " columns wide however small it is.";
  if (!f.partitions.empty()) s += " The band above the map bounds the partitions of the partition table.";
  return s + "</p>\n" + partitionList(f.partitions) + zoomSections(map, marks, allMarks, f.partitions, f.image.size);
}

std::string rangeTable(const std::string& title, const std::vector<rangeFact>& rows, int64_t total) {
  // total, not rows, decides whether the section appears, as rows may hold only the first of them.
  if (total == 0) return "";
  std::string s = "<h2>" + esc(title) + "</h2>\n<table><tr><th>first sector</th><th>last sector</th>"
                  "<th>line</th><th>listed digest</th><th>digest of the image</th></tr>\n";
  for (const rangeFact& r : rows) {
    // Just the first listed and the first computed digest are shown; a range without one gets an
    // empty cell.
    s += "<tr>" + number(r.sectors.startLba) + number(r.sectors.endLba) + number(r.line) +
         cell(r.digests.empty() ? "" : r.digests[0].hex) + cell(r.computed.empty() ? "" : r.computed[0].hex) +
         "</tr>\n";
  }
  return s + "</table>\n" + moreRows(rows.size(), total, "every one is in the diff file");
}

std::string lineTable(const std::vector<rangeFact>& rows, int64_t total) {
  if (total == 0) return "";
  std::string s = "<h2>Unusable lines of the hash file</h2>\n<table><tr><th>line</th><th>reason</th></tr>\n";
  for (const rangeFact& r : rows) s += "<tr>" + number(r.line) + cell(r.reason) + "</tr>\n";
  return s + "</table>\n" + moreRows(rows.size(), total, "every one is in the diff file");
}

std::string unreadableTable(const std::vector<sectorSpan>& spans) {
  // No total is passed, so unlike the range and line tables this one has no note about rows left
  // out.
  if (spans.empty()) return "";
  std::string s = "<h2>Unreadable sectors (read as zeros)</h2>\n<table><tr><th>first sector</th>"
                  "<th>last sector</th></tr>\n";
  for (const sectorSpan& u : spans) s += "<tr>" + number(u.startLba) + number(u.endLba) + "</tr>\n";
  return s + "</table>\n";
}

std::string changedBlocksTable(const std::vector<sectorSpan>& spans, size_t limit) {
  if (spans.empty()) return "";
  std::string s = "<h2>Changed blocks</h2>\n<table><tr><th>first sector</th><th>last sector</th>"
                  "<th>bytes</th></tr>\n";
  size_t shown = std::min(spans.size(), limit);
  for (size_t i = 0; i < shown; i++) {
    const sectorSpan& c = spans[i];
    s += "<tr>" + number(c.startLba) + number(c.endLba) + number((c.endLba - c.startLba + 1) * kReportSectorSize) +
         "</tr>\n";
  }
  return s + "</table>\n" +
         moreRows(shown, static_cast<int64_t>(spans.size()), "every one is in the Changed- file");
}

std::string explainedTable(const std::vector<explainedFact>& rows, size_t limit) {
  if (rows.empty()) return "";
  std::string s = "<h2>What the changed ranges hold</h2>\n<table><tr><th>first sector</th><th>last sector</th>"
                  "<th>partition</th><th>file system</th><th>kind</th><th>path</th><th>inode</th></tr>\n";
  size_t shown = std::min(rows.size(), limit);
  for (size_t i = 0; i < shown; i++) {
    const explainedFact& e = rows[i];
    s += "<tr>" + number(e.sectors.startLba) + number(e.sectors.endLba) + evidenceCell(e.partition) +
         evidenceCell(e.fsType) + evidenceCell(e.kind) + evidenceCell(e.path) + evidenceCell(e.inode) + "</tr>\n";
  }
  return s + "</table>\n" +
         moreRows(shown, static_cast<int64_t>(rows.size()), "every one is in the Explained- file");
}

std::string containerSection(const runFacts& f) {
  if (!f.container) return "";
  std::string s = "<h2>The container's record of the acquisition</h2>\n<table>\n" + row("media", f.container->media);
  for (const headerFact& h : f.container->header) s += row(h.name, h.value);
  for (const storedCheckFact& c : f.storedChecks) {
    std::string result = c.result;
    if (c.result == "not compared") result += ": " + c.reason;
    if (c.result == "differs") result += ": the image's is " + c.computed;
    s += row("stored " + c.algorithm, c.stored) + row("stored " + c.algorithm + " check", result);
  }
  if (f.storedChecks.empty()) {
    for (const digestFact& d : f.container->stored) s += row("stored " + d.algorithm, d.hex);
  }
  return s + "</table>\n";
}

std::string recordSection(const runFacts& f) {
  std::string s = "<h2>Run record</h2>\n<table>\n" + row("program", f.program + " " + f.version) +
                  row("build", f.build + (f.revision.empty() ? "" : ", revision " + f.revision)) +
                  row("command line", commandLineText(f.words)) + row("host", f.host) +
                  row("start", f.startTime) + row("end", f.endTime) + row("image", f.image.absolutePath) +
                  row("image size", std::to_string(f.image.size) + " bytes (" + sizeText(f.image.size) + ")");
  if (!f.image.device.empty()) s += row("device", f.image.device);
  if (f.segmentSize > 0) s += row("segment size", std::to_string(f.segmentSize) + " bytes");
  s += row("algorithms", joinStrings(f.algorithms, ", "));
  if (!f.jobs.empty()) s += row("jobs", f.jobsMeasured.empty() ? f.jobs : f.jobsMeasured);
  if (!f.hashFile.empty()) s += row("hash file", f.hashFile) + row("hash file sha256", f.hashFileSha256);
  if (!f.blockMap.empty()) {
    s += row("block map", f.blockMap) + row("block map sha256", f.blockMapSha256) +
         row("changed block ranges", std::to_string(f.changedBlocks.size()));
  }
  if (!f.changeKinds.empty()) s += row("kinds of change", f.changeKinds);
  for (const outputFact& o : f.outputs) s += row(o.role, o.path) + row(o.role + " sha256", o.sha256);
  for (const digestFact& d : f.wholes) s += row("whole image " + d.algorithm, d.hex);
  if (!f.wholeReason.empty()) s += row("whole image", "not computed: " + f.wholeReason);
  for (const std::string& file : f.imageFiles) s += row("image file", file);
  if (!f.imageCheck.empty()) s += row("image check", f.imageCheck);
  return s + row("outcome", outcomeText(f)) + row("exit code", std::to_string(f.exitCode)) + "</table>\n";
}

std::string pageTail() { return "</body></html>\n"; }
