#include "progress/progress_line.h"

#include <algorithm>
#include <cmath>

#include "base/strings.h"

namespace {

constexpr int64_t kSecondsPerDay = 24 * 3600;
constexpr int64_t kNanosPerSecond = 1000000000;

// The product, held at the int64 limits instead of overflowing: a stalled
// read on a large disk makes the nanoseconds left exceed 292 years.
int64_t saturatedProduct(int64_t a, int64_t b) {
  int64_t product;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  bool negative = (a < 0) != (b < 0);
  return negative ? INT64_MIN : INT64_MAX;
}

// The cells between the brackets; a count above the total fills them all.
std::string barCells(int64_t count, int64_t total, int cells) {
  double done = std::ceil(static_cast<double>(count) / static_cast<double>(total) * cells);
  // The negated test also catches NaN, which 0 of 0 gives, and fills the bar. With 10 cells, 45 of
  // 100 rounds 4.5 up to 5: four equals signs, the arrow head and five dashes.
  int d = !(done < cells) ? cells : (done > 0 ? static_cast<int>(done) : 0);
  int e = cells - d;
  if (e == 0) return std::string(d, '=');
  if (d == 0) return std::string(cells, '-');
  return std::string(d - 1, '=') + ">" + std::string(e, '-');
}

// A line that would wrap the console: whole elements are left out from the
// end (the time first, then the percentage), and counters wider than the
// console are cut, so that every draw overwrites exactly the one before.
std::string narrowLine(const std::string& counters, const std::string& percent,
                       const std::string& time, int width) {
  std::string line = counters;
  if (line.size() + percent.size() <= static_cast<size_t>(width)) line += percent;
  if (line.size() + time.size() <= static_cast<size_t>(width) && line.size() > counters.size()) {
    line += time;
  }
  line.resize(width, ' ');
  return line;
}

}  // namespace

int lineWidth(int consoleColumns) {
  if (consoleColumns <= 0) return 0;
  return std::min(consoleColumns - 1, kMaxLineWidth);
}

std::string byteForm(int64_t count) {
  static const struct {
    double size;
    const char* name;
  } units[] = {{1099511627776.0, "TB"}, {1073741824.0, "GB"}, {1048576.0, "MB"}, {1024.0, "KB"}};
  for (const auto& unit : units) {
    if (count > unit.size) return formatString("%.2f %s", count / unit.size, unit.name);
  }
  return std::to_string(count) + " B";
}

std::string durationForm(int64_t seconds) {
  if (seconds == 0) return "0s";
  // Negated as unsigned, because the magnitude of INT64_MIN does not fit in int64_t.
  uint64_t rest = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : seconds;
  uint64_t hours = rest / 3600, minutes = rest / 60 % 60;
  std::string out = seconds < 0 ? "-" : "";
  if (hours > 0) out += std::to_string(hours) + "h";
  if (hours > 0 || minutes > 0) out += std::to_string(minutes) + "m";
  return out + std::to_string(rest % 60) + "s";
}

std::string timeLeftForm(int64_t seconds) {
  if (seconds <= kSecondsPerDay) return durationForm(seconds);
  return std::to_string(seconds / kSecondsPerDay) + "d" +
         durationForm(seconds % kSecondsPerDay);
}

int64_t timeLeftSeconds(int64_t elapsedNs, int64_t processed, int64_t total) {
  // 2000000000 ns for 1000000 bytes is 2000 ns a byte; 3000000 bytes left then give 6 seconds.
  int64_t perByte = elapsedNs / processed;
  return saturatedProduct(perByte, total - processed) / kNanosPerSecond;
}

std::string progressLine(int64_t count, int64_t total, int width,
                         const std::string& timeElement) {
  std::string counters = " " + byteForm(count) + " / " + byteForm(total) + " ";
  std::string percent = formatString(" %6.02f%%", count / (total / 100.0));
  std::string time = timeElement.empty() ? "" : " " + timeElement;
  int others = static_cast<int>(counters.size() + percent.size() + time.size());
  if (width > 0 && others > width) return narrowLine(counters, percent, time, width);
  int cells = width - others - 2;
  std::string line = counters;
  if (cells > 0) line += "[" + barCells(count, total, cells) + "]";
  line += percent + time;
  if (static_cast<int>(line.size()) < width) line.append(width - line.size(), ' ');
  return line;
}

std::string rateForm(int64_t bytes, int64_t elapsedNs) {
  if (elapsedNs <= 0 || bytes <= 0) return std::string();
  double perSecond = static_cast<double>(bytes) / (static_cast<double>(elapsedNs) / kNanosPerSecond);
  return byteForm(static_cast<int64_t>(perSecond)) + "/s";
}

namespace {

std::string figure(const char* what, int64_t bytes, const std::string& ofTotal, int64_t elapsedNs) {
  std::string rate = rateForm(bytes, elapsedNs);
  return std::string(what) + " " + byteForm(bytes) + ofTotal + (rate.empty() ? "" : " at " + rate);
}

// Counters and the time, no bar: the line of a size not known yet.
std::string unboundedLine(const std::string& counters, const std::string& time, int width) {
  std::string line = counters;
  if (width <= 0 || line.size() + time.size() <= static_cast<size_t>(width)) line += time;
  if (width > 0) line.resize(width, ' ');
  return line;
}

}  // namespace

std::string acquireLine(int64_t read, int64_t written, int64_t total, int64_t elapsedNs, int width,
                        const std::string& timeElement) {
  std::string ofTotal = total >= 0 ? " / " + byteForm(total) : "";
  std::string counters =
      " " + figure("read", read, ofTotal, elapsedNs) + ", " + figure("written", written, "", elapsedNs) + " ";
  std::string time = timeElement.empty() ? "" : " " + timeElement;
  if (total < 0) return unboundedLine(counters, time, width);
  std::string percent = formatString(" %6.02f%%", read / (total / 100.0));
  int others = static_cast<int>(counters.size() + percent.size() + time.size());
  if (width > 0 && others > width) return narrowLine(counters, percent, time, width);
  int cells = width - others - 2;
  std::string line = counters;
  if (cells > 0) line += "[" + barCells(read, total, cells) + "]";
  line += percent + time;
  if (static_cast<int>(line.size()) < width) line.append(width - line.size(), ' ');
  return line;
}
