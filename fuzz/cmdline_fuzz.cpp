// Fuzzes the command-line parser over quarnel's own command line: the words
// are the input split at NUL bytes. Parsing never ends the process: help,
// version and completions come back as exit requests, errors as values, and
// a fatal report would be thrown by the hook (and abort as a finding).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "cli/definition.h"
#include "flags/parser.h"

namespace {

struct fatalThrown {};

std::vector<std::string> wordsOf(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; i++) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  // Argument files are read from disk with a blocking open: a word naming
  // a FIFO on the machine would stall the fuzzer.
  std::erase_if(words, [](const std::string& w) { return !w.empty() && w[0] == '@'; });
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setFatalHookForTesting([](const std::string&) { throw fatalThrown{}; });
  commandLine line;
  try {
    flags::parse(line.app, wordsOf(data, size));
  } catch (const fatalThrown&) {
    std::abort();  // the parser reports its errors as values
  }
  return 0;
}
