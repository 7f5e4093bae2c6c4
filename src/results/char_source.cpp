#include "results/char_source.h"

#include <span>
#include <string_view>

#include "results/utf8.h"

charSource::charSource(inputFile& in) : in_(in) { buffer_.reserve(kBufferSize); }

sourceChar charSource::next() {
  if (!started_) {
    started_ = true;
    if (Error err = skipByteOrderMark()) return sourceChar{0, false, err};
  }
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
  while (!eof_ && !pendingErr_ && !decidable()) readMore();
}

void charSource::readMore() {
  size_t used = buffer_.size();
  buffer_.resize(kBufferSize);
  auto space = std::span(reinterpret_cast<uint8_t*>(buffer_.data()) + used, kBufferSize - used);
  readResult r = in_.Read(space);
  buffer_.resize(used + static_cast<size_t>(r.n > 0 ? r.n : 0));
  eof_ = r.eof;
  pendingErr_ = r.err;
}

// PowerShell 5.1 and Notepad save text with a byte order mark; Out-File
// and ">" in PowerShell 5.1 write UTF-16, which no hash file line can be;
// other tools write UTF-16 without the mark.
Error charSource::skipByteOrderMark() {
  while (buffer_.size() < 3 && !eof_ && !pendingErr_) readMore();
  std::string_view head(buffer_);
  if (head.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  bool marked = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
  // Without a mark, UTF-16 shows in a zero byte beside the first character:
  // no line of text starts with one.
  bool unmarked = head.size() >= 2 && (head[0] == '\0' || head[1] == '\0');
  if (!marked && !unmarked) return std::nullopt;
  return in_.Name() +
         ": the file is UTF-16 text; save it as ASCII or UTF-8, e.g. in PowerShell with "
         "Set-Content -Encoding ascii or Out-File -Encoding ascii";
}
