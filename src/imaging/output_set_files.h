// The image's files as outputs of the run's set: every name the image may
// take is added to the set before its check, and the writer's files are
// then created and adopted through it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "imaging/image_files.h"
#include "outputs/output_set.h"

class outputSetFiles : public imageFiles {
 public:
  explicit outputSetFiles(outputSet& set) : set_(set) {}

  // Adds names (imageNames) to the set as outputs called noun in messages.
  void plan(const std::vector<std::string>& names, const std::string& noun = "image file");
  // An image whose size is known only at its end (standard input): a file
  // not planned is added to the set, and checked, when it is created or
  // adopted.
  void growing() { growing_ = true; }

  std::unique_ptr<outputFile> Create(const std::string& name, Error* err) override;
  Error Adopt(const std::string& name, const std::string& madeAt) override;
  std::unique_ptr<outputFile> TakeOver(const std::string& name, std::unique_ptr<inputFile>* content,
                                       Error* err) override;
  fileId Id(const std::string& name) const override;

 private:
  outputSet& set_;
  // The output of name: planned, or added now to a growing image.
  Error outputOf(const std::string& name, size_t* output);

  std::map<std::string, size_t> planned_;
  bool growing_ = false;
  std::string noun_ = "image file";
};
