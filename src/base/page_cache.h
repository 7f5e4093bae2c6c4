// Whether the system's page cache holds every byte of a file or device:
// reading it then costs what reading memory costs, whatever storage lies
// under it. One implementation per platform: page_cache_posix.cpp asks
// mincore of a read-only mapping, a window at a time, and stops at the
// first page missing; page_cache_win32.cpp cannot ask and says no.
#pragma once

#include <string>

namespace platform {

// False where any page is missing, the file is empty, or the system does
// not tell (a mapping refused, a file the process may not ask about).
bool wholeInPageCache(const std::string& path);

}  // namespace platform
