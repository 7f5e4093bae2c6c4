// Folders a run makes for itself: created exclusively, so that what it
// holds is this run's alone, and removed once emptied.
#pragma once

#include <string>

#include "base/error.h"

namespace platform {

// Creates the folder path, which must not exist yet (a link of that name
// counts as existing and is not followed). Error text "mkdir PATH: reason".
Error makeFolder(const std::string& path);

// Removes the folder path, which must be empty. Error text
// "rmdir PATH: reason".
Error removeFolder(const std::string& path);

}  // namespace platform
