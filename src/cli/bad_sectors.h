// The value of --bad-sectors: what a sector that cannot be read does to the
// run. stop (the default) ends it with a report that names the sector; zero
// reads it as zeros and lists it.
#pragma once

#include <string>

#include "engine/bad_sectors.h"
#include "flags/value.h"

class badSectorsValue : public flags::valueHolder {
 public:
  // "stop" or "zero", in these letters.
  Error Set(const std::string& text) override;
  std::string String() const override { return badSectorPolicyName(policy_); }
  badSectorPolicy policy() const { return policy_; }

 private:
  badSectorPolicy policy_ = badSectorPolicy::stop;
};
