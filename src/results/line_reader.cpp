#include "results/line_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 16;

}  // namespace

lineReader::lineReader(inputFile& in) : in_(in), buffer_(kBufferSize) {}

// False once nothing more can be read: the end, or a failure in err_.
bool lineReader::fill() {
  if (eof_ || err_) return false;
  readResult r = in_.Read(buffer_);
  // The bytes a failing read delivers come before its failure.
  pos_ = 0;
  end_ = static_cast<size_t>(std::max<int64_t>(r.n, 0));
  if (r.err) {
    err_ = r.err;
  } else if (r.eof || r.n == 0) {
    eof_ = true;
  }
  return end_ > 0;
}

textLine lineReader::next() {
  line_.clear();
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !fill()) break;
    any = true;
    const uint8_t* from = buffer_.data() + pos_;
    const void* lf = std::memchr(from, '\n', end_ - pos_);
    size_t n = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - from) : end_ - pos_;
    size_t room = kMaxLine - std::min(kMaxLine, line_.size());
    line_.append(reinterpret_cast<const char*>(from), std::min(n, room));
    pos_ += lf ? n + 1 : n;
    if (lf) {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      return textLine{line_, false, std::nullopt};
    }
  }
  if (err_) return textLine{{}, false, err_};
  if (!any && line_.empty()) return textLine{{}, true, std::nullopt};
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return textLine{line_, false, std::nullopt};
}

Error lineReader::rewind() {
  pos_ = end_ = 0;
  eof_ = false;
  err_.reset();
  return in_.Seek(0, seekFrom::start).err;
}
