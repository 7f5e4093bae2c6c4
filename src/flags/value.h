// A custom option value holder: the parser hands it the option's text.
#pragma once

#include <string>

#include "base/error.h"

namespace flags {

class valueHolder {
 public:
  virtual ~valueHolder() = default;
  // Converts and stores text; on failure returns the error text and keeps
  // the stored value unchanged.
  virtual Error Set(const std::string& text) = 0;
  virtual std::string String() const = 0;
  // True when a failure of Set ends in the platform's own text (a failed
  // open), which on Windows closes with a full stop of its own.
  virtual bool failsWithSystemText() const { return false; }
};

}  // namespace flags
