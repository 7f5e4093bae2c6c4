#include "reports/image_map_svg.h"

#include <algorithm>

#include "base/strings.h"
#include "reports/html_page.h"
#include "reports/report_text.h"
#include "reports/xml_text.h"

namespace {

constexpr int kLabelRow = 12;   // partition numbers above their band
constexpr int kBandHeight = 10;
constexpr int kBandGap = 4;
constexpr int kAxisHeight = 36;  // tick, the sector, the size
constexpr int kBoundWidth = 2;
constexpr int64_t kJoinPixels = 8;   // findings closer than this zoom together
constexpr int64_t kTinyPixels = 20;  // a cluster narrower than this is zoomed

// The bytes [start, end) drawn across kMapWidth units.
struct scale {
  int64_t start;
  int64_t end;
  double x(int64_t byte) const {
    if (end <= start) return 0;
    return static_cast<double>(static_cast<__int128>(byte - start) * kMapWidth) / static_cast<double>(end - start);
  }
};

bool isFinding(cellState s) {
  return s == cellState::different || s == cellState::unusable || s == cellState::unreadable;
}

long long ll(int64_t v) { return static_cast<long long>(v); }

std::string sectorsText(int64_t startByte, int64_t endByte) {
  return formatString("sectors %lld to %lld (bytes %lld to %lld)", ll(startByte / kReportSectorSize),
                      ll((endByte - 1) / kReportSectorSize), ll(startByte), ll(endByte - 1));
}

std::string markTitle(const mapMark& m) {
  std::string t = std::string(stateLabel(m.state)) + ": " + sectorsText(m.startByte, m.endByte);
  if (m.line > 0) t += formatString(", line %lld of the hash file", ll(m.line));
  return t;
}

// The exact findings inside a stretch, a few of them, for its tooltip.
std::string findingsIn(const mapStretch& s, const std::vector<mapMark>& marks) {
  constexpr int kMostNamed = 5;
  std::string t;
  int named = 0;
  for (const mapMark& m : marks) {
    if (m.state != s.state || m.endByte <= s.startByte || m.startByte >= s.endByte) continue;
    if (named++ == kMostNamed) return t + "; ...";
    t += "; " + markTitle(m);
  }
  return t;
}

std::string stretchTitle(const mapStretch& s, const std::vector<mapMark>& marks) {
  std::string t = formatString("%s: bytes %lld to %lld (sectors %lld to %lld)", stateLabel(s.state),
                               ll(s.startByte), ll(s.endByte - 1), ll(s.startByte / kReportSectorSize),
                               ll((s.endByte - 1) / kReportSectorSize));
  if (s.state == cellState::notCovered && s.coveredBytes > 0) {
    t += formatString(", %lld of them covered", ll(s.coveredBytes));
  }
  for (cellState state : {cellState::hashed, cellState::matched, cellState::notCovered, cellState::unusable,
                          cellState::different, cellState::unreadable}) {
    int64_t n = s.ranges[static_cast<size_t>(state)];
    if (n > 0) t += formatString("; %lld %s", ll(n), stateLabel(state));
  }
  return isFinding(s.state) ? t + findingsIn(s, marks) : t;
}

// A rect of at least minWidth units, widened about its middle and kept
// inside the strip.
std::string rect(double x, double w, int y, int h, const char* fill, const std::string& title,
                 double minWidth = 0) {
  if (w < minWidth) {
    x = std::clamp(x + w / 2 - minWidth / 2, 0.0, kMapWidth - minWidth);
    w = minWidth;
  }
  return formatString("<rect x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" fill=\"%s\">", x, y, w, h, fill) +
         (title.empty() ? "" : "<title>" + xmlText(title) + "</title>") + "</rect>\n";
}

std::string text(double x, int y, const char* anchor, const std::string& words) {
  return formatString("<text x=\"%.2f\" y=\"%d\" text-anchor=\"%s\">", x, y, anchor) + xmlText(words) +
         "</text>\n";
}

const char* anchorAt(double x) {
  if (x < 60) return "start";
  return x > kMapWidth - 60 ? "end" : "middle";
}

// The offsets of the ticks as sizes; where the rounded sizes repeat (far
// into a large image), in whole units of the step: "1953125 MiB".
std::vector<std::string> sizeLabels(const std::vector<int64_t>& ticks) {
  std::vector<std::string> labels;
  for (int64_t t : ticks) labels.push_back(sizeText(t));
  if (std::adjacent_find(labels.begin(), labels.end()) == labels.end() || ticks.size() < 2) return labels;
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int64_t unit = 1;
  size_t u = 0;
  while (unit * 1024 <= ticks[1] - ticks[0] && u + 1 < std::size(kUnits)) unit *= 1024, u++;
  for (size_t i = 0; i < ticks.size(); i++) labels[i] = std::to_string(ticks[i] / unit) + " " + kUnits[u];
  return labels;
}

// The ticks below a strip at y, each with its sector and its offset as a
// size, and the last sector at the right end where it has room.
std::string axis(const scale& sc, int y) {
  std::string s = formatString("<g fill=\"#333333\" font-size=\"11\" font-family=\"sans-serif\">\n");
  double lastX = -1;
  std::vector<int64_t> ticks = scaleTicks(sc.start, sc.end);
  std::vector<std::string> sizes = sizeLabels(ticks);
  for (size_t i = 0; i < ticks.size(); i++) {
    double x = std::min(sc.x(ticks[i]), kMapWidth - 1.0);
    s += rect(x, 1, y, 6, "#444444", "");
    s += text(x, y + 18, anchorAt(x), formatString("sector %lld", ll(ticks[i] / kReportSectorSize)));
    s += text(x, y + 31, anchorAt(x), sizes[i]);
    lastX = x;
  }
  if (sc.end > sc.start && lastX < kMapWidth - 150) {
    s += rect(kMapWidth - 1, 1, y, 6, "#444444", "");
    s += text(kMapWidth, y + 18, "end", formatString("sector %lld", ll((sc.end - 1) / kReportSectorSize)));
  }
  return s + "</g>\n";
}

int64_t boundX(const scale& sc, int64_t byte) {
  auto x = static_cast<int64_t>(sc.x(byte));
  return std::clamp<int64_t>(x, 0, kMapWidth - kBoundWidth);
}

// The band above a strip: each partition from its first sector to its
// last, as far as the strip shows it, a bound at each end it shows and its
// number above it.
std::string partitionBand(const std::vector<partitionFact>& parts, const scale& sc) {
  int top = kLabelRow + 2;
  std::string s = rect(0, kMapWidth, top, kBandHeight, kOutsideColour, "outside every partition");
  std::string bounds;
  std::string labels = "<g fill=\"#333333\" font-size=\"11\" font-family=\"sans-serif\">\n";
  for (size_t i = 0; i < parts.size(); i++) {
    const partitionFact& p = parts[i];
    int64_t first = p.sectors.startLba * kReportSectorSize, after = (p.sectors.endLba + 1) * kReportSectorSize;
    if (after <= sc.start || first >= sc.end) continue;
    int64_t x0 = boundX(sc, std::max(first, sc.start));
    int64_t x1 = after > sc.end ? kMapWidth : boundX(sc, after);
    std::string title = formatString("partition %zu: ", i + 1) + p.name;
    s += rect(static_cast<double>(x0), static_cast<double>(std::max<int64_t>(x1 - x0, 1)), top, kBandHeight,
              kPartitionColour, title);
    if (first >= sc.start) bounds += rect(static_cast<double>(x0), kBoundWidth, top, kBandHeight, kBoundColour, title);
    if (after <= sc.end) bounds += rect(static_cast<double>(x1), kBoundWidth, top, kBandHeight, kBoundColour, title);
    if (x1 - x0 >= 14) labels += text(static_cast<double>(x0 + x1) / 2, kLabelRow - 2, "middle", std::to_string(i + 1));
  }
  return s + bounds + labels + "</g>\n";
}

// Where a strip of sc begins below the partitions' band: 0 when no
// partition reaches into it.
int stripTop(const std::vector<partitionFact>& parts, const scale& sc) {
  for (const partitionFact& p : parts) {
    if ((p.sectors.endLba + 1) * kReportSectorSize > sc.start && p.sectors.startLba * kReportSectorSize < sc.end) {
      return kLabelRow + 2 + kBandHeight + kBandGap;
    }
  }
  return 0;
}

std::string svgOpen(int height) {
  return formatString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                      "shape-rendering=\"crispEdges\" role=\"img\">\n",
                      kMapWidth, height, kMapWidth, height);
}

