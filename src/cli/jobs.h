// The value of --jobs: how many segments are hashed at once. 1 is the one
// sequential reader; 0 asks for one worker per core; auto (the default)
// asks the storage the image lies on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/storage.h"
#include "engine/jobs_probe.h"
#include "flags/value.h"

constexpr int kMaxJobs = 256;
constexpr int kAutoJobs = -1;

class jobsValue : public flags::valueHolder {
 public:
  // auto (any letter case), or a whole number from 0 to kMaxJobs in decimal
  // digits only.
  Error Set(const std::string& text) override;
  std::string String() const override { return jobs_ == kAutoJobs ? "auto" : std::to_string(jobs_); }
  int jobs() const { return jobs_; }

 private:
  int jobs_ = kAutoJobs;
};

// The number of jobs a run uses and why, as the case log records it:
// "2 (auto: non-rotational nvme0n1)". Where the storage is measured, jobs is
// kMeasuredJobs and the number is known once the run has measured
// (probeLogText).
struct jobsChoice {
  int jobs = 1;        // as the commands take it: 0 stays one per core
  int workers = 1;     // how many that is (measured: at most)
  std::string why;
  bool automatic = false;  // chosen by auto, not typed
  std::string measuredAt;  // the storage measured, as its answer names it
  std::string storageWhy;  // what the system said of it

  std::string logText() const {
    return (jobs == kMeasuredJobs ? "up to " : "") + std::to_string(workers) + " (" + why + ")";
  }
};

// auto is one job per core on storage without a seek penalty, measured
// (kMeasuredJobs) where the system's answer says little and there is more
// than one core, and 1 otherwise; with whole it is 1 without asking, as a whole digest needs one
// ordered read. A number is taken as given (0: one per core). storage is
// asked only for auto.
jobsChoice chooseJobs(int requested, bool whole, const std::function<storageAnswer()>& storage, int cores);

// The storage of an image read from several files (a split image's parts,
// an EWF image's segment files): without a seek penalty only when every
// file's storage is. The answer of the first file whose seek penalty is
// taken as told wins; else that of the first to be measured; else the
// distinct answers of all, joined.
storageAnswer storageOfFiles(const std::vector<std::string>& paths,
                             const std::function<storageAnswer(const std::string&)>& ask);

// A file or device whose every page the page cache holds is read from
// memory: without a seek penalty whatever storage lies under it ("in the
// page cache, over rotational vda"). wholeCached is asked only where the
// storage's answer has a penalty or is to be measured.
storageAnswer cachedStorage(const storageAnswer& told, const std::function<bool()>& wholeCached);

// The processor cores the workers may use; at least 1.
int coreCount();
