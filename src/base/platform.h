// Every operating-system call the program makes. One implementation per
// platform (platform_posix.cpp, platform_win32.cpp); nothing else includes
// system headers. Failed file operations give the platform's text in the
// form "open PATH: reason" (the verb, the path as typed, the reason).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/files.h"

namespace platform {

// Opens a file read-only, in binary mode, with 64-bit offsets.
std::unique_ptr<inputFile> openRead(const std::string& path, Error* err);

// Creates or truncates a file for writing with default permissions.
std::unique_ptr<outputFile> create(const std::string& path, Error* err);

// Gives the file from its other name to in one atomic step, replacing an
// earlier file of that name only then, and puts the change on the storage
// device. Error text "rename FROM: reason".
Error replaceFile(const std::string& from, const std::string& to);

// Status of a path (follows links). Error text "stat PATH: reason".
statResult statPath(const std::string& path);

// Probes that a file can be written under path without changing anything:
// an existing file is opened for writing without truncation and closed; a
// missing file is created exclusively, closed and removed again.
Error probeWritable(const std::string& path);

// True when both paths name the same existing file (through any path or
// link). False when either does not exist.
bool sameFile(const std::string& a, const std::string& b);

// True where '\' separates path elements as well as '/' (Windows).
bool backslashSeparates();

// Width in columns of the console that standard output writes to; 0 when
// standard output is not a console.
int consoleWidth();

// Reads one line from standard input, without its line end. nullopt on
// end of input or a read failure.
std::optional<std::string> readStdinLine();

// Writes bytes to standard output / standard error at once (unbuffered);
// failures are ignored (a closed pipe must not kill the program).
void writeStdout(const std::string& text);
void writeStderr(const std::string& text);

// Called once at start: a write to a closed pipe must not end the process.
void initProcess();

// From now on Ctrl-C, SIGINT and SIGTERM (console control events on
// Windows) only request an interruption (base/interruption.h); a second
// one ends the process at once with kFatalExitCode.
void catchInterruption();

// Ends the process at once with code, without running destructors.
[[noreturn]] void exitNow(int code);

}  // namespace platform
