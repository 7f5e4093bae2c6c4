// The name afflib opens a file by. It takes names narrow, as the C
// library's open() does: on Windows that is the ANSI code page, which holds
// few of the names a UTF-8 path may spell, and maps the others to
// look-alikes ("best fit"). Names are UTF-8 here.
#pragma once

#include <string>

#include "base/error.h"

// The narrow name that opens path: path itself on POSIX; on Windows, path
// in the ANSI code page when it spells it exactly, and a refusal naming
// the code page when it does not.
Error affLibraryName(const std::string& path, std::string* name);
