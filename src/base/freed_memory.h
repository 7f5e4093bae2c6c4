// Memory that the process frees and allocates again at once, many times a
// second on several threads (zlib's state of about 270 KiB, made and freed
// for every chunk an EWF image compresses): kept by the allocator rather
// than given back to the system each time. glibc maps so large a block on
// its own and unmaps it when freed, and with several threads every unmap
// interrupts each core the process runs on to flush its address cache;
// the block's pages are then faulted in and zeroed again. One file per
// platform (freed_memory_posix.cpp, freed_memory_win32.cpp).
#pragma once

namespace platform {

// Has blocks of up to a few MiB come from the allocator's heap and freed
// memory kept there, for the rest of the process.
void keepFreedMemory();

}  // namespace platform
