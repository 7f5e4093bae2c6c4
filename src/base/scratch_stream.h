// A C stream on a scratch file of its own, for a library that writes what
// it has to tell to a FILE*: removed when it is closed (and by the system,
// should the process end first). One implementation per platform
// (scratch_stream_posix.cpp, scratch_stream_win32.cpp).
#pragma once

#include <cstdio>
#include <memory>

namespace platform {

struct streamCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using scratchStream = std::unique_ptr<std::FILE, streamCloser>;

// Open for writing and reading back; nullptr when no scratch file can be made.
scratchStream openScratchStream();

}  // namespace platform
