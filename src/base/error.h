// Error values: recoverable failures are returned, not thrown.
// An empty Error means success; otherwise it holds the text the user sees.
#pragma once

#include <optional>
#include <string>

using Error = std::optional<std::string>;
