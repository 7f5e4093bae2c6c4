// The parts of quarnel's man page that the help cannot give: exit status,
// files, examples and related commands. The generated sections come first,
// so the page never drifts from the help.
#pragma once

#include <vector>

#include "flags/parser.h"

// The hand-written sections for the application as defined: an example
// that uses an option shows only when its command has that option.
std::vector<flags::manSection> manualSections(const flags::application& app);
