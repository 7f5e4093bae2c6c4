#include "base/target_on_source.h"

#include <algorithm>

#include "base/strings.h"
#include "base/windows_names.h"

namespace {

// A device name without its prefix, in upper case.
std::string deviceKey(const std::string& name) {
  std::string key = name.substr(windowsNames::verbatimPrefixLength(name));
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

bool sameDevice(const std::string& a, const std::string& b) { return !a.empty() && deviceKey(a) == deviceKey(b); }

}  // namespace

std::vector<std::string> targetThroughSource(const driveSpan& target, const driveSpan& source) {
  if (sameDevice(target.device, source.device)) return {target.device};
  for (const std::string& drive : target.drives) {
    bool shared = std::any_of(source.drives.begin(), source.drives.end(),
                              [&](const std::string& d) { return sameDevice(drive, d); });
    if (!shared) continue;
    std::vector<std::string> through = {target.device, drive};
    if (!sameDevice(drive, source.device)) through.push_back(source.device);
    return through;
  }
  return {};
}

std::string targetOnSourceRefusal(const std::string& target, const std::vector<std::string>& through,
                                  const std::string& source) {
  return formatString("target %s is on a file system of %s, which lies on the source %s: an acquisition never "
                      "writes to the device it reads.",
                      target.c_str(), through.front().c_str(), source.c_str());
}
