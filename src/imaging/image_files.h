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
  // Instead of Create, to continue an interrupted acquisition: takes over
  // the partial file of name that the earlier run left, changing nothing,
  // and holds it; *content reads what it holds. No partial file gives
  // nullptr and no error.
  virtual std::unique_ptr<outputFile> TakeOver(const std::string& name, std::unique_ptr<inputFile>* content,
                                               Error* err) = 0;
  // The identity of the file created or taken over for name (not known
  // before, or where the platform gives none).
  virtual fileId Id(const std::string& name) const = 0;
};
