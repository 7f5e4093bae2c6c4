// Tests only: a callback that every positioned read of an opened file or
// device makes before it reads, with the system handle (a descriptor on
// POSIX, a HANDLE on Windows) it reads through. Set while no read runs.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using positionedReadHook = std::function<void(uintptr_t handle)>;

void setPositionedReadHookForTesting(positionedReadHook hook);

// Called by the platform's positioned reads.
void positionedReadStarts(uintptr_t handle);

}  // namespace platform