// Every stretch where it lies, then the findings too narrow to see again
// at the least width, on top.
std::string stretches(const std::vector<mapStretch>& list, int64_t cells, const std::vector<mapMark>& marks,
                      int top) {
  std::string s, narrow;
  for (const mapStretch& st : list) {
    double x = static_cast<double>(st.firstCell) * kMapWidth / static_cast<double>(cells);
    double w = static_cast<double>(st.cells) * kMapWidth / static_cast<double>(cells);
    std::string title = stretchTitle(st, marks);
    s += rect(x, w, top, kMapHeight, stateColour(st.state), title);
    if (isFinding(st.state) && w < kMinMark) {
      narrow += rect(x, w, top, kMapHeight, stateColour(st.state), title, kMinMark);
    }
  }
  return s + narrow;
}

}  // namespace

std::vector<int64_t> scaleTicks(int64_t start, int64_t end) {
  if (end <= start) return {};
  int64_t step = kReportSectorSize;
  while (step < (end - start) / 8 + ((end - start) % 8 != 0)) step *= 2;
  std::vector<int64_t> ticks;
  for (int64_t t = (start + step - 1) / step * step; t < end; t += step) ticks.push_back(t);
  return ticks;
}

std::vector<zoomWindow> zoomWindows(const std::vector<mapMark>& marks, int64_t imageSize) {
  std::vector<zoomWindow> clusters;
  if (imageSize <= 0) return clusters;
  auto pixels = [imageSize](int64_t bytes) {
    return static_cast<int64_t>(static_cast<__int128>(bytes) * kMapWidth / imageSize);
  };
  for (size_t i = 0; i < marks.size(); i++) {
    const mapMark& m = marks[i];
    if (!clusters.empty() && pixels(m.startByte - clusters.back().endByte) < kJoinPixels) {
      clusters.back().endByte = std::max(clusters.back().endByte, m.endByte);
      clusters.back().marks++;
      continue;
    }
    clusters.push_back({m.startByte, m.endByte, i, 1});
  }
  std::vector<zoomWindow> windows;
  for (const zoomWindow& c : clusters) {
    if (pixels(c.endByte - c.startByte) >= kTinyPixels) continue;
    int64_t width = c.endByte - c.startByte;
    windows.push_back({std::max<int64_t>(0, c.startByte - width), std::min(imageSize, c.endByte + width),
                       c.firstMark, c.marks});
  }
  return windows;
}

