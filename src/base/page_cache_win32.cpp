#include "base/page_cache.h"

namespace platform {

// Windows tells what a process's own views hold, not what its file cache
// holds: the storage's answer stands.
bool wholeInPageCache(const std::string&) { return false; }

}  // namespace platform
