#include "base/windows_names.h"

#include <array>

namespace windowsNames {
namespace {

bool isSlash(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The part of a base name that Windows compares with device names: up to
// the first dot or colon, trailing blanks dropped ("nul .txt" is NUL too).
std::string deviceStem(const std::string& baseName) {
  // "com1.tar.gz" gives "COM1"; with neither dot nor colon the whole name is the stem.
  std::string stem = baseName.substr(0, baseName.find_first_of(".:"));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  return upperAscii(stem);
}

}  // namespace

size_t verbatimPrefixLength(const std::string& path) {
  if (path.size() < 4 || !isSlash(path[0]) || !isSlash(path[1]) || !isSlash(path[3])) return 0;
  return path[2] == '?' || path[2] == '.' ? 4 : 0;
}

bool namesStream(const std::string& path) {
  size_t start = verbatimPrefixLength(path);
  size_t drive = path.size() > start + 1 && path[start + 1] == ':' ? start + 2 : start;
  return path.find(':', drive) != std::string::npos;
}

Error refuseStream(const std::string& path) {
  if (!namesStream(path)) return std::nullopt;
  return path + " names an alternate data stream, not a file";
}

std::string withoutDrive(const std::string& element) {
  if (element.size() < 2 || !isLetter(element[0]) || element[1] != ':') return element;
  // A bare "D:" keeps its letter, so that the result is not empty.
  return element.size() == 2 ? element.substr(0, 1) : element.substr(2);
}

std::string reservedDeviceName(const std::string& baseName) {
  static const std::array<std::string, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  std::string stem = deviceStem(baseName);
  for (const std::string& name : plain) {
    if (stem == name) return stem;
  }
  bool port = stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0;
  // "COM7" leaves "7" and is reserved; "COM10" leaves "10" and "COM" leaves nothing, so both are
  // ordinary names.
  std::string number = port ? stem.substr(3) : std::string();
  // Digits 1-9 and the superscripts ¹ ² ³, which Windows takes as well.
  bool digit = number.size() == 1 && number[0] >= '1' && number[0] <= '9';
  // Each superscript is two bytes in UTF-8, so it is compared as a string and not as one
  // character.
  bool superscript = number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
  return digit || superscript ? stem : std::string();
}

deviceKind driveKind(const std::string& path) {
  // The prefix check also accepts "\\?\", so the dot is tested separately; size 5 means at least
  // one character follows the prefix.
  if (path.size() < 5 || path[2] != '.' || verbatimPrefixLength(path) == 0) return deviceKind::none;
  std::string rest = path.substr(4);
  if (rest.size() == 2 && isLetter(rest[0]) && rest[1] == ':') return deviceKind::volume;
  const std::string drive = "PHYSICALDRIVE";
  std::string number = upperAscii(rest.substr(0, drive.size())) == drive ? rest.substr(drive.size()) : "";
  // "PhysicalDrive12" leaves "12" and is a drive. No number at all, or anything after it such as a
  // backslash, gives none.
  bool digits = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
  return digits ? deviceKind::physicalDrive : deviceKind::none;
}

std::wstring longPathForm(const std::wstring& fullPath) {
  bool drive = fullPath.size() >= 3 && fullPath[1] == L':' && fullPath[2] == L'\\';
  // Paths that already start with "\\?\" or "\\.\" are left out here, so they are never prefixed
  // twice.
  bool unc = fullPath.size() > 2 && fullPath[0] == L'\\' && fullPath[1] == L'\\' &&
             fullPath[2] != L'?' && fullPath[2] != L'.';
  if (drive) return L"\\\\?\\" + fullPath;
  // The two leading backslashes give way to the prefix: "\\server\share\x" becomes
  // "\\?\UNC\server\share\x".
  if (unc) return L"\\\\?\\UNC\\" + fullPath.substr(2);
  return fullPath;
}

}  // namespace windowsNames
