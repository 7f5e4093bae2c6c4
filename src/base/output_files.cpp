/*
 * Compares name keys and keeps one process-wide test hook, called before names are acted on.
 */
#include "base/output_files.h"

namespace platform {
namespace {

nameSeam& seamStorage() {
  static nameSeam seam;
  return seam;
}

}  // namespace

bool sameKey(const nameKey& a, const nameKey& b) {
  if (a.file.sameAs(b.file)) return true;
  // Decides for names whose file does not exist yet.
  return a.folder.sameAs(b.folder) && a.element == b.element;
}

void setNameSeamForTesting(nameSeam seam) { seamStorage() = std::move(seam); }

void atNameSeam(const std::string& stage, const std::string& path) {
  if (seamStorage()) seamStorage()(stage, path);
}

}  // namespace platform
