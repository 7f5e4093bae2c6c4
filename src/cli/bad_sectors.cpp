/*
 * Turns the text of --bad-sectors into a policy; a rejected text leaves the earlier policy
 * unchanged.
 */
#include "cli/bad_sectors.h"

#include "base/strings.h"

Error badSectorsValue::Set(const std::string& text) {
  std::optional<badSectorPolicy> policy = badSectorPolicyNamed(text);
  if (!policy) return formatString("invalid bad-sectors %s: stop or zero is expected", text.c_str());
  policy_ = *policy;
  return std::nullopt;
}
