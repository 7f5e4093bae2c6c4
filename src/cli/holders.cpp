/*
 * Moves parsed text into the targets: a string is replaced, a list grows with each call, and a
 * file is opened at once.
 */
#include "cli/holders.h"

#include "base/platform.h"

namespace cli {

Error stringValue::Set(const std::string& text) {
  target_ = text;
  return std::nullopt;
}

Error stringListValue::Set(const std::string& text) {
  target_.push_back(text);
  return std::nullopt;
}

std::string stringListValue::String() const {
  std::string joined;
  for (const std::string& word : target_) joined += (joined.empty() ? "" : ",") + word;
  return joined;
}

Error fileValue::Set(const std::string& text) {
  Error err;
  // Opened into a local first, so a failed open leaves the earlier target_ in place.
  std::unique_ptr<inputFile> f = platform::openInput(text, &err);
  if (err) return err;
  target_ = std::move(f);
  return std::nullopt;
}

}  // namespace cli
