#include "base/environment.h"

#include <cstdlib>

namespace platform {

// The C library's copy of the environment is the one its getenv reads, as
// a statically linked library does.
void setEnvironmentDefault(const char* name, const char* value) {
  const char* set = std::getenv(name);
  if (set && *set) return;
  _putenv_s(name, value);
}

}  // namespace platform
