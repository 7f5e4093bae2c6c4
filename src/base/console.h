// What the program takes from and gives to its console: the arguments,
// lines of standard input, the two output streams and the console's width.
// One implementation per platform (console_posix.cpp, console_win32.cpp).
#pragma once

#include <optional>
#include <string>

namespace platform {

// Replaces argv by the arguments in UTF-8 where the system hands them over
// in another form (Windows: UTF-16). Called once, first thing in main.
void utf8Args(int& argc, char**& argv);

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

}  // namespace platform
