// One open libewf handle on the segment files of an EWF image, and the
// text of libewf's errors.
#pragma once

#include <libewf.h>

#include <string>
#include <vector>

#include "base/error.h"

// A libewf error in two lines of its trace: the outermost says what failed
// in the terms of the call that was made, the innermost why. A libewf that
// gives no text (the mingw build's messages are empty) leaves the cause
// empty.
struct ewfFailure {
  std::string outer;
  std::string cause;
};

// Reads the error, which it frees.
ewfFailure takeFailure(libewf_error_t*& error);

// The outermost line of the error, which it frees.
std::string takeError(libewf_error_t*& error);

// libewf handles are not shared between threads: every reader takes one of
// its own.
class ewfHandle {
 public:
  ewfHandle() = default;
  ~ewfHandle();
  ewfHandle(const ewfHandle&) = delete;
  ewfHandle& operator=(const ewfHandle&) = delete;

  // Opens the segment files for reading; header dates read as ISO 8601.
  // A failure keeps its innermost cause in *cause when given.
  Error open(const std::vector<std::string>& segments, std::string* cause = nullptr);
  libewf_handle_t* get() const { return handle_; }

 private:
  libewf_handle_t* handle_ = nullptr;
};
