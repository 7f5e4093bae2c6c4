// Letter case of user-typed words (hash names, extensions, answers, sizes).
// Only the ASCII letters a-z and A-Z change; every other byte stays as is.
#pragma once

#include <string>

std::string lowerCase(const std::string& text);
std::string upperCase(const std::string& text);
