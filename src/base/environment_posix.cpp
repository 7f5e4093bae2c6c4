#include "base/environment.h"

#include <cstdlib>

namespace platform {

void setEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }

}  // namespace platform
