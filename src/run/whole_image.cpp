#include "run/whole_image.h"

#include "results/hex.h"

std::string wholeDigestLine(const wholeDigest& d) {
  if (!d.reason.empty()) return "Whole image digest not computed: " + d.reason;
  return "Whole image " + d.name + ": " + hexEncode(d.hash);
}

std::vector<storedCheck> checkStoredDigests(const std::vector<storedDigest>& stored,
                                            const std::vector<wholeDigest>& computed) {
  std::vector<storedCheck> checks;
  for (const wholeDigest& d : computed) {
    if (d.hash.empty()) continue;
    for (const storedDigest& s : stored) {
      if (s.name == d.name) checks.push_back(storedCheck{d.name, s.hash, d.hash});
    }
  }
  return checks;
}

std::string storedCheckLine(const storedCheck& check) {
  if (check.matches()) return "stored " + check.name + " matches";
  return "stored " + check.name + " differs: stored " + hexEncode(check.stored) + ", computed " +
         hexEncode(check.computed);
}

std::vector<storedUncompared> uncomparedStoredDigests(const std::vector<storedDigest>& stored,
                                                      const std::vector<storedCheck>& checks, bool whole) {
  std::vector<storedUncompared> left;
  for (const storedDigest& s : stored) {
    bool checked = false;
    for (const storedCheck& c : checks) checked = checked || c.name == s.name;
    if (checked) continue;
    std::string reason =
        whole ? "no whole-image " + s.name + " was computed" : "the whole image is digested only with -w";
    left.push_back(storedUncompared{s.name, s.hash, reason});
  }
  return left;
}

std::string storedUncomparedLine(const storedUncompared& u) {
  return "stored " + u.name + " not compared: " + u.reason;
}
