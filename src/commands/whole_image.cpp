#include "commands/whole_image.h"

#include "results/hex.h"

std::string wholeDigestLine(const wholeDigest& d) {
  if (!d.reason.empty()) return "Whole image digest not computed: " + d.reason;
  return "Whole image " + d.name + ": " + hexEncode(d.hash);
}
