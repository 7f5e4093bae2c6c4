// What the Windows files of the platform layer share; included by them
// and by the Windows files of other subsystems (media/*_win32.cpp) only. Win32 handles throughout, so every byte is read and written as it
// is (no text-mode CR LF rewriting) and offsets are 64-bit. Texts are UTF-8
// inside the program and UTF-16 at every system call (the wide "W"
// functions only: an ANSI function would map a name it cannot represent to
// a look-alike, "best fit"). Long paths are passed in their "\\?\" form.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>

#include "base/files.h"

namespace platform {

std::wstring widen(const std::string& text);
std::string narrow(const wchar_t* text, size_t size);

// path made full against the working directory; path itself on failure.
std::wstring fullPath(const std::wstring& path);

// The name handed to the system for path: as typed while the full path is
// short, else the full path in its "\\?\" form. A typed "\\?\" or
// "\\.\" path is taken as it is.
std::wstring systemPath(const std::string& path);

// The system's message for code, without the trailing line end.
std::string systemMessage(DWORD code);

// "OP PATH: reason" with the system's message for code.
std::string osError(const char* op, const std::string& path, DWORD code);

// True for a read failure of the medium itself (ERROR_CRC,
// ERROR_SECTOR_NOT_FOUND, ERROR_IO_DEVICE and the like): the bytes at the
// offset reached cannot be read, while the file or drive stays usable
// (readResult::unreadable).
bool mediaError(DWORD code);

inline bool isValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Closes h once; later calls report an invalid handle, as a second close
// does on POSIX.
Error closeOnce(HANDLE& h, const std::string& name);

fileStatus statusOf(const BY_HANDLE_FILE_INFORMATION& info);

// The open files on a handle, which they own from now on
// (open_files_win32.cpp).
std::unique_ptr<inputFile> fileInput(HANDLE h, const std::string& path);
std::unique_ptr<outputFile> fileOutput(HANDLE h, const std::string& path);

// Opens the drive or volume at path (a "\\.\" name of that kind) as an
// input (devices_win32.cpp).
std::unique_ptr<inputFile> openDrive(const std::string& path, deviceKind kind, Error* err);

}  // namespace platform
