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

// A name that starts a set of its own (NAME.001) is still a later part
// when the set beside it starts earlier (NAME.000).
Error refuseLaterPart(const std::string& name, counterLetters letters) {
  for (const std::string& first : firstSplitPartsOf(name, letters)) {
    if (platform::statPath(first).err) continue;
    return "cannot read " + name + " as a disk: it is a later part of the split image " + first +
           "; name its first part";
  }
  return std::nullopt;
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
  counterLetters letters = platformCounterLetters();
  *err = refuseLaterPart(name, letters);
  if (*err) return nullptr;
  if (std::optional<splitPartName> first = firstSplitPart(name, letters)) {
    return openSplitSet(std::move(named), *first, err);
  }
  return named;
}
