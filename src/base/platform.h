// Every operating-system call the program makes. One implementation per
// platform (platform_posix.cpp, platform_win32.cpp); nothing else includes
// system headers. Failed file operations give the platform's text in the
// form "open PATH: reason" (the verb, the path as typed, the reason).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/files.h"

namespace platform {

// Opens a file read-only, in binary mode, with 64-bit offsets.
std::unique_ptr<inputFile> openRead(const std::string& path, Error* err);

// Opens an image or hash file that the program reads: a regular file or a
// block device (a drive or volume on Windows); a directory opens, for the
// callers' own message. Anything else (a FIFO, a socket, a character
// device) is refused without waiting on it: "PATH is not a regular file or
// block device". A device's Stat() gives the device's size.
std::unique_ptr<inputFile> openInput(const std::string& path, Error* err);

// Creates or truncates a file for writing with default permissions; never
// waits on a FIFO (one without a reader fails at once).
std::unique_ptr<outputFile> create(const std::string& path, Error* err);

// Called with the status of the file that a name leads to at the moment of
// opening it; an error refuses the file.
using fileCheck = std::function<Error(const fileStatus&)>;

// As create, but special files are refused (refuseSpecialFile), and an
// existing file is first opened without truncation and shown to check; only
// if it passes is it truncated. A link planted under
// path in the meantime thus cannot make the program overwrite a file that
// check protects.
std::unique_ptr<outputFile> createChecked(const std::string& path, const fileCheck& check,
                                          Error* err);

// The one rule for which kinds of file the program reads and writes: an
// existing path that is neither a regular file nor a directory (a FIFO, a
// socket, a device) gives "PATH is not a regular file". A path that does not
// exist passes.
Error refuseSpecialFile(const std::string& path);

// Gives the file from its other name to in one atomic step, replacing an
// earlier file of that name only then, and puts the change on the storage
// device. Error text "rename FROM: reason".
Error replaceFile(const std::string& from, const std::string& to);

// Status of a path (follows links). Error text "stat PATH: reason".
statResult statPath(const std::string& path);

// Probes that a file can be written under path without changing anything:
// an existing file is opened for writing without truncation and closed (a
// special file is refused without opening it, see refuseSpecialFile); a
// missing file is created exclusively, closed and removed again.
Error probeWritable(const std::string& path);

// True when both paths name the same existing file (through any path or
// link). False when either does not exist.
bool sameFile(const std::string& a, const std::string& b);

// True where '\' separates path elements as well as '/' (Windows).
bool backslashSeparates();

// Replaces argv by the arguments in UTF-8 where the system hands them over
// in another form (Windows: UTF-16). Called once, first thing in main.
void utf8Args(int& argc, char**& argv);

// A final path element as an output name may use it: without a drive
// prefix where paths have drives ("D:disk.img" gives "disk.img").
std::string withoutDrive(const std::string& element);

// Length of a prefix that makes the rest of path verbatim ("\\?\" and
// "\\.\" on Windows), else 0: such a path must not be cleaned.
size_t verbatimPrefixLength(const std::string& path);

// The device a file of this base name would open instead of a file (NUL,
// CON, COM1.txt ... on Windows); empty where the name is an ordinary file.
std::string reservedDeviceName(const std::string& baseName);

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

// The computer's name (UTF-8); empty when the system does not say.
std::string hostName();

// path made absolute against the working directory, links left as they are;
// path itself when that fails.
std::string absolutePath(const std::string& path);

// The build of the program: operating-system family and processor, e.g.
// "linux x86_64".
std::string buildName();

// Appends text to the file at path in one write (created if missing, never
// truncated) and syncs it to disk before closing.
Error appendDurably(const std::string& path, const std::string& text);

// From now on Ctrl-C, SIGINT and SIGTERM (console control events on
// Windows) only request an interruption (base/interruption.h); a second
// one ends the process at once with kFatalExitCode.
void catchInterruption();

// Ends the process at once with code, without running destructors.
[[noreturn]] void exitNow(int code);

}  // namespace platform
