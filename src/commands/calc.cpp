#include "commands/calc.h"

#include "base/fatal.h"

std::vector<std::string> calc(calcArgs&, bool) { fatal("calc is not available yet"); }
