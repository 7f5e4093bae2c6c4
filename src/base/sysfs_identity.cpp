#include "base/sysfs_identity.h"

#include <fstream>

namespace {

// A sysfs attribute in one line: trailing line ends and spaces dropped,
// control characters and the field separator replaced; empty when absent.
std::string attribute(const std::string& path) {
  std::ifstream in(path);
  std::string value;
  if (!in || !std::getline(in, value)) return std::string();
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  for (char& c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == ',') c = '?';
  }
  return value;
}

// The kernel marks a backing file removed since with this suffix.
std::string withoutDeleted(std::string path) {
  const std::string deleted = " (deleted)";
  if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  return path;
}

std::string loopFacts(const std::string& node, const std::function<std::string(const std::string&)>& fileFacts) {
  std::string backing = attribute(node + "/loop/backing_file");
  if (backing.empty()) return std::string();
  bool gone = backing.ends_with(" (deleted)");
  return ",loop," + attribute(node + "/loop/offset") + "," + attribute(node + "/loop/sizelimit") + "," +
         (gone ? std::string("gone") : fileFacts(withoutDeleted(backing)));
}

}  // namespace

// /sys/dev/block/MAJ:MIN leads to the device's directory; a partition's
// lies inside its disk's.
std::string sysfsDeviceFacts(const std::string& sysfsRoot, deviceNumber device,
                             const std::function<std::string(const std::string& path)>& fileFacts) {
  std::string node = sysfsRoot + "/dev/block/" + std::to_string(device.major) + ":" + std::to_string(device.minor);
  std::string disk = node;
  std::string place;
  if (!attribute(node + "/partition").empty()) {
    disk = node + "/..";
    place = ",partition," + attribute(node + "/partition") + "," + attribute(node + "/start");
  }
  std::string wwid = attribute(disk + "/wwid");
  if (wwid.empty()) wwid = attribute(disk + "/device/wwid");
  return "," + wwid + "," + attribute(disk + "/device/serial") + "," + attribute(disk + "/device/model") + "," +
         attribute(disk + "/dm/uuid") + place + loopFacts(disk, fileFacts);
}
