#include "flags/holders.h"

#include "base/file_system.h"
#include "base/strings.h"

namespace flags {

Error stringValue::Set(const std::string& text) {
  target_ = text;
  return std::nullopt;
}

Error flagValue::Set(const std::string& text) {
  target_ = text == "true";
  return std::nullopt;
}

Error stringListValue::Set(const std::string& text) {
  target_.push_back(text);
  return std::nullopt;
}

std::string stringListValue::String() const { return joinStrings(target_, ","); }

Error fileValue::Set(const std::string& text) {
  Error err;
  // The target is replaced only after a successful open, so a failure keeps the earlier file.
  std::unique_ptr<inputFile> f = platform::openInput(text, &err);
  if (err) return err;
  target_ = std::move(f);
  return std::nullopt;
}

Error sourceValue::Set(const std::string& text) {
  if (text != kStandardInputWord) {
    stream_ = nullptr;
    return fileValue(target_).Set(text);
  }
  std::unique_ptr<streamedInput> in = openStandardInput();
  stream_ = in.get();
  target_ = std::move(in);
  return std::nullopt;
}

}  // namespace flags
