#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

#include "base/cores.h"

namespace platform {

int usableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    cores = static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
  return std::max(1, cores);
}

}  // namespace platform
