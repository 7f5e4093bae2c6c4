#include "imaging/target_format.h"

#include <algorithm>
#include <cctype>

#include "base/strings.h"
#include "imaging/image_names.h"

namespace {

// The final element's suffix after its last dot; empty without one.
std::string suffixOf(const std::string& target) {
  size_t dot = target.find_last_of('.');
  size_t slash = target.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return "";
  return target.substr(dot + 1);
}

// A later EWF segment (E02, ...) or the same name in small letters, which
// libewf would write as NAME.E01 all the same.
bool looksLikeEwf(const std::string& suffix) {
  return suffix.size() == 3 && (suffix[0] == 'E' || suffix[0] == 'e') && std::isdigit(uint8_t(suffix[1])) &&
         std::isdigit(uint8_t(suffix[2]));
}

Error checkSplitSet(const std::string& target, int64_t split, std::optional<imageCompression> compression) {
  if (split <= 0) {
    return formatString("target %s names a split raw image: --split SIZE gives the size of its parts.",
                        target.c_str());
  }
  if (compression) {
    return formatString("--compress is for EWF targets (NAME.E01); %s is a split raw image.", target.c_str());
  }
  return std::nullopt;
}

Error checkOneFile(const std::string& target, int64_t split, std::optional<imageCompression> compression) {
  // A later numbered part; letters make common names of raw files
  // (disk.dd, disk.img's kin), which stay raw.
  std::string later = firstPartOfLater(target);
  std::string suffix = suffixOf(target);
  if (!later.empty() && std::isdigit(uint8_t(suffix[0]))) {
    return formatString("target %s is a later part of a split set; name the set by its first part, %s.",
                        target.c_str(), later.c_str());
  }
  if (looksLikeEwf(suffixOf(target))) {
    return formatString("target %s: an EWF image is named by its first segment file, NAME.E01 (capital E).",
                        target.c_str());
  }
  if (split > 0) {
    return formatString(
        "--split needs a split target (NAME.001, NAME.000, NAME.aa) or an EWF target (NAME.E01); %s is one raw "
        "file.",
        target.c_str());
  }
  if (compression) {
    return formatString("--compress is for EWF targets (NAME.E01); %s is a raw image.", target.c_str());
  }
  return std::nullopt;
}

}  // namespace

Error parseCompression(const std::string& text, imageCompression* compression) {
  if (text == "none") {
    *compression = imageCompression::none;
  } else if (text == "fast") {
    *compression = imageCompression::fast;
  } else if (text == "best") {
    *compression = imageCompression::best;
  } else {
    return formatString("--compress %s: expected none, fast or best.", text.c_str());
  }
  return std::nullopt;
}

Error chooseTarget(const std::string& target, int64_t split, std::optional<imageCompression> compression,
                   imageTarget* chosen) {
  imageTarget t;
  t.split = std::max<int64_t>(split, 0);
  if (suffixOf(target) == "E01") {
    t.format = imageFormat::ewf;
    t.compression = compression.value_or(imageCompression::none);
  } else if (isFirstPartName(target)) {
    if (Error err = checkSplitSet(target, split, compression)) return err;
    t.format = imageFormat::split;
  } else {
    if (Error err = checkOneFile(target, split, compression)) return err;
    t.format = imageFormat::raw;
  }
  *chosen = t;
  return std::nullopt;
}
