#include "base/interruption.h"

#include <atomic>

namespace {

// Lock-free, so that a signal handler may touch it.
std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

int requestInterruption() { return requests.fetch_add(1) + 1; }

bool interruptionRequested() { return requests.load() > 0; }

void clearInterruptionForTesting() { requests.store(0); }
