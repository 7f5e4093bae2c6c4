// What the end-to-end helpers need from the operating system: running a
// program with captured streams and a second name for a file.
// process_util_posix.cpp is the POSIX version, process_util_win32.cpp the Windows
// one.
#pragma once

#include <string>
#include <vector>

struct runResult {
  std::string out;
  std::string err;
  int code = -1;  // exit code; 128 + signal number when killed by a signal
};

// Runs program in dir with argv (argv[0] first) and stdinText on standard
// input; captures standard output, standard error and the exit code.
runResult runProcess(const std::string& dir, const std::string& program,
                     const std::vector<std::string>& argv, const std::string& stdinText);

// Makes name another name for the existing file target (both absolute): a
// symbolic link on POSIX, a hard link on Windows, where symbolic links need
// a privilege.
void linkFile(const std::string& target, const std::string& name);
