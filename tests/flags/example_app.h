// A small application of the flags tests' own: the commands pack (options
// with and without a default, a hidden option, a rest argument with
// completion hints) and check (multi-line help), beside the built-ins.
#pragma once

#include <string>
#include <vector>

#include "flags/parser.h"

struct exampleApp {
  exampleApp();
  exampleApp(const exampleApp&) = delete;
  exampleApp& operator=(const exampleApp&) = delete;

  std::string size;
  std::string out;
  std::string secret;
  std::string input;
  std::vector<std::string> kinds;
  std::string report;
  std::string list;
  flags::application app;
};
