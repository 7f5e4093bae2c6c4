// An in-memory input file for the fuzz targets: hands out its bytes in reads
// of a chosen size and fails one read at a chosen offset, as a disk might.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/files.h"

class fuzzInputFile : public inputFile {
 public:
  fuzzInputFile(std::string data, size_t maxRead, std::optional<size_t> failAt)
      : data_(std::move(data)), maxRead_(maxRead), failAt_(failAt) {}

  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }

  readResult Read(std::span<uint8_t> buffer) override {
    readResult r;
    size_t end = std::min({data_.size(), pos_ + maxRead_, pos_ + buffer.size()});
    if (failAt_ && pos_ <= *failAt_ && *failAt_ < end) end = *failAt_;
    if (failAt_ && pos_ == *failAt_) {
      failAt_.reset();
      r.err = "read hashes.csv: Input/output error";
      return r;
    }
    if (pos_ == data_.size()) {
      r.eof = true;
      return r;
    }
    std::memcpy(buffer.data(), data_.data() + pos_, end - pos_);
    r.n = static_cast<int64_t>(end - pos_);
    pos_ = end;
    return r;
  }

  seekResult Seek(int64_t offset, seekFrom) override {
    pos_ = std::min(static_cast<size_t>(offset), data_.size());
    return seekResult{static_cast<int64_t>(pos_), std::nullopt};
  }

  statResult Stat() override { return statResult{{static_cast<int64_t>(data_.size())}, std::nullopt}; }

 private:
  std::string name_ = "hashes.csv";
  std::string data_;
  size_t pos_ = 0;
  size_t maxRead_;
  std::optional<size_t> failAt_;
};
