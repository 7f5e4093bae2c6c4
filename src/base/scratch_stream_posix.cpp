// The scratch stream: tmpfile(), unlinked as it is made.
#include "base/scratch_stream.h"

namespace platform {

scratchStream openScratchStream() { return scratchStream(std::tmpfile()); }

}  // namespace platform
