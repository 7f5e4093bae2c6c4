#include "testing/fake_output.h"

#include <algorithm>
#include <utility>

fakeOutput::fakeOutput(std::string name) : name_(std::move(name)) {}

fakeOutput& fakeOutput::failAt(int64_t at, std::string text) {
  failAt_ = at;
  failText_ = std::move(text);
  return *this;
}

Error fakeOutput::Close() {
  closed_ = true;
  return std::nullopt;
}

writeResult fakeOutput::Write(std::span<const uint8_t> bytes) {
  sizes_.push_back(bytes.size());
  const char* p = reinterpret_cast<const char*>(bytes.data());
  int64_t end = static_cast<int64_t>(data_.size() + bytes.size());
  if (!failAt_ || end <= *failAt_) {
    data_.append(p, bytes.size());
    return writeResult{static_cast<int64_t>(bytes.size()), std::nullopt};
  }
  // With failAt_ at 10 and 8 bytes held, a write of 5 keeps 2 and the next write of 5 keeps none.
  // The floor of 0 covers data already past the limit.
  int64_t kept = std::max<int64_t>(*failAt_ - static_cast<int64_t>(data_.size()), 0);
  data_.append(p, static_cast<size_t>(kept));
  return writeResult{kept, failText_};
}

writeResult fakeOutput::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  sizes_.push_back(bytes.size());
  int64_t end = offset + static_cast<int64_t>(bytes.size());
  int64_t kept = failAt_ && end > *failAt_ ? std::max<int64_t>(*failAt_ - offset, 0) : end - offset;
  if (kept > 0) {
    if (data_.size() < static_cast<size_t>(offset + kept)) data_.resize(static_cast<size_t>(offset + kept));
    std::copy_n(bytes.data(), kept, data_.begin() + offset);
  }
  if (kept < static_cast<int64_t>(bytes.size())) return writeResult{kept, failText_};
  return writeResult{kept, std::nullopt};
}

Error fakeOutput::Sync() {
  ++syncs_;
  syncedSize_ = static_cast<int64_t>(data_.size());
  return std::nullopt;
}

Error fakeOutput::Truncate(int64_t size) {
  // The minimum keeps resize from padding the data when size is larger.
  data_.resize(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(data_.size()))));
  return std::nullopt;
}

namespace {

class borrowedOutput : public outputFile {
 public:
  explicit borrowedOutput(fakeOutput& file) : file_(file) {}
  Error Close() override { return file_.Close(); }
  const std::string& Name() const override { return file_.Name(); }
  writeResult Write(std::span<const uint8_t> bytes) override { return file_.Write(bytes); }
  writeResult WriteAt(int64_t offset, std::span<const uint8_t> bytes) override {
    return file_.WriteAt(offset, bytes);
  }
  Error Sync() override { return file_.Sync(); }
  Error Truncate(int64_t size) override { return file_.Truncate(size); }

 private:
  fakeOutput& file_;
};

}  // namespace

std::unique_ptr<outputFile> handOver(fakeOutput& file) { return std::make_unique<borrowedOutput>(file); }
