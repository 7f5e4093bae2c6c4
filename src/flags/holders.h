// Value holders for the common kinds of option and argument values: a text,
// a flag, a list of words, a file opened read-only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/standard_input.h"
#include "flags/value.h"

namespace flags {

class stringValue : public valueHolder {
 public:
  explicit stringValue(std::string& target) : target_(target) {}
  Error Set(const std::string& text) override;
  std::string String() const override { return target_; }

 private:
  std::string& target_;
};

// A flag: the parser hands it "true" when the flag is given.
class flagValue : public valueHolder {
 public:
  explicit flagValue(bool& target) : target_(target) {}
  Error Set(const std::string& text) override;
  std::string String() const override { return target_ ? "true" : "false"; }

 private:
  bool& target_;
};

// Every Set appends one word.
class stringListValue : public valueHolder {
 public:
  explicit stringListValue(std::vector<std::string>& target) : target_(target) {}
  Error Set(const std::string& text) override;
  std::string String() const override;

 private:
  std::vector<std::string>& target_;
};

// Opens the named file read-only as an input (platform::openInput); the error
// is the platform's text for the failed open or the refused kind of file.
class fileValue : public valueHolder {
 public:
  explicit fileValue(std::unique_ptr<inputFile>& target) : target_(target) {}
  Error Set(const std::string& text) override;
  std::string String() const override { return target_ ? target_->Name() : std::string(); }
  bool failsWithSystemText() const override { return true; }

 private:
  std::unique_ptr<inputFile>& target_;
};

// A file as fileValue, or standard input for "-": then stream points to
// it as well (what knows where it ends), else it stays null.
class sourceValue : public valueHolder {
 public:
  sourceValue(std::unique_ptr<inputFile>& target, streamedInput*& stream) : target_(target), stream_(stream) {}
  Error Set(const std::string& text) override;
  std::string String() const override { return target_ ? target_->Name() : std::string(); }
  bool failsWithSystemText() const override { return true; }

 private:
  std::unique_ptr<inputFile>& target_;
  streamedInput*& stream_;
};

}  // namespace flags
