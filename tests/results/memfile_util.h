// In-memory files for the result-file tests: an input that hands out its
// bytes in reads of a chosen size and can fail once at a chosen offset, and
// an output that records what reached it and can fail a chosen write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "testing/fatal_catcher.h"

class memInputFile : public inputFile {
 public:
  explicit memInputFile(std::string data, size_t maxRead = SIZE_MAX);
  // Reads stop short at offset; the first read there fails with text, and
  // reading goes on normally after it.
  void failOnceAt(size_t offset, std::string text);
  // Sizes of the buffers that Read was asked to fill.
  const std::vector<size_t>& readRequests() const { return requests_; }

  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  readResult Read(std::span<uint8_t> buffer) override;
  seekResult Seek(int64_t offset, seekFrom whence) override;
  statResult Stat() override;

 private:
  std::string name_ = "hashes.csv";
  std::string data_;
  size_t pos_ = 0;
  size_t maxRead_;
  std::optional<size_t> failAt_;
  std::string failText_;
  std::vector<size_t> requests_;
};

class memOutputFile : public outputFile {
 public:
  // Write call number n (counted from 0) fails with text and writes nothing.
  void failWrite(size_t n, std::string text);
  const std::string& data() const { return data_; }
  const std::vector<size_t>& writeSizes() const { return sizes_; }

  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  writeResult Write(std::span<const uint8_t> bytes) override;

 private:
  std::string name_ = "out.csv";
  std::string data_;
  std::vector<size_t> sizes_;
  std::optional<size_t> failAt_;
  std::string failText_;
};

