// The scratch stream: tmpfile(), unlinked as it is made; its bytes are the
// text.
#include "base/scratch_stream.h"

namespace platform {

scratchStream openScratchStream() { return scratchStream(std::tmpfile()); }

std::string scratchText(std::FILE* stream) {
  std::string text;
  std::fflush(stream);
  std::rewind(stream);
  char buf[8192];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, stream)) > 0) text.append(buf, n);
  return text;
}

}  // namespace platform
