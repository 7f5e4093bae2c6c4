/*
 * Takes the texts from strerror; both not-found cases share ENOENT and both directory cases share
 * EISDIR.
 */
#include <cerrno>
#include <cstring>

#include "testing/system_text.h"

std::string notFoundText() { return std::strerror(ENOENT); }

std::string pathNotFoundText() { return std::strerror(ENOENT); }

std::string directoryNotWritableText() { return std::strerror(EISDIR); }

std::string directoryNotReadableText() { return std::strerror(EISDIR); }
