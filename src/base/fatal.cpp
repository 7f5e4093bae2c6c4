#include "base/fatal.h"

#include <cstdarg>
#include <cstdlib>

#include "base/platform.h"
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

[[noreturn]] void report(const std::string& prefix, const std::string& message) {
  std::string line = prefix + programPathStorage() + ": error: " + message + "\n";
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

void checkErr(const Error& err) {
  if (err) fatal(*err);
}

void lnCheckErr(const Error& err) {
  if (err) lnfatal(*err);
}

void setFatalHookForTesting(fatalHook hook) { hookStorage() = std::move(hook); }
