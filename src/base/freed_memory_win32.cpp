#include "base/freed_memory.h"

// The Windows heap keeps freed blocks of this size for reuse itself.
void platform::keepFreedMemory() {}
