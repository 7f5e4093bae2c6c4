#include "media/ewf_set.h"

namespace {

// Whether the first count segment files open together, and why not.
bool opens(const std::vector<std::string>& segments, size_t count, std::string* cause) {
  ewfHandle h;
  std::vector<std::string> first(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(count));
  return !h.open(first, cause);
}

// libewf's reason without the name of its function.
std::string reasonOf(const std::string& cause) {
  size_t colon = cause.find(": ");
  return colon == std::string::npos ? cause : cause.substr(colon + 2);
}

// A set whose first count segment files open opens with each one more,
// until the first file that does not belong: bisection finds it in as many
// opens as the count has bits. A file that ends the set early (its last
// section says so) opens as the last of its prefix and fails the next one:
// libewf names it by its reason.
size_t foreignSegment(const std::vector<std::string>& segments, std::string* cause) {
  size_t opened = 1;              // the first file alone opens
  size_t failed = segments.size();  // all of them do not
  std::string failedCause = *cause;
  while (failed - opened > 1) {
    size_t mid = opened + (failed - opened) / 2;
    std::string why;
    if (opens(segments, mid, &why)) {
      opened = mid;
    } else {
      failed = mid;
      failedCause = why;
    }
  }
  *cause = failedCause;
  bool endsEarly = failedCause.find("last segment number mismatch") != std::string::npos;
  return endsEarly && failed > 2 ? failed - 2 : failed - 1;
}

}  // namespace

Error openSegmentSet(const std::vector<std::string>& segments, ewfHandle* handle) {
  std::string cause;
  Error err = handle->open(segments, &cause);
  if (!err || segments.size() < 2) return err;
  std::string firstCause;
  if (!opens(segments, 1, &firstCause)) return err;
  size_t foreign = foreignSegment(segments, &cause);
  std::string refusal = "segment file " + segments[foreign] + " is not of the acquisition of " + segments.front();
  return cause.empty() ? refusal : refusal + ": " + reasonOf(cause);
}
