#include "run/case_log.h"

#include <memory>
#include <span>

#include "base/fatal.h"
#include "base/file_system.h"
#include "base/host.h"
#include "base/path_names.h"
#include "run/read_back.h"
#include "engine/segment.h"

namespace {

// A partial last sector counts as whole.
int64_t sectorsOf(int64_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

}  // namespace

caseLog::caseLog(logStart start)
    : path_(std::move(start.path)), check_(std::move(start.check)), now_(std::move(start.now)) {
  fields_ = {{"program", start.program},
             {"version", start.version},
             {"revision", start.revision},
             {"build", platform::buildName()},
             {"command line", quoteCommandLine(start.words)},
             {"host", platform::hostName()},
             {"start", isoUtc(now_())}};
  setFatalObserver([this](const std::string& message) { end("error: " + message, kFatalExitCode); });
}

caseLog::~caseLog() { setFatalObserver(nullptr); }

void caseLog::field(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mu_);
  fields_.push_back({key, value});
}

void caseLog::update(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mu_);
  for (recordField& f : fields_) {
    if (f.key == key) {
      f.value = value;
      return;
    }
  }
  fields_.push_back({key, value});
}

void caseLog::image(const std::string& path, int64_t size, const std::string& device) {
  field("image", platform::absolutePath(path));
  field("image size", std::to_string(size));
  field("image sectors", std::to_string(sectorsOf(size)));
  if (!device.empty()) field("image device", device);
}

void caseLog::output(const std::string& key, const std::string& path, const std::string& readFrom) {
  fileFacts facts = readBack(readFrom.empty() ? path : readFrom);
  field(key, platform::absolutePath(path));
  if (facts.err) {
    field(key + " sha256", "error: " + *facts.err);
    return;
  }
  field(key + " size", std::to_string(facts.size));
  field(key + " sha256", facts.sha256);
}

Error caseLog::end(const std::string& outcome, int exitCode) {
  std::lock_guard<std::mutex> lock(mu_);
  if (ended_) return std::nullopt;
  ended_ = true;
  fields_.push_back({"outcome", outcome});
  fields_.push_back({"exit code", std::to_string(exitCode)});
  fields_.push_back({"end", isoUtc(now_())});
  Error err;
  appended_.reset();  // an earlier try's lock must not keep this one waiting
  appended_ = platform::openAppended(path_, check_, &err);
  if (!err) err = appended_->Append(formatRecord(fields_));
  if (err) ended_ = false;  // a fatal report tries once more
  fields_.resize(fields_.size() - 3);
  return err;
}

Error caseLog::withdraw() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!ended_ || !appended_) return std::nullopt;
  ended_ = false;
  return appended_->Withdraw();
}
