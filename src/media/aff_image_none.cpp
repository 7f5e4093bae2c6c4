#include "media/aff_image.h"

std::unique_ptr<inputFile> openAffImage(const std::string& path, Error* err) {
  *err = "cannot read " + path + " as a disk: AFF images are not available in this build";
  return nullptr;
}
