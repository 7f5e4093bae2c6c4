#include "outputs/publication.h"

#include "base/output_files.h"

namespace {

// A second name that is free: NAME.previous, NAME.previous2, ... A second
// name left by a run that died while publishing is kept: it may hold the
// only copy of an earlier result.
constexpr int kPreviousNames = 10;

struct step {
  publication file;
  std::string previous;  // the earlier file's second name; empty: none
  bool moved = false;    // the earlier file left its name (no hard links)
};

std::string previousName(const std::string& name, int n) {
  return name + ".previous" + (n == 0 ? std::string() : std::to_string(n + 1));
}

// A file system without hard links gets the earlier file moved aside: its
// name is missing until the new file is in place.
Error keepEarlier(step& s) {
  if (!platform::nameExists(s.file.to)) return std::nullopt;
  Error err;
  for (int n = 0; n < kPreviousNames; n++) {
    std::string previous = previousName(s.file.to, n);
    if (platform::nameExists(previous)) continue;
    err = platform::linkName(s.file.to, previous);
    if (err) {
      err = platform::moveName(s.file.to, previous);
      s.moved = !err;
    }
    if (!err) s.previous = previous;
    return err;
  }
  return err ? err : "link " + previousName(s.file.to, 0) + ": no free name";
}

// Puts back what one step changed: the new file to its partial name, the
// earlier file to its name. A linked earlier file still has its name until
// the new file took it.
void undo(const step& s, bool renamed) {
  if (renamed) platform::moveName(s.file.to, s.file.from);
  if (s.previous.empty()) return;
  if (renamed || s.moved) {
    platform::moveName(s.previous, s.file.to);
  } else {
    platform::removeName(s.previous);
  }
}

}  // namespace

Error publishAll(const std::vector<publication>& files) {
  std::vector<step> steps;
  Error err;
  for (const publication& file : files) {
    steps.push_back(step{file, std::string(), false});
    err = keepEarlier(steps.back());
    if (!err) err = platform::moveName(file.from, file.to);
    if (err) {
      undo(steps.back(), false);
      steps.pop_back();
      break;
    }
  }
  for (const step& s : steps) {
    if (err) {
      undo(s, true);
    } else if (!s.previous.empty()) {
      platform::removeName(s.previous);
    }
  }
  return err;
}
