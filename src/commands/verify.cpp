#include "commands/verify.h"

#include "base/fatal.h"

int64_t verify(verifyArgs&, bool) { fatal("verify is not available yet"); }
