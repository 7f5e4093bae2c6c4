// Files by name: opening, creating, checking, renaming and appending. One
// implementation per platform (file_system_posix.cpp, file_system_win32.cpp).
// Failed operations give the platform's text in the form "open PATH:
// reason" (the verb, the path as typed, the reason).
#pragma once

#include <functional>
#include <memory>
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
// missing file is created exclusively, closed and removed again. With
// replaced, an existing file must also be one that a rename may replace
// now: on Windows, no other program holds it open without letting it be
// deleted (a spreadsheet showing it, say).
Error probeWritable(const std::string& path, bool replaced = false);

// True when both paths name the same existing file (through any path or
// link). False when either does not exist.
bool sameFile(const std::string& a, const std::string& b);

// Appends text to the file at path in one write (created if missing, never
// truncated) and syncs it to disk before closing.
Error appendDurably(const std::string& path, const std::string& text);

}  // namespace platform
