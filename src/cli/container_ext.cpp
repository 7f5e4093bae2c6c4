// Forensic container images (E01, AFF, AD1 and the like) and virtual disks
// (VMDK, VHD, VHDX, QCOW) are hashed as raw bytes only after the operator
// agrees, since their digest is not that of the
// disk they hold.
#include "cli/container_ext.h"

#include <algorithm>
#include <array>

#include "base/console.h"
#include "base/process.h"
#include "base/strings.h"
#include "cli/paths.h"
#include "media/container_signature.h"

namespace {

// Segment numbers of split containers: E01, Ex01, L01, S01, ...
constexpr int kFirstSegmentNumber = 1;
constexpr int kLastSegmentNumber = 99;
// Numbers are read up to this value; anything larger is out of range anyway.
constexpr int kNumberCap = 1000;

// Prefixes in the order they are tried; the first that matches decides.
constexpr std::array<const char*, 5> kNumberedPrefixes = {"EX", "LX", "E", "S", "L"};
constexpr std::array<const char*, 6> kFixedExtensions = {"AFF", "AFM", "AFD",
                                                         "AD1", "MFS01", "AFF4"};

// True when text is a whole signed decimal integer from 1 to 99.
bool isSegmentNumber(const std::string& text) {
  size_t pos = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  bool negative = pos == 1 && text[0] == '-';
  if (pos == text.size()) return false;
  int value = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return false;
    value = std::min(value * 10 + (text[pos] - '0'), kNumberCap);
  }
  if (negative) value = -value;
  return value >= kFirstSegmentNumber && value <= kLastSegmentNumber;
}

bool isContainerExtension(const std::string& ext) {
  for (const char* prefix : kNumberedPrefixes) {
    std::string p(prefix);
    if (ext.compare(0, p.size(), p) == 0) return isSegmentNumber(ext.substr(p.size()));
  }
  for (const char* fixed : kFixedExtensions) {
    if (ext == fixed) return true;
  }
  return false;
}

}  // namespace

bool hasForensicContainerExtension(const std::string& name) {
  std::string ext = extension(name);
  if (ext.size() < 3) return false;
  return isContainerExtension(upperCase(ext.substr(1)));
}

// A device holds raw bytes whatever its name ("/dev/mapper/case.E01"). A
// file is a container by its extension or by the signature at the start of
// a container format (a VMDK, VHD, VHDX, QCOW, ... image), whatever its
// name. Its end is not read: a fixed VHD, signed only there, is the disk's
// raw bytes and one sector more.
bool hasForensicContainerFileExtensions(inputFile& f) {
  if (f.Device().kind != deviceKind::none) return false;
  return hasForensicContainerExtension(f.Name()) || containerFormatAtStart(f) != containerFormat::none;
}

void checkForensicFileExtensions(inputFile& f) {
  checkForensicFileExtensions(f, platform::readStdinLine, platform::writeStdout);
}

void checkForensicFileExtensions(inputFile& f, const lineReader& readLine,
                                 const textWriter& write) {
  if (!rawBytesConfirmed(f, false, readLine, write)) platform::exitNow(0);
}

bool rawBytesConfirmed(inputFile& f, bool assumeYes) {
  return rawBytesConfirmed(f, assumeYes, platform::readStdinLine, platform::writeStdout);
}

bool rawBytesConfirmed(inputFile& f, bool assumeYes, const lineReader& readLine, const textWriter& write) {
  if (assumeYes || !hasForensicContainerFileExtensions(f)) return true;
  std::string question =
      "File " + baseName(f.Name()) + " will be interpreted as a raw file. Do you want to continue?";
  return askForConfirmation(question, readLine, write);
}
