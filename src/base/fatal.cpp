#include "base/fatal.h"

#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "base/console.h"
#include "base/process.h"
#include "base/strings.h"

namespace {

std::string& programPathStorage() {
  static std::string path = "quarnel";
  return path;
}

fatalHook& hookStorage() {
  static fatalHook hook;
  return hook;
}

// A report is one line, whatever a path or a quoted text holds: control
// characters are shown escaped (\n, \r, \t, \xHH); everything else as is.
std::string escapeControls(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Unsigned bytes from 0x80 up pass unchanged, so UTF-8 text stays intact.
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
    } else if (c == '\n' || c == '\r' || c == '\t') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else {
      // The high half comes first: byte 0x1b gives digits 1 and b, so \x1b.
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

fatalObserver& observerStorage() {
  static fatalObserver observer;
  return observer;
}

// Held from the first report until the process ends: one report ends it.
std::recursive_mutex& endingMutex() {
  static std::recursive_mutex mu;
  return mu;
}

[[noreturn]] void report(const std::string& prefix, const std::string& message, const std::string& note = "") {
  std::unique_lock<std::recursive_mutex> ending(endingMutex());
  if (fatalObserver observer = std::exchange(observerStorage(), nullptr)) observer(message);
  std::string line =
      prefix + escapeControls(programPathStorage()) + ": error: " + escapeControls(message) + "\n";
  if (!note.empty()) line += escapeControls(note) + "\n";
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
  std::string message = formatStringV(format, args);
  va_end(args);
  fatal(message);
}

void lnfatal(const std::string& message) { report("\n", message); }

void lnfatalf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatStringV(format, args);
  va_end(args);
  lnfatal(message);
}

void fatalWithNote(const std::string& message, const std::string& note, bool newlineFirst) {
  report(newlineFirst ? "\n" : "", message, note);
}

void checkErr(const Error& err) {
  if (err) fatal(*err);
}

void lnCheckErr(const Error& err) {
  if (err) lnfatal(*err);
}

void setFatalObserver(fatalObserver observer) {
  // Waits while another thread is reporting.
  std::lock_guard<std::recursive_mutex> ending(endingMutex());
  observerStorage() = std::move(observer);
}

void setFatalHookForTesting(fatalHook hook) { hookStorage() = std::move(hook); }
