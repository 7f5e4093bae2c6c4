// Rules of Windows file names, as text only, so that both builds can test
// them: drive prefixes, the verbatim "\\?\" and device "\\.\" prefixes, the
// long-path form and the names that open a device instead of a file. The
// Windows platform layer applies them; other platforms have none of this.
#pragma once

#include <string>

#include "base/files.h"

namespace windowsNames {

// Length of a leading "\\?\" or "\\.\" (either slash), else 0. Such a path
// is passed on as typed: Windows does not clean it.
size_t verbatimPrefixLength(const std::string& path);

// Whether a colon after the drive names a stream of a file ("disk.img:evil").
bool namesStream(const std::string& path);
// Such a name refused as an output: "PATH names an alternate data stream,
// not a file"; nothing for any other name.
Error refuseStream(const std::string& path);

// A final path element without its drive: "D:disk.img" gives "disk.img",
// a bare drive "D:" gives "D"; anything else is returned as it is.
std::string withoutDrive(const std::string& element);

// The device that a file of this base name opens instead of a file (NUL,
// CON, PRN, AUX, COM1-9, LPT1-9, also with an extension or trailing
// blanks, any letter case), in upper case; empty for an ordinary name.
std::string reservedDeviceName(const std::string& baseName);

// What a "\\.\" path names when it is read as a device: a physical drive
// ("\\.\PhysicalDrive0", digits, any letter case) or a volume ("\\.\E:",
// a drive letter and nothing after it); none for anything else. Its output
// name is the final element, drive colon dropped: PhysicalDrive0, E.
deviceKind driveKind(const std::string& path);

// The "\\?\" form of a full path ("C:\x" or "\\server\share\x", '\'
// separated) that lifts the 260-character limit; other text is returned
// as it is.
std::wstring longPathForm(const std::wstring& fullPath);

}  // namespace windowsNames
