// Runs the quarnel binary on a real terminal (POSIX): a pty of a given
// width as its standard input, output and error.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "e2e/run_util.h"

// Runs quarnel with args in dir on a pty of cols columns; returns all it
// wrote and its exit code.
std::pair<std::string, int> runOnPty(const runDir& dir, std::vector<std::string> args, int cols);
