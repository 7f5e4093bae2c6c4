/*
 * Replaces "@FILE" words with the lines of their files in a single pass. expandArgFiles reads each
 * file whole and has argFileWords split it; a line that itself begins with "@" is kept as a plain
 * word and not expanded again.
 */
#include "flags/argfile.h"

#include <cstdint>
#include <memory>

#include "base/file_system.h"

namespace flags {
namespace {

Error readWhole(const std::string& path, std::string* content) {
  Error err;
  std::unique_ptr<inputFile> f = platform::openRead(path, &err);
  if (err) return err;
  uint8_t buffer[4096];
  for (;;) {
    readResult r = f->Read(buffer);
    if (r.err) return r.err;
    if (r.eof) return std::nullopt;
    content->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(r.n));
  }
}

}  // namespace

std::vector<std::string> argFileWords(const std::string& content) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // The last line may lack its line feed, while a final line feed adds no extra word.
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty line is kept as an empty word: "a", "", "b" come from three lines with a blank in
    // the middle.
    if (line.empty() || line[0] != '#') words.push_back(line);
    start = end + 1;
  }
  return words;
}

Error expandArgFiles(std::vector<std::string>& words) {
  std::vector<std::string> expanded;
  for (const std::string& word : words) {
    if (word.empty() || word[0] != '@') {
      expanded.push_back(word);
      continue;
    }
    std::string content;
    if (Error err = readWhole(word.substr(1), &content)) return err;
    std::vector<std::string> lines = argFileWords(content);
    expanded.insert(expanded.end(), lines.begin(), lines.end());
  }
  // Assigned only once every file has been read, so an error leaves the caller's words unchanged.
  words = std::move(expanded);
  return std::nullopt;
}

}  // namespace flags
