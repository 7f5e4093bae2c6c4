// A C stream on a scratch file of its own, for a library that writes what
// it has to tell to a FILE*: removed when it is closed (and by the system,
// should the process end first), and its text read back as UTF-8. One
// implementation per platform (scratch_stream_posix.cpp,
// scratch_stream_win32.cpp).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace platform {

struct streamCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using scratchStream = std::unique_ptr<std::FILE, streamCloser>;

// Open for writing and reading back; nullptr when no scratch file can be made.
scratchStream openScratchStream();

// Everything written to the stream, from its start, as UTF-8 text. On
// Windows a library may write it wide (fwprintf on a binary stream puts
// UTF-16 there), which is read back as the text it stands for.
std::string scratchText(std::FILE* stream);

}  // namespace platform
