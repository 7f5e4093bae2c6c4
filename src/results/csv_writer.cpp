#include "results/csv_writer.h"

#include <algorithm>

#include "results/utf8.h"

bool csvFieldNeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  // A line holding only \. ends the data in some database loaders.
  if (field == "\\.") return true;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  // Leading white space would be lost by readers that trim fields.
  return isWhiteSpace(decodeUtf8(field).ch);
}

std::string csvEncodeField(std::string_view field) {
  if (!csvFieldNeedsQuotes(field)) return std::string(field);
  std::string text = "\"";
  for (char c : field) {
    if (c == '"') {
      text += "\"\"";
    } else if (c == '\n') {
      text += "\r\n";
    } else if (c != '\r') {  // line ends inside a field are always CR LF
      text += c;
    }
  }
  return text + "\"";
}

csvWriter::csvWriter(outputFile& out) : out_(out) { buffer_.reserve(kBufferSize); }

Error csvWriter::write(const std::vector<std::string>& record) {
  std::string line;
  for (size_t i = 0; i < record.size(); i++) {
    if (i > 0) line += ',';
    line += csvEncodeField(record[i]);
  }
  put(line + "\r\n");
  return err_;
}

void csvWriter::flush() {
  if (!buffer_.empty()) writeOut();
}

Error csvWriter::error() const { return err_; }

void csvWriter::put(std::string_view bytes) {
  while (!bytes.empty() && !err_) {
    size_t n = std::min(bytes.size(), kBufferSize - buffer_.size());
    buffer_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (buffer_.size() == kBufferSize) writeOut();
  }
}

void csvWriter::writeOut() {
  if (err_) return;
  auto data = reinterpret_cast<const uint8_t*>(buffer_.data());
  err_ = out_.Write({data, buffer_.size()}).err;
  if (!err_) buffer_.clear();
}
