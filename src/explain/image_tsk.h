// The image as The Sleuth Kit's library sees it: a TSK_IMG_INFO whose reads
// go through the program's own input, so that whatever the input is (a
// file, a device) the library reads it the same way.
#pragma once

#include <tsk/libtsk.h>

#include <cstdint>
#include <memory>

#include "base/files.h"

class tskImage {
 public:
  tskImage(inputFile& input, int64_t size);
  ~tskImage();
  tskImage(const tskImage&) = delete;
  tskImage& operator=(const tskImage&) = delete;

  TSK_IMG_INFO* info();

  // The library's struct, and the input its reads go to.
  struct callbackInfo;

 private:
  std::unique_ptr<callbackInfo> info_;
};

// The library's last error as text, and cleared.
std::string takeTskError();