std::string wholeMapSvg(const imageMap& map, const std::vector<mapMark>& marks,
                        const std::vector<partitionFact>& partitions, int64_t imageSize) {
  scale sc{0, imageSize};
  int top = stripTop(partitions, sc);
  std::string s = svgOpen(top + kMapHeight + kAxisHeight);
  if (top > 0) s += partitionBand(partitions, sc);
  s += "<g id=\"map\">\n" + stretches(map.stretches(), map.cells(), marks, top) + "</g>\n";
  return s + axis(sc, top + kMapHeight) + "</svg>\n";
}

std::string zoomMapSvg(const imageMap& map, const std::vector<mapMark>& marks,
                       const std::vector<partitionFact>& partitions, const zoomWindow& window) {
  scale sc{window.startByte, window.endByte};
  int top = stripTop(partitions, sc);
  std::string s = svgOpen(top + kMapHeight + kAxisHeight);
  if (top > 0) s += partitionBand(partitions, sc);
  for (const mapStretch& st : map.background()) {
    int64_t a = std::max(st.startByte, window.startByte);
    int64_t b = std::min(st.endByte, window.endByte);
    if (a < b) s += rect(sc.x(a), sc.x(b) - sc.x(a), top, kMapHeight, stateColour(st.state), stretchTitle(st, marks));
  }
  for (const mapMark& m : marks) {
    if (m.endByte <= window.startByte || m.startByte >= window.endByte) continue;
    double x = sc.x(m.startByte);
    s += rect(x, sc.x(m.endByte) - x, top, kMapHeight, stateColour(m.state), markTitle(m), kMinMark);
  }
  return s + axis(sc, top + kMapHeight) + "</svg>\n";
}
