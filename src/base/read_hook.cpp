/*
 * Holds one process-wide callback and calls it if set.
 */
#include "base/read_hook.h"

namespace platform {
namespace {

positionedReadHook& hookStorage() {
  // Built on first use, whatever the static initialization order.
  static positionedReadHook hook;
  return hook;
}

}  // namespace

void setPositionedReadHookForTesting(positionedReadHook hook) { hookStorage() = std::move(hook); }

void positionedReadStarts(uintptr_t handle) {
  if (hookStorage()) hookStorage()(handle);
}

}  // namespace platform
