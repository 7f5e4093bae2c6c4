#include "results/char_source.h"

#include <span>
#include <string_view>

#include "results/utf8.h"

charSource::charSource(inputFile& in) : in_(in) { buffer_.reserve(kBufferSize); }

sourceChar charSource::next() {
  sourceChar c = take();
  if (c.ch == '\r' && !c.eof && !c.err && nextIsLf()) return take();
  return c;
}

// Decodes the next character, reading more when the buffer ends inside one.
sourceChar charSource::take() {
  if (!decidable()) fill();
  if (pos_ == buffer_.size()) {
    sourceChar end;
    end.eof = !pendingErr_;
    end.err = pendingErr_;
    eof_ = false;
    pendingErr_.reset();
    return end;
  }
  utf8Char u = decodeUtf8(std::string_view(buffer_).substr(pos_));
  pos_ += u.size;
  return sourceChar{u.ch, false, std::nullopt};
}

bool charSource::nextIsLf() {
  if (pos_ == buffer_.size()) fill();
  return pos_ < buffer_.size() && buffer_[pos_] == '\n';
}

bool charSource::decidable() const {
  return utf8Decidable(std::string_view(buffer_).substr(pos_));
}

// Keeps the unread bytes and reads behind them until the next character can
// be decoded or the input ends; a character may span two reads.
void charSource::fill() {
  buffer_.erase(0, pos_);
  pos_ = 0;
  while (!eof_ && !pendingErr_ && !decidable()) {
    size_t used = buffer_.size();
    buffer_.resize(kBufferSize);
    auto space = std::span(reinterpret_cast<uint8_t*>(buffer_.data()) + used, kBufferSize - used);
    readResult r = in_.Read(space);
    buffer_.resize(used + static_cast<size_t>(r.n > 0 ? r.n : 0));
    eof_ = r.eof;
    pendingErr_ = r.err;
  }
}
