#include "imaging/output_set_files.h"

#include "base/strings.h"

namespace {

std::string notPlanned(const std::string& name) {
  return formatString("image file %s is not among the outputs checked before reading.", name.c_str());
}

}  // namespace

void outputSetFiles::plan(const std::vector<std::string>& names, const std::string& noun) {
  for (const std::string& name : names) planned_[name] = set_.add(noun, name);
}

std::unique_ptr<outputFile> outputSetFiles::Create(const std::string& name, Error* err) {
  auto it = planned_.find(name);
  if (it == planned_.end()) {
    *err = notPlanned(name);
    return nullptr;
  }
  return set_.create(it->second, err);
}

Error outputSetFiles::Adopt(const std::string& name, const std::string& madeAt) {
  auto it = planned_.find(name);
  if (it == planned_.end()) return notPlanned(name);
  set_.adopt(it->second, madeAt);
  return std::nullopt;
}

std::unique_ptr<outputFile> outputSetFiles::TakeOver(const std::string& name, std::unique_ptr<inputFile>* content,
                                                     Error* err) {
  auto it = planned_.find(name);
  if (it == planned_.end()) {
    *err = notPlanned(name);
    return nullptr;
  }
  return set_.takeOver(it->second, content, err);
}

fileId outputSetFiles::Id(const std::string& name) const {
  auto it = planned_.find(name);
  return it == planned_.end() ? fileId{} : set_.heldId(it->second);
}
