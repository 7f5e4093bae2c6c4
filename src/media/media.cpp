#include "media/media.h"

#include "base/file_system.h"
#include "media/containers.h"
#include "media/ewf_image.h"
#include "media/split_names.h"
#include "media/split_set.h"

namespace {

bool isPlainFile(inputFile& f) {
  if (f.Device().kind != deviceKind::none) return false;
  statResult st = f.Stat();
  return !st.err && !st.status.isDir;
}

Error refuseLaterPart(const std::string& name) {
  std::string first = firstSplitPartOf(name);
  if (first.empty() || platform::statPath(first).err) return std::nullopt;
  return "cannot read " + name + " as a disk: it is a later part of the split image " + first +
         "; name its first part";
}

}  // namespace

std::unique_ptr<inputFile> openMedia(std::unique_ptr<inputFile> named, Error* err) {
  if (!isPlainFile(*named)) return named;
  std::string name = named->Name();
  if (isEwfFile(name)) {
    named->Close();
    return openEwfImage(name, err);
  }
  // Other containers by their signature, whatever their names.
  if (containerFormat format = containerFormatOf(name); format != containerFormat::none) {
    named->Close();
    return openContainer(name, format, err);
  }
  if (isFirstSplitPart(name)) return openSplitSet(std::move(named), err);
  *err = refuseLaterPart(name);
  return *err ? nullptr : std::move(named);
}
