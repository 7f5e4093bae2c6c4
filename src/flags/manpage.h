// The man page of an application, in roff with the man macros, made from
// the same model as the help output, followed by the application's own
// sections (manSections) as they are written.
#pragma once

#include <string>

#include "flags/parser.h"

namespace flags {

std::string manPageText(const application& app);

}  // namespace flags
