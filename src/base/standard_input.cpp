#include "base/standard_input.h"

#include <algorithm>
#include <cstring>

readResult streamedInput::readMore(std::span<uint8_t> buffer) {
  readResult r;
  while (static_cast<size_t>(r.n) < buffer.size() && !ended()) {
    readResult one = platform::readStandardInputOnce(buffer.subspan(static_cast<size_t>(r.n)));
    r.n += one.n;
    if (one.err) {
      r.err = std::move(one.err);
      break;
    }
    if (one.n == 0) ended_.store(true);
  }
  return r;
}

readResult streamedInput::Read(std::span<uint8_t> buffer) {
  readResult r;
  size_t early = std::min(first_.size(), buffer.size());
  if (early > 0) {
    std::memcpy(buffer.data(), first_.data(), early);
    first_.erase(first_.begin(), first_.begin() + static_cast<std::ptrdiff_t>(early));
    r.n = static_cast<int64_t>(early);
  }
  readResult more = readMore(buffer.subspan(early));
  r.n += more.n;
  r.err = std::move(more.err);
  r.eof = r.n == 0 && !r.err && ended();
  position_ += r.n;
  return r;
}

seekResult streamedInput::Seek(int64_t offset, seekFrom whence) {
  int64_t to = whence == seekFrom::start ? offset : whence == seekFrom::current ? position_ + offset : -1;
  if (to == position_) return seekResult{position_, std::nullopt};
  return seekResult{0, "seek " + name_ + ": it is read once, in order, as it comes"};
}

statResult streamedInput::Stat() {
  statResult r;
  r.status = fileStatus(position_, false, platform::standardInputId());
  return r;
}

Error streamedInput::awaitFirstByte(bool* empty) {
  first_.resize(1);
  readResult r = readMore(first_);
  first_.resize(static_cast<size_t>(r.n));
  *empty = r.n == 0 && !r.err;
  return r.err;
}

std::unique_ptr<streamedInput> openStandardInput() { return std::make_unique<streamedInput>(); }
