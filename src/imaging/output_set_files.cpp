#include "imaging/output_set_files.h"

#include "base/strings.h"

namespace {

std::string notPlanned(const std::string& name) {
  return formatString("image file %s is not among the outputs checked before reading.", name.c_str());
}

}  // namespace

void outputSetFiles::plan(const std::vector<std::string>& names, const std::string& noun) {
  noun_ = noun;
  for (const std::string& name : names) planned_[name] = set_.add(noun, name);
}

Error outputSetFiles::outputOf(const std::string& name, size_t* output) {
  auto it = planned_.find(name);
  if (it != planned_.end()) {
    *output = it->second;
    return std::nullopt;
  }
  if (!growing_) return notPlanned(name);
  if (Error err = set_.addChecked(noun_, name, output)) return err;
  planned_[name] = *output;
  return std::nullopt;
}

std::unique_ptr<outputFile> outputSetFiles::Create(const std::string& name, Error* err) {
  size_t output = 0;
  *err = outputOf(name, &output);
  if (*err) return nullptr;
  return set_.create(output, err);
}

Error outputSetFiles::Adopt(const std::string& name, const std::string& madeAt) {
  size_t output = 0;
  if (Error err = outputOf(name, &output)) return err;
  set_.adopt(output, madeAt);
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
