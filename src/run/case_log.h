// The case log that --log names: one record per run, appended to the file
// (created if missing, never truncated, never through a link) and synced
// when the run ends, before any output is published. The
// record is begun when the command starts and collects what the run learns;
// it is ended in one place whichever way the run ends: end() after a normal
// run, the fatal observer (base/fatal.h) on a fatal error or an interruption.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/output_files.h"
#include "results/run_record.h"

using clockFunc = std::function<std::chrono::system_clock::time_point()>;

struct logStart {
  std::string path;                // the log file
  std::string program;             // name, version and source revision of the program
  std::string version;
  std::string revision;
  std::vector<std::string> words;  // the command line, argv[0] first
  clockFunc now = [] { return std::chrono::system_clock::now(); };
  // Shown the log file when it is opened to write the record.
  platform::openedCheck check;
};

class caseLog {
 public:
  // Takes the fatal observer until the record has ended.
  explicit caseLog(logStart start);
  ~caseLog();
  caseLog(const caseLog&) = delete;
  caseLog& operator=(const caseLog&) = delete;

  void field(const std::string& key, const std::string& value);
  // The first field of key takes value where it stands (what the run
  // learned of it since); added at the end if there is none.
  void update(const std::string& key, const std::string& value);
  // The image's absolute path, size in bytes and sectors, and what the
  // platform says about the device (empty for a file: no field).
  void image(const std::string& path, int64_t size, const std::string& device);
  // An output file, read back now from readFrom (its partial name before
  // it is published; empty: path): fields key (path), "key size" and
  // "key sha256".
  void output(const std::string& key, const std::string& path, const std::string& readFrom = "");

  // Adds the outcome, the exit code and the end time and appends the
  // record, synced; only the first end of a record counts. The log stays
  // open until the caseLog goes, so that withdraw() can take the record
  // back while no other record followed.
  Error end(const std::string& outcome, int exitCode);
  // Takes back the record of end() (publishing failed after it): the
  // next end, a fatal report's, writes the record that holds.
  Error withdraw();

 private:
  std::mutex mu_;
  std::string path_;
  platform::openedCheck check_;
  std::unique_ptr<platform::appendedFile> appended_;
  clockFunc now_;
  std::vector<recordField> fields_;
  bool ended_ = false;
};
