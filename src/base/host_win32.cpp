// The Windows host's name and the build's system and processor.
#include "base/host.h"
#include "base/system_win32.h"

namespace platform {

std::string hostName() {
  DWORD n = 0;
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &n);
  std::wstring name(n, L'\0');
  if (n == 0 || !GetComputerNameExW(ComputerNameDnsHostname, name.data(), &n)) return std::string();
  return narrow(name.data(), n);
}

std::string buildName() {
#if defined(__x86_64__) || defined(_M_X64)
  return "windows x86_64";
#else
  return "windows";
#endif
}

}  // namespace platform
