// The disk inside a container image, read through the container's library
// by handles that each serve one reader at a time: a reader on another
// thread opens one more, so --jobs N reads (and decompresses) on N cores
// without sharing a handle or a lock around its reads.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"

// One open handle of a container library.
class imageHandle {
 public:
  virtual ~imageHandle() = default;
  // Reads up to buffer.size() bytes of the disk at offset into buffer;
  // *got is the count read, 0 only where the container holds no more.
  virtual Error readAt(int64_t offset, std::span<uint8_t> buffer, int64_t* got) = 0;
};

// Opens one more handle on the same image; the error is the library's.
using handleOpener = std::function<std::unique_ptr<imageHandle>(Error* err)>;

// What the container says about the disk it holds.
struct imageFacts {
  int64_t size = 0;          // the media size
  std::string description;   // the case log's one line
  std::vector<std::string> sourceFiles;
  bool readingSetsThePace = false;  // see inputFile::ReadingSetsThePace
};

// The disk, named as typed, read through first and the handles openMore
// gives. A read that the library fails, or that ends before the media
// size, is an error naming the image.
std::unique_ptr<inputFile> makePooledImage(std::string name, imageFacts facts, std::unique_ptr<imageHandle> first,
                                           handleOpener openMore);

// The first line of a libyal library's error backtrace without its closing
// full stop: the cause (a flag it does not know, a grain that does not
// unpack), where the last line says only which call failed.
std::string errorCause(const std::string& backtrace);
