/*
 * Looks up Windows' own message for the error code that stands for each failure, with trailing
 * line ends and spaces removed.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "testing/system_text.h"

namespace {

// The system's message for code without its line end, as the platform
// layer reports it.
std::string systemMessage(DWORD code) {
  char text[512] = "";
  // IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are passed. On
  // failure the returned length is 0, giving an empty message.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() &&
         (message.back() == '\r' || message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

std::string notFoundText() { return systemMessage(ERROR_FILE_NOT_FOUND); }

std::string pathNotFoundText() { return systemMessage(ERROR_PATH_NOT_FOUND); }

std::string directoryNotWritableText() { return systemMessage(ERROR_ACCESS_DENIED); }

std::string directoryNotReadableText() { return systemMessage(ERROR_INVALID_FUNCTION); }
