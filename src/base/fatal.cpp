#include "base/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/platform.h"

namespace {

std::string& programPathStorage() {
  static std::string path = "quarnel";
  return path;
}

fatalHook& hookStorage() {
  static fatalHook hook;
  return hook;
}

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<size_t>(n));
}

// A report is one line, whatever a path or a quoted text holds: control
// characters are shown escaped (\n, \r, \t, \xHH); everything else as is.
std::string escapeControls(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
    } else if (c == '\n' || c == '\r' || c == '\t') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else {
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

[[noreturn]] void report(const std::string& prefix, const std::string& message) {
  std::string line =
      prefix + escapeControls(programPathStorage()) + ": error: " + escapeControls(message) + "\n";
  if (hookStorage()) {
    hookStorage()(line);
    std::abort();  // a hook must not return
  }
  platform::writeStdout(line);
  platform::exitNow(kFatalExitCode);
}

}  // namespace

void setProgramPath(const std::string& argv0) { programPathStorage() = argv0; }

const std::string& programPath() { return programPathStorage(); }

void fatal(const std::string& message) { report("", message); }

void fatalf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = vformat(format, args);
  va_end(args);
  fatal(message);
}

void lnfatal(const std::string& message) { report("\n", message); }

void lnfatalf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = vformat(format, args);
  va_end(args);
  lnfatal(message);
}

void checkErr(const Error& err) {
  if (err) fatal(*err);
}

void lnCheckErr(const Error& err) {
  if (err) lnfatal(*err);
}

int64_t fileSize(inputFile& input) {
  statResult st = input.Stat();
  checkErr(st.err);
  return st.status.size;
}

std::string formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = vformat(format, args);
  va_end(args);
  return s;
}

void setFatalHookForTesting(fatalHook hook) { hookStorage() = std::move(hook); }
