// An in-memory outputFile that keeps what was written and can fail at a
// chosen byte: the write that would carry the file past byte N keeps the
// bytes before N (as a full disk would) and fails. Truncate cuts the data
// back; Sync notes the size it put on the device. WriteAt writes by
// position (the bytes between fill with zeros) and fails at byte N too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"

class fakeOutput : public outputFile {
 public:
  explicit fakeOutput(std::string name = "out.csv");

  fakeOutput& failAt(int64_t at, std::string text);

  const std::string& data() const { return data_; }
  // The size of every Write call, failed ones included.
  const std::vector<size_t>& writeSizes() const { return sizes_; }
  bool closed() const { return closed_; }
  int syncs() const { return syncs_; }
  // The size of the file at its last Sync; -1 before any.
  int64_t syncedSize() const { return syncedSize_; }

  Error Close() override;
  const std::string& Name() const override { return name_; }
  writeResult Write(std::span<const uint8_t> bytes) override;
  writeResult WriteAt(int64_t offset, std::span<const uint8_t> bytes) override;
  Error Sync() override;
  Error Truncate(int64_t size) override;

 private:
  std::string name_;
  std::string data_;
  std::vector<size_t> sizes_;
  std::optional<int64_t> failAt_;
  std::string failText_;
  bool closed_ = false;
  int syncs_ = 0;
  int64_t syncedSize_ = -1;
};

// An outputFile for code that takes ownership of its files; it writes to
// file, which the test keeps and inspects.
std::unique_ptr<outputFile> handOver(fakeOutput& file);
