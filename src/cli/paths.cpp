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

// On Windows a path that starts with two separators names a network share
// (\\server\share\dir); the pair stays, or the path would move to the
// current drive.
std::string rootOf(const std::string& path) {
  if (path.empty() || !isPathSeparator(path[0])) return "";
  bool unc = path.size() > 2 && isPathSeparator(path[1]) && !isPathSeparator(path[2]);
  if (unc && platform::backslashSeparates()) return "//";
  return "/";
}

std::string cleanPath(const std::string& path) {
  std::string cleaned = rootOf(path);
  bool rooted = !cleaned.empty();
  std::vector<std::string> kept = resolveElements(splitElements(path), rooted);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) cleaned += '/';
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
