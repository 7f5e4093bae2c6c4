// Where an image writer gets its files: from the run's one set of outputs,
// so that every file of the image is checked with the others before
// anything is read, written under its partial name and published with
// them, all or nothing.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "base/files.h"

class imageFiles {
 public:
  virtual ~imageFiles() = default;
  // Creates the file that will be published as name, exclusively, under
  // its partial name, and holds it.
  virtual std::unique_ptr<outputFile> Create(const std::string& name, Error* err) = 0;
  // A file that a library wrote itself, at madeAt (in a folder the writer
  // created for it), is to be published as name.
  virtual Error Adopt(const std::string& name, const std::string& madeAt) = 0;
};
