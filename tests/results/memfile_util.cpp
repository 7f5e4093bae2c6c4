/*
 * Both classes keep their failure as an optional position, a byte offset for the input and a call
 * number for the output, which is compared on each call.
 */
#include "results/memfile_util.h"

#include <algorithm>
#include <cstring>


memInputFile::memInputFile(std::string data, size_t maxRead)
    : data_(std::move(data)), maxRead_(maxRead) {}

void memInputFile::failOnceAt(size_t offset, std::string text) {
  failAt_ = offset;
  failText_ = std::move(text);
}

readResult memInputFile::Read(std::span<uint8_t> buffer) {
  requests_.push_back(buffer.size());
  readResult r;
  // Clearing failAt_ makes the failure happen once; pos_ is unchanged, so the next read continues
  // with the same byte.
  if (failAt_ && pos_ >= *failAt_) {
    failAt_.reset();
    r.err = failText_;
    return r;
  }
  size_t n = std::min({buffer.size(), maxRead_, data_.size() - pos_});
  // Ends the read at the failure offset so that none jumps over it: with failAt_ 8 and pos_ 0 a
  // large buffer gets at most 8 bytes.
  if (failAt_) n = std::min(n, *failAt_ - pos_);
  if (n == 0) {
    r.eof = true;
    return r;
  }
  std::memcpy(buffer.data(), data_.data() + pos_, n);
  pos_ += n;
  r.n = static_cast<int64_t>(n);
  return r;
}

seekResult memInputFile::Seek(int64_t offset, seekFrom from) {
  int whence = static_cast<int>(from);
  int64_t here = static_cast<int64_t>(pos_), end = static_cast<int64_t>(data_.size());
  int64_t base = whence == 0 ? 0 : whence == 1 ? here : end;
  pos_ = static_cast<size_t>(base + offset);
  return seekResult{static_cast<int64_t>(pos_), std::nullopt};
}

statResult memInputFile::Stat() {
  return statResult{fileStatus{static_cast<int64_t>(data_.size()), false}, std::nullopt};
}

void memOutputFile::failWrite(size_t n, std::string text) {
  failAt_ = n;
  failText_ = std::move(text);
}

writeResult memOutputFile::Write(std::span<const uint8_t> bytes) {
  // Taken before the push, so the first call is number 0; a failing call is recorded too.
  size_t call = sizes_.size();
  sizes_.push_back(bytes.size());
  if (failAt_ && call == *failAt_) return writeResult{0, failText_};
  data_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return writeResult{static_cast<int64_t>(bytes.size()), std::nullopt};
}
