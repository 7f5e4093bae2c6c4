// Whether an acquisition's target lies on the device it reads, told from
// the physical drives under each (on Windows a volume's disk extents name
// the drives it lies on), and the refusal that says so, on every platform.
// Text only, so that both builds test the decision.
#pragma once

#include <string>
#include <vector>

// A volume ("\\.\D:") or a drive ("\\.\PhysicalDrive1") and the physical
// drives it lies on (a drive: itself); none where the system does not say.
struct driveSpan {
  std::string device;
  std::vector<std::string> drives;
};

// The devices that the target's volume leads through to the source, from
// the target's volume down to the source (as platform::writesToDevice
// gives them): the volume itself when it is the source; else when one of
// its drives is one of the source's, the volume, that drive and, for a
// source volume, the source. Empty when they share nothing, or where the
// drives are not known: what cannot be told refuses nothing. Names are
// compared as Windows does: either prefix ("\\.\", "\\?\"), any letter
// case.
std::vector<std::string> targetThroughSource(const driveSpan& target, const driveSpan& source);

// The refusal of a target whose file system lies on the source, through
// the devices through (writesToDevice; the first one the file system's).
std::string targetOnSourceRefusal(const std::string& target, const std::vector<std::string>& through,
                                  const std::string& source);
