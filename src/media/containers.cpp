#include "media/containers.h"

#include "media/aff_image.h"
#include "media/qcow_image.h"
#include "media/vhdi_image.h"
#include "media/vmdk_image.h"

std::unique_ptr<inputFile> openContainer(const std::string& path, containerFormat format, Error* err) {
  switch (format) {
    case containerFormat::aff: return openAffImage(path, err);
    case containerFormat::vmdk: return openVmdkImage(path, err);
    case containerFormat::vhd:
    case containerFormat::vhdx: return openVhdiImage(path, err);
    case containerFormat::qcow: return openQcowImage(path, err);
    default: break;
  }
  *err = "cannot read " + path + " as a disk: it is a " + containerFormatName(format) +
         " image, which this build does not read";
  return nullptr;
}
