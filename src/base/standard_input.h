// Standard input as an image source (acquire -): a pipe from ssh or
// netcat, or a redirected file, read once, in order, as the bytes come. Its
// size is known only at its end: a read that comes up short is the end of
// the image, a read that fails is an error. Read as bytes on every
// platform (no text mode, no line-end translation).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"

// What the program calls standard input in its messages, the case log and
// the reports.
inline constexpr const char* kStandardInputName = "standard input";

// The word that names standard input on the command line.
inline constexpr const char* kStandardInputWord = "-";

namespace platform {

// One read of standard input of at most buffer.size() bytes, as bytes; n
// of 0 without an error is its end (standard_input_posix.cpp, _win32.cpp).
// On POSIX a read still waiting for bytes when an interruption is
// requested gives up with kInterrupted as its error.
readResult readStandardInputOnce(std::span<uint8_t> buffer);

// Which file standard input is, where the system tells (a redirected file:
// then no output may be it); not known for a pipe on Windows.
fileId standardInputId();

// Standard input is a terminal (a console on Windows): what it gives is
// typed, not a disk's bytes.
bool standardInputIsTerminal();

}  // namespace platform

class streamedInput : public inputFile {
 public:
  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  // Fills buffer unless the input ends first; the end is reported by a
  // read that delivers nothing.
  readResult Read(std::span<uint8_t> buffer) override;
  // Only to where the reading stands: the bytes behind are gone.
  seekResult Seek(int64_t offset, seekFrom whence) override;
  // The size is what was read so far.
  statResult Stat() override;
  bool Streamed() const override { return true; }

  // Waits until the first byte has come, or the end; *empty when standard
  // input ended without one. Called once, after every check of the run.
  Error awaitFirstByte(bool* empty);
  // The end has been read: no byte follows.
  bool ended() const { return ended_.load(); }

 private:
  readResult readMore(std::span<uint8_t> buffer);

  std::string name_ = kStandardInputName;
  std::vector<uint8_t> first_;  // read by awaitFirstByte, not yet delivered
  int64_t position_ = 0;
  std::atomic<bool> ended_{false};
};

std::unique_ptr<streamedInput> openStandardInput();
