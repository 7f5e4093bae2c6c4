// Publishing several written files at once: each goes from its partial
// name to its name, and either every one does or none does.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

struct publication {
  std::string from;  // the written file (its partial name)
  std::string to;    // the name it gets
};

// Renames every file in order. An earlier file under a name is first given
// a second name (NAME.previous, a hard link: the name never goes missing);
// when a rename fails, every file renamed before goes back to its partial
// name and every earlier file to its name, and the error names what failed.
// The second names are removed once all are in place.
Error publishAll(const std::vector<publication>& files);
