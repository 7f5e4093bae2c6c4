// Path text operations: names are split and cleaned as text only, never
// looked up on disk. Cleaned paths are joined with '/', which every
// platform accepts.
#include "cli/paths.h"

#include <vector>

#include "base/path_names.h"

namespace {

bool isPathSeparator(char c) {
  return c == '/' || (c == '\\' && platform::backslashSeparates());
}

// Index of the last separator in path, or npos.
size_t lastSeparator(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (isPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

std::vector<std::string> splitElements(const std::string& path) {
  std::vector<std::string> elements;
  std::string current;
  for (char c : path) {
    if (!isPathSeparator(c)) {
      current.push_back(c);
      continue;
    }
    elements.push_back(current);
    current.clear();
  }
  elements.push_back(current);
  return elements;
}

// Drops empty and "." elements and resolves ".." against the element before
// it; above the root ".." vanishes, in a relative path it is kept.
std::vector<std::string> resolveElements(const std::vector<std::string>& elements, bool rooted) {
  std::vector<std::string> kept;
  for (const std::string& e : elements) {
    if (e.empty() || e == ".") continue;
    if (e != "..") {
      kept.push_back(e);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!rooted) {
      kept.push_back(e);
    }
  }
  return kept;
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The part of path that ".." never climbs above, as cleaned text, and the
// rest. On Windows that is the drive ("Q:" or "Q:/") and a network share
// ("//server/share/"): without them the path would move to the current
// drive; elsewhere it is the leading "/".
struct rootAndRest {
  std::string root;
  std::string rest;
  bool rooted = false;  // ".." at the top of rest vanishes
  std::string joint;    // between the root and the first element
};

rootAndRest splitRoot(const std::string& path) {
  bool windows = platform::backslashSeparates();
  if (windows && path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
    bool absolute = path.size() > 2 && isPathSeparator(path[2]);
    return {path.substr(0, 2) + (absolute ? "/" : ""), path.substr(absolute ? 3 : 2), absolute, ""};
  }
  bool unc = path.size() > 2 && isPathSeparator(path[0]) && isPathSeparator(path[1]) && !isPathSeparator(path[2]);
  if (windows && unc) {
    std::vector<std::string> elements = splitElements(path.substr(2));
    if (elements.size() < 2) return {"//" + path.substr(2), "", true, "/"};
    std::string rest;
    for (size_t i = 2; i < elements.size(); ++i) rest += elements[i] + "/";
    return {"//" + elements[0] + "/" + elements[1], rest, true, "/"};
  }
  if (!path.empty() && isPathSeparator(path[0])) return {"/", path.substr(1), true, ""};
  return {"", path, false, ""};
}

std::string cleanPath(const std::string& path) {
  rootAndRest parts = splitRoot(path);
  std::string cleaned = parts.root;
  std::vector<std::string> kept = resolveElements(splitElements(parts.rest), parts.rooted);
  for (size_t i = 0; i < kept.size(); ++i) {
    cleaned += i > 0 ? "/" : parts.joint;
    cleaned += kept[i];
  }
  return cleaned.empty() ? "." : cleaned;
}

}  // namespace

std::string baseName(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && isPathSeparator(path[end - 1])) --end;
  if (path.empty()) return ".";
  if (end == 0) return "/";
  std::string trimmed = path.substr(0, end);
  size_t sep = lastSeparator(trimmed);
  return platform::withoutDrive(sep == std::string::npos ? trimmed : trimmed.substr(sep + 1));
}

// A "\\?\" or "\\.\" path means every character as typed: it is cut,
// never cleaned.
std::string dirName(const std::string& path) {
  size_t sep = lastSeparator(path);
  if (sep == std::string::npos) return ".";
  if (platform::verbatimPrefixLength(path) > 0) return path.substr(0, sep + 1);
  return cleanPath(path.substr(0, sep + 1));
}

std::string extension(const std::string& path) {
  for (size_t i = path.size(); i > 0 && !isPathSeparator(path[i - 1]); --i) {
    if (path[i - 1] == '.') return path.substr(i - 1);
  }
  return std::string();
}
