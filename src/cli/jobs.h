// The value of --jobs: how many segments are hashed at once. 1 is the one
// sequential reader; 0 asks for one worker per core.
#pragma once

#include <string>

#include "flags/value.h"

constexpr int kMaxJobs = 256;

class jobsValue : public flags::valueHolder {
 public:
  // A whole number from 0 to kMaxJobs, in decimal digits only.
  Error Set(const std::string& text) override;
  std::string String() const override { return std::to_string(jobs_); }
  int jobs() const { return jobs_; }

 private:
  int jobs_ = 1;
};
