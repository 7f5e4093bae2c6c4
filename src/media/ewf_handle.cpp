#include "media/ewf_handle.h"

#include <mutex>

#include "media/ewf_names.h"

namespace {

constexpr size_t kErrorText = 8192;

// Every line of libewf's trace, innermost first, the full stops gone.
std::vector<std::string> traceLines(libewf_error_t*& error) {
  std::vector<std::string> lines;
  if (!error) return lines;
  std::vector<char> text(kErrorText);
  int n = libewf_error_backtrace_sprint(error, text.data(), text.size());
  libewf_error_free(&error);
  std::string all = n > 0 ? std::string(text.data()) : std::string();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    while (!line.empty() && (line.back() == '.' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

ewfFailure takeFailure(libewf_error_t*& error) {
  std::vector<std::string> lines = traceLines(error);
  if (lines.empty()) return {"unknown error", ""};
  return {lines.back(), lines.front()};
}

std::string takeError(libewf_error_t*& error) {
  if (!error) return "unknown error";
  std::vector<char> text(1024);
  int n = libewf_error_sprint(error, text.data(), text.size());
  libewf_error_free(&error);
  std::string all = n > 0 ? std::string(text.data()) : std::string("unknown error");
  while (!all.empty() && (all.back() == '\n' || all.back() == '.')) all.pop_back();
  size_t lastLine = all.find_last_of('\n');
  return lastLine == std::string::npos ? all : all.substr(lastLine + 1);
}

ewfHandle::~ewfHandle() {
  if (!handle_) return;
  libewf_handle_close(handle_, nullptr);
  libewf_handle_free(&handle_, nullptr);
}

// Opening reads the header's dates through the C library's time zone
// state (tzset), which is no library's to share: one open at a time, a cost
// paid once per worker.
Error ewfHandle::open(const std::vector<std::string>& segments, std::string* cause) {
  static std::mutex opening;
  std::lock_guard<std::mutex> lock(opening);
  libewf_error_t* error = nullptr;
  if (libewf_handle_initialize(&handle_, &error) != 1) return takeError(error);
  if (ewfOpen(handle_, segments, &error) != 1) {
    ewfFailure failure = takeFailure(error);
    if (cause) *cause = failure.cause;
    return failure.outer;
  }
  // Dates are formatted when a header value is read: ISO 8601, in the
  // local time that libewf converts to.
  libewf_handle_set_header_values_date_format(handle_, LIBEWF_DATE_FORMAT_ISO8601, nullptr);
  return std::nullopt;
}
