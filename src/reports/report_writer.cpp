/*
 * Collects text and writes it out once 64 KiB are held; the remainder reaches the file only
 * through a final flush.
 */
#include "reports/report_writer.h"

#include <span>

textSink& textSink::operator<<(std::string_view text) {
  if (err_) return *this;
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) flush();
  return *this;
}

void textSink::flush() {
  if (err_ || buffer_.empty()) return;
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size());
  err_ = out_.Write(bytes).err;
  buffer_.clear();
}
