// The platform's side of the files a run writes: which names lead to the
// same file, files created exclusively and held against other runs, the
// renames and links that publish them, and the case log's checked append.
// One implementation per platform (output_files_posix.cpp,
// output_files_win32.cpp). Error texts as in platform.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/files.h"

namespace platform {

// What a name leads to, as the file system compares names: the folder it is
// in (through any spelling of the folder: "..", links, and on Windows 8.3
// names and letter case), the final element as the file system matches it
// (on Windows without trailing dots and spaces, in upper case), and the
// file it names now, links followed, if there is one.
struct nameKey {
  fileId folder;
  std::string element;
  fileId file;
};

// The key of path. Fails when the folder does not exist ("stat FOLDER:
// reason") and, on Windows, for an alternate data stream: "PATH names an
// alternate data stream, not a file".
Error keyOfName(const std::string& path, nameKey* key);

// Whether two keys lead to one file: the same name in the same folder, or
// the same existing file.
bool sameKey(const nameKey& a, const nameKey& b);

// A file this run creates and holds until the object goes: created
// exclusively, never through a link, and locked (flock / LockFileEx) so
// that another run that meets the name refuses it. The lock goes with the
// process, so a name left by a dead run is free to be replaced.
class heldFile {
 public:
  virtual ~heldFile() = default;
  virtual const std::string& Name() const = 0;
  virtual fileId Id() const = 0;
  // A writer on the same open file; closing it keeps the hold.
  virtual std::unique_ptr<outputFile> Writer(Error* err) = 0;
};

// Creates path exclusively (O_CREAT|O_EXCL|O_NOFOLLOW; CREATE_NEW with
// FILE_FLAG_OPEN_REPARSE_POINT) and locks it. An existing file of that name
// that no live run holds (a dead run's, or a link) is removed first; one
// that another run holds gives "PATH is being written by another run,
// refusing to take it over".
std::unique_ptr<heldFile> createHeld(const std::string& path, Error* err);

// Takes over the partial file an earlier run left, to continue it: an
// existing regular file, opened without following a link (a link gives
// "PATH is a symbolic link, refusing to follow it"), locked as createHeld
// locks, and still under its name once locked. A file that another live
// run holds gives the refusal of createHeld. *content reads the file from
// its start; the writer of the returned file writes where its last Truncate
// left it. No file of that name gives nullptr and no error.
std::unique_ptr<heldFile> takeOverHeld(const std::string& path, std::unique_ptr<inputFile>* content, Error* err);

// Removes the name (a link, not its target). Error text "remove PATH: reason".
Error removeName(const std::string& path);

// True when a directory entry of that name exists (a dangling link too).
bool nameExists(const std::string& path);

// Gives the existing file a second name that must be free (a hard link).
// Error text "link PATH: reason"; fails where the file system has none.
Error linkName(const std::string& existing, const std::string& name);

// Moves from to to in one step, replacing what to named, and puts the
// change on the device. Error text "rename FROM: reason".
Error moveName(const std::string& from, const std::string& to);

// A file appended to in whole records: the case log.
class appendedFile {
 public:
  virtual ~appendedFile() = default;
  // Appends text and puts it on the device; a failure cuts the file back
  // to where it was, so the file holds whole records only.
  virtual Error Append(const std::string& text) = 0;
  // Cuts off what Append added (if nothing was appended after it since).
  virtual Error Withdraw() = 0;
};

// Opens path for appending (created if missing), without following a link
// at its final element ("PATH is a symbolic link, refusing to follow it"),
// waits for other runs that append to it, and shows the opened file to
// check before anything is written.
using openedCheck = std::function<Error(const fileId&)>;
std::unique_ptr<appendedFile> openAppended(const std::string& path, const openedCheck& check, Error* err);

// Tests only: called with a stage ("create", "append", "publish") and the
// path, just before the platform acts on the name, to plant a link or
// another run there.
using nameSeam = std::function<void(const std::string& stage, const std::string& path)>;
void setNameSeamForTesting(nameSeam seam);
// Calls the seam, if a test has set one (output_files.cpp).
void atNameSeam(const std::string& stage, const std::string& path);

}  // namespace platform
