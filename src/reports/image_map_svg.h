// The map drawn as SVG: the strip of the whole image with its scale and
// the bounds of its partitions, and a zoomed strip around each cluster of
// findings too small to see against the whole. A finding (a differing,
// unusable or unreadable range) is drawn at least kMinMark pixels wide
// however small it is against what the strip stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/image_map.h"
#include "reports/report_facts.h"

// A finding drawn where it lies, byte for byte.
struct mapMark {
  cellState state = cellState::different;
  int64_t startByte = 0;
  int64_t endByte = 0;  // exclusive
  int64_t line = 0;     // of the hash file, where it has one
};

// The bytes [startByte, endByte) of a zoomed strip, and the findings
// marks[firstMark, firstMark + marks) that lie in it.
struct zoomWindow {
  int64_t startByte = 0;
  int64_t endByte = 0;
  size_t firstMark = 0;
  size_t marks = 0;
};

inline constexpr int kMapWidth = 1000;  // SVG units, shown as CSS pixels
inline constexpr int kMapHeight = 48;
inline constexpr int kMinMark = 4;
inline constexpr size_t kMostZooms = 8;

// Where the scale of [start, end) has its ticks: the multiples of a power
// of two bytes (a sector at least) that give four to eight steps.
std::vector<int64_t> scaleTicks(int64_t start, int64_t end);

// The clusters of marks (sorted by start) that are narrower than a few
// pixels of the whole strip, each with the bytes around it that its zoomed
// strip shows: the cluster in its middle third, within the image.
std::vector<zoomWindow> zoomWindows(const std::vector<mapMark>& marks, int64_t imageSize);

// The strip of the whole image, its partitions' band (when there are any)
// and its scale, as one <svg>.
std::string wholeMapSvg(const imageMap& map, const std::vector<mapMark>& marks,
                        const std::vector<partitionFact>& partitions, int64_t imageSize);
// One zoomed strip: what the whole map gives as matched, hashed or not
// covered, every mark that reaches into it where it lies, and the band of
// the partitions that reach into it.
std::string zoomMapSvg(const imageMap& map, const std::vector<mapMark>& marks,
                       const std::vector<partitionFact>& partitions, const zoomWindow& window);

// The colours of the partitions' band, for the tests that read it back.
inline constexpr const char* kOutsideColour = "#f2f2f2";
inline constexpr const char* kPartitionColour = "#d5dde8";
inline constexpr const char* kBoundColour = "#34495e";
