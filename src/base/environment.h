// The process's environment, for a library that reads its settings there.
// One implementation per platform (environment_posix.cpp,
// environment_win32.cpp).
#pragma once

namespace platform {

// Sets name to value unless the environment already gives it a value (the
// user's own setting wins).
void setEnvironmentDefault(const char* name, const char* value);

}  // namespace platform
