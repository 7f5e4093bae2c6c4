// Putting on the storage device a file that another library wrote and
// closed (libewf's segment files), before the run publishes it.
#pragma once

#include <string>

#include "base/error.h"

namespace platform {

// Opens the file at path, without following a link, and syncs it. Error
// texts "open PATH: reason" and "sync PATH: reason".
Error syncFile(const std::string& path);

}  // namespace platform
